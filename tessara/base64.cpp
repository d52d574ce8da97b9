// SPDX-License-Identifier: LGPL-2.1-or-later
// base64 and the B form of encoded words.
#include "codecs_p.h"

#include <QtEndian>

namespace Tessara {
using namespace Internal;
namespace {

constexpr char base64Alphabet[]
    = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// 0..63 for the alphabet, padBit for "=", skipBit for everything else.
constexpr uchar padBit = 0x40;
constexpr uchar skipBit = 0x80;

struct Base64Table
{
    uchar value[256];
    constexpr Base64Table() : value()
    {
        for (int i = 0; i < 256; ++i)
            value[i] = skipBit;
        for (int i = 0; i < 64; ++i)
            value[uchar(base64Alphabet[i])] = uchar(i);
        value[uchar('=')] = padBit;
    }
};
constexpr Base64Table base64Table;

// The fast path of the decoder: one table per place in a group of four, holding the character's
// bits already where they land in the three bytes (first byte lowest), so a group is four
// lookups ORed together; a character outside the alphabet sets a bit of the fourth byte.
constexpr quint32 base64Bad = 0x01000000;

struct Base64PlaceTables
{
    quint32 place[4][256];
    constexpr Base64PlaceTables() : place()
    {
        for (int c = 0; c < 256; ++c) {
            const quint32 v = base64Table.value[c];
            const bool bad = (v & (padBit | skipBit)) != 0;
            place[0][c] = bad ? base64Bad : v << 2;
            place[1][c] = bad ? base64Bad : (v >> 4) | (v & 15) << 12;
            place[2][c] = bad ? base64Bad : (v >> 2) << 8 | (v & 3) << 22;
            place[3][c] = bad ? base64Bad : v << 16;
        }
    }
};
constexpr Base64PlaceTables base64PlaceTables;

inline quint32 base64Group(const uchar *s)
{
    return base64PlaceTables.place[0][s[0]] | base64PlaceTables.place[1][s[1]]
        | base64PlaceTables.place[2][s[2]] | base64PlaceTables.place[3][s[3]];
}

inline void putBase64Group(char *d, quint32 x)
{
    d[0] = char(x);
    d[1] = char(x >> 8);
    d[2] = char(x >> 16);
}

#ifdef TESSARA_X86_SIMD
// Blocks of 32 alphabet characters to 24 bytes, while 32 characters are there to read and 32
// bytes of room to write; stops in front of the first block holding anything else (padding, a
// line break), which the scalar loop then reads. The check: a table by the low nibble and one
// by the high nibble, whose bits meet only for characters outside the alphabet. The value: "/"
// and the high nibble pick the offset from the character to its value. Then two
// multiply-adds pack four 6-bit values into three bytes, and two shuffles close the gaps.
__attribute__((target("avx2"))) void decodeBase64BlocksAvx2(
    const uchar *&s, const uchar *const se, char *&d, const char *const dend)
{
    const __m256i lowNibbleClass = _mm256_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
        0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A, 0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
        0x11, 0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A);
    const __m256i highNibbleClass = _mm256_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08,
        0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04,
        0x08, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10);
    const __m256i offsets = _mm256_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m256i slash = _mm256_set1_epi8(0x2F);
    const __m256i packPairs = _mm256_set1_epi32(0x01400140);
    const __m256i packQuads = _mm256_set1_epi32(0x00011000);
    const __m256i bytesInLane = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1,
        -1, 2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    const __m256i lanesTogether = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
    while (se - s >= 32 && dend - d >= 32) {
        const __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s));
        const __m256i highNibbles = _mm256_and_si256(_mm256_srli_epi32(in, 4), slash);
        const __m256i lowNibbles = _mm256_and_si256(in, slash);
        const __m256i high = _mm256_shuffle_epi8(highNibbleClass, highNibbles);
        const __m256i low = _mm256_shuffle_epi8(lowNibbleClass, lowNibbles);
        if (!_mm256_testz_si256(low, high))
            break;
        const __m256i isSlash = _mm256_cmpeq_epi8(in, slash);
        const __m256i offset = _mm256_shuffle_epi8(offsets, _mm256_add_epi8(isSlash, highNibbles));
        const __m256i values = _mm256_add_epi8(in, offset);
        const __m256i pairs = _mm256_maddubs_epi16(values, packPairs);
        const __m256i quads = _mm256_madd_epi16(pairs, packQuads);
        const __m256i packed
            = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(quads, bytesInLane), lanesTogether);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(d), packed);
        s += 32;
        d += 24;
    }
}

// The same on 16 characters at a time, for processors without AVX2.
__attribute__((target("ssse3"))) void decodeBase64BlocksSsse3(
    const uchar *&s, const uchar *const se, char *&d, const char *const dend)
{
    const __m128i lowNibbleClass = _mm_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
        0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A);
    const __m128i highNibbleClass = _mm_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08,
        0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10);
    const __m128i offsets = _mm_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m128i slash = _mm_set1_epi8(0x2F);
    while (se - s >= 16 && dend - d >= 16) {
        const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
        const __m128i highNibbles = _mm_and_si128(_mm_srli_epi32(in, 4), slash);
        const __m128i lowNibbles = _mm_and_si128(in, slash);
        const __m128i high = _mm_shuffle_epi8(highNibbleClass, highNibbles);
        const __m128i low = _mm_shuffle_epi8(lowNibbleClass, lowNibbles);
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(low, high), _mm_setzero_si128()))
            != 0xFFFF)
            break;
        const __m128i isSlash = _mm_cmpeq_epi8(in, slash);
        const __m128i offset = _mm_shuffle_epi8(offsets, _mm_add_epi8(isSlash, highNibbles));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d), packSextets(_mm_add_epi8(in, offset)));
        s += 16;
        d += 12;
    }
}
#endif

// Bytes are written as soon as their last bit is read, so the state never holds a whole byte:
// nothing has to be flushed, and input may be split anywhere between calls.
struct Base64DecodeCore
{
    quint32 bits = 0;
    int count = 0; // characters of the current group of four

    bool decode(
        const char *&scursor, const char *const send, char *&dcursor, const char *const dend)
    {
        const uchar *s = reinterpret_cast<const uchar *>(scursor);
        const uchar *const se = reinterpret_cast<const uchar *>(send);
        char *d = dcursor;
        bool ok = true;
        const uchar *const table = base64Table.value;
        const SimdLevel simd = simdLevel();
        while (s < se) {
            if (count == 0) {
#ifdef TESSARA_X86_SIMD
                if (simd == SimdLevel::Avx2)
                    decodeBase64BlocksAvx2(s, se, d, dend);
                else if (simd == SimdLevel::Ssse3)
                    decodeBase64BlocksSsse3(s, se, d, dend);
#else
                Q_UNUSED(simd)
#endif
                while (se - s >= 8 && dend - d >= 6) {
                    const quint32 x = base64Group(s);
                    const quint32 y = base64Group(s + 4);
                    if ((x | y) & base64Bad)
                        break;
                    putBase64Group(d, x);
                    putBase64Group(d + 3, y);
                    s += 8;
                    d += 6;
                }
                while (se - s >= 4 && dend - d >= 3) {
                    const quint32 a = table[s[0]], b = table[s[1]], c = table[s[2]],
                                  e = table[s[3]];
                    if ((a | b | c | e) & (padBit | skipBit))
                        break;
                    const quint32 v = a << 18 | b << 12 | c << 6 | e;
                    d[0] = char(v >> 16);
                    d[1] = char(v >> 8);
                    d[2] = char(v);
                    s += 4;
                    d += 3;
                }
                if (s == se)
                    break;
            }
            const uchar v = table[*s];
            if (v & skipBit) {
                ++s;
                continue;
            }
            if (v & padBit) {
                // Padding ends a group; what follows starts afresh (concatenated pieces).
                if (count >= 2) {
                    count = 0;
                    bits = 0;
                }
                ++s;
                continue;
            }
            if (count > 0 && d == dend) {
                ok = false;
                break;
            }
            bits = (bits << 6 | v) & 0xFFFFFF;
            ++s;
            switch (++count) {
            case 2:
                *d++ = char(bits >> 4);
                break;
            case 3:
                *d++ = char(bits >> 2);
                break;
            case 4:
                *d++ = char(bits);
                count = 0;
                bits = 0;
                break;
            default:
                break;
            }
        }
        scursor = reinterpret_cast<const char *>(s);
        dcursor = d;
        return ok;
    }
};

// Two alphabet characters for every 12 bits, so a group of three bytes takes two lookups.
struct Base64PairTable
{
    char pair[4096][2];
    constexpr Base64PairTable() : pair()
    {
        for (int v = 0; v < 4096; ++v) {
            pair[v][0] = base64Alphabet[v >> 6];
            pair[v][1] = base64Alphabet[v & 63];
        }
    }
};
constexpr Base64PairTable base64PairTable;

// Four characters for the group of three bytes in the low 24 bits of @p v.
inline void putBase64Chars(char *d, quint32 v)
{
    std::memcpy(d, base64PairTable.pair[v >> 12 & 4095], 2);
    std::memcpy(d + 2, base64PairTable.pair[v & 4095], 2);
}

#ifdef TESSARA_X86_SIMD
// 12 bytes (of the 16 read) to 16 characters: the bytes of each group spread over a 32-bit word,
// the four 6-bit values moved into bytes of their own by two multiplies, then each value made
// its character by adding an offset picked by its range (A-Z, a-z, 0-9, "+", "/").
__attribute__((target("ssse3"))) inline __m128i base64Characters(__m128i in)
{
    const __m128i spread
        = _mm_shuffle_epi8(in, _mm_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10));
    const __m128i high = _mm_mulhi_epu16(
        _mm_and_si128(spread, _mm_set1_epi32(0x0fc0fc00)), _mm_set1_epi32(0x04000040));
    const __m128i low = _mm_mullo_epi16(
        _mm_and_si128(spread, _mm_set1_epi32(0x003f03f0)), _mm_set1_epi32(0x01000010));
    const __m128i values = _mm_or_si128(high, low);
    // 0..25 -> 13, 26..51 -> 0, 52..61 -> 1..10, 62 -> 11, 63 -> 12
    const __m128i range = _mm_or_si128(_mm_subs_epu8(values, _mm_set1_epi8(51)),
        _mm_and_si128(_mm_cmpgt_epi8(_mm_set1_epi8(26), values), _mm_set1_epi8(13)));
    const __m128i offsets = _mm_setr_epi8('a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
        '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0);
    return _mm_add_epi8(values, _mm_shuffle_epi8(offsets, range));
}

// The same on two lanes: 24 bytes to 32 characters.
__attribute__((target("avx2"))) inline __m256i base64Characters(__m256i in)
{
    const __m256i spread = _mm256_shuffle_epi8(in,
        _mm256_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10, 1, 0, 2, 1, 4, 3, 5, 4,
            7, 6, 8, 7, 10, 9, 11, 10));
    const __m256i high = _mm256_mulhi_epu16(
        _mm256_and_si256(spread, _mm256_set1_epi32(0x0fc0fc00)), _mm256_set1_epi32(0x04000040));
    const __m256i low = _mm256_mullo_epi16(
        _mm256_and_si256(spread, _mm256_set1_epi32(0x003f03f0)), _mm256_set1_epi32(0x01000010));
    const __m256i values = _mm256_or_si256(high, low);
    const __m256i range = _mm256_or_si256(_mm256_subs_epu8(values, _mm256_set1_epi8(51)),
        _mm256_and_si256(_mm256_cmpgt_epi8(_mm256_set1_epi8(26), values), _mm256_set1_epi8(13)));
    const __m256i offsets = _mm256_setr_epi8('a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
        '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0,
        'a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
        '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0);
    return _mm256_add_epi8(values, _mm256_shuffle_epi8(offsets, range));
}

// Groups of the same line 24 bytes at a time, while 28 are there to read (two reads of 16).
__attribute__((target("avx2"))) void encodeBase64BlocksAvx2(
    const uchar *&s, const uchar *const stop, const uchar *const se, char *&d)
{
    for (; stop - s >= 24 && se - s >= 28; s += 24, d += 32) {
        const __m256i in = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(s))),
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + 12)), 1);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(d), base64Characters(in));
    }
}

// Groups of the same line 12 bytes at a time, while 16 are there to read.
__attribute__((target("ssse3"))) void encodeBase64BlocksSsse3(
    const uchar *&s, const uchar *const stop, const uchar *const se, char *&d)
{
    for (; stop - s >= 12 && se - s >= 16; s += 12, d += 16) {
        const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d), base64Characters(in));
    }
}
#endif

struct Base64EncodeCore
{
    bool lines = true; // 76 characters a line
    bool crlf = false;
    quint32 held = 0; // the bytes of a group not yet complete
    int heldCount = 0;
    int column = 0;

    qint64 bound(qint64 n) const
    {
        const qint64 chars = (n + heldCount) / 3 * 4;
        return chars + (lines ? (chars / 76 + 1) * 2 : 0);
    }
    static qint64 finishBound() { return 8; }

    char *group(char *d, quint32 v, int padding)
    {
        if (lines && column == 76) {
            d = putNewline(d, crlf);
            column = 0;
        }
        d[0] = base64Alphabet[v >> 18 & 63];
        d[1] = base64Alphabet[v >> 12 & 63];
        d[2] = padding > 1 ? '=' : base64Alphabet[v >> 6 & 63];
        d[3] = padding > 0 ? '=' : base64Alphabet[v & 63];
        column += 4;
        return d + 4;
    }

    char *encode(const char *scursor, const char *const send, char *d)
    {
        const uchar *s = reinterpret_cast<const uchar *>(scursor);
        const uchar *const se = reinterpret_cast<const uchar *>(send);
        const SimdLevel simd = simdLevel();
#ifndef TESSARA_X86_SIMD
        Q_UNUSED(simd)
#endif
        while (heldCount > 0 && s < se) {
            held = held << 8 | *s++;
            if (++heldCount == 3) {
                d = group(d, held, 0);
                held = 0;
                heldCount = 0;
            }
        }
        while (se - s >= 3) {
            d = group(d, quint32(s[0]) << 16 | quint32(s[1]) << 8 | s[2], 0);
            s += 3;
            // The rest of the line, without the line check per group.
            qint64 groups = (se - s) / 3;
            if (lines)
                groups = qMin<qint64>(groups, (76 - column) / 4);
            column += int(groups * 4);
            const uchar *const stop = s + groups * 3;
#ifdef TESSARA_X86_SIMD
            if (simd == SimdLevel::Avx2)
                encodeBase64BlocksAvx2(s, stop, se, d);
            if (simd >= SimdLevel::Ssse3)
                encodeBase64BlocksSsse3(s, stop, se, d);
#endif
            // Two groups from one 64-bit read while eight bytes are there to read.
            for (; stop - s >= 6 && se - s >= 8; s += 6, d += 8) {
                quint64 x;
                std::memcpy(&x, s, 8);
                x = qFromBigEndian(x);
                std::memcpy(d, base64PairTable.pair[x >> 52], 2);
                std::memcpy(d + 2, base64PairTable.pair[x >> 40 & 4095], 2);
                std::memcpy(d + 4, base64PairTable.pair[x >> 28 & 4095], 2);
                std::memcpy(d + 6, base64PairTable.pair[x >> 16 & 4095], 2);
            }
            for (; stop - s >= 6; s += 6, d += 8) {
                putBase64Chars(d, quint32(s[0]) << 16 | quint32(s[1]) << 8 | s[2]);
                putBase64Chars(d + 4, quint32(s[3]) << 16 | quint32(s[4]) << 8 | s[5]);
            }
            if (s < stop) {
                putBase64Chars(d, quint32(s[0]) << 16 | quint32(s[1]) << 8 | s[2]);
                s += 3;
                d += 4;
            }
        }
        for (; s < se; ++heldCount)
            held = held << 8 | *s++;
        return d;
    }

    char *finish(char *d)
    {
        if (heldCount == 1)
            d = group(d, held << 16, 2);
        else if (heldCount == 2)
            d = group(d, held << 8, 1);
        held = 0;
        heldCount = 0;
        return d;
    }
};

qint64 base64EncodedSize(qint64 n, bool lines, int nlLength)
{
    const qint64 chars = (n + 2) / 3 * 4;
    return chars + (lines && chars > 0 ? (chars - 1) / 76 * nlLength : 0);
}

class Base64Codec : public Codec
{
public:
    explicit Base64Codec(bool lines) : lines(lines) { }
    int maxEncodedSizeFor(int insize, NewlineType nl) const override
    {
        return clampSize(base64EncodedSize(nonNegative(insize), lines, newlineLength(nl)));
    }
    int maxDecodedSizeFor(int insize, NewlineType) const override
    {
        return clampSize((nonNegative(insize) + 3) / 4 * 3);
    }
    Encoder *createEncoder(NewlineType nl) const override
    {
        Base64EncodeCore core;
        core.lines = lines;
        core.crlf = nl == NewlineCRLF;
        return new CoreEncoder<Base64EncodeCore>(core);
    }
    Decoder *createDecoder(NewlineType) const override { return new CoreDecoder<Base64DecodeCore>; }
    const char *name() const override { return lines ? "base64" : "b"; }

private:
    const bool lines;
};

} // namespace

Codec *Internal::base64Codec()
{
    static Base64Codec codec(/*lines=*/true);
    return &codec;
}

Codec *Internal::bCodec()
{
    static Base64Codec codec(/*lines=*/false);
    return &codec;
}

void Internal::appendBase64Decoded(QByteArray &out, const char *scursor, const char *const send)
{
    appendDecoded<Base64DecodeCore>(out, scursor, send, (qint64(send - scursor) + 3) / 4 * 3);
}

char *Internal::writeBEncoded(const char *scursor, const char *const send, char *d)
{
    Base64EncodeCore core;
    core.lines = false;
    return core.finish(core.encode(scursor, send, d));
}

QByteArray base64Encode(const QByteArray &in, bool insertLFs)
{
    const qint64 size = base64EncodedSize(in.size(), insertLFs, 1);
    if (size == 0 || size > std::numeric_limits<int>::max())
        return QByteArray();
    QByteArray out(int(size), Qt::Uninitialized);
    Base64EncodeCore core;
    core.lines = insertLFs;
    char *d = core.encode(in.constData(), in.constData() + in.size(), out.data());
    d = core.finish(d);
    Q_ASSERT(d == out.constData() + out.size());
    return out;
}

void base64Encode(const QByteArray &in, QByteArray &out, bool insertLFs)
{
    out = base64Encode(in, insertLFs);
}

QByteArray base64Decode(const QByteArray &in)
{
    return decodeAll<Base64DecodeCore>(in, (qint64(in.size()) + 3) / 4 * 3);
}

} // namespace Tessara
