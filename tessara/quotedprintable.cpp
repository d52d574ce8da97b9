// SPDX-License-Identifier: LGPL-2.1-or-later
// Quoted-printable, the Q form of encoded words and the percent escapes of extended parameter
// values: each byte as itself or as a three-character escape.
#include "blanks_p.h"
#include "codecs_p.h"

#include <QtAlgorithms>

namespace Tessara {
using namespace Internal;
namespace {

constexpr int qpMaxContent = 75; // plus the "=" of a soft break: 76 characters a line

constexpr bool qpLiteral(uchar c)
{
    return c >= 33 && c <= 126 && c != '=';
}

enum QpClass : uchar { QpPlain = 0, QpEscape = 1, QpBlank = 2, QpLineEnd = 3 };

struct QpClassTable
{
    uchar value[256];
    constexpr QpClassTable() : value()
    {
        for (int c = 0; c < 256; ++c)
            value[c] = qpLiteral(uchar(c)) ? QpPlain : QpEscape;
        value[uchar(' ')] = value[uchar('\t')] = QpBlank;
        value[uchar('\r')] = value[uchar('\n')] = QpLineEnd;
    }
};
constexpr QpClassTable qpClassTable;

// Copies the bytes in front of the next "=" (all of them when there is none) as far as the room
// allows; false when the room ran out first.
inline bool copyToEscape(
    const char *&s, const char *const send, char *&d, const char *const dend, SimdLevel simd)
{
#if defined(TESSARA_X86_SIMD) && defined(__SSE2__)
    // Sixteen bytes stored at a time while both sides have sixteen; the cursors move up to the
    // first "=". Inline rather than memchr: the runs between escapes are mostly short.
    if (simd != SimdLevel::Scalar) {
        const __m128i marker = _mm_set1_epi8('=');
        while (send - s >= 16 && dend - d >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
            const uint mask = uint(_mm_movemask_epi8(_mm_cmpeq_epi8(v, marker)));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(d), v);
            if (mask) {
                const int run = int(qCountTrailingZeroBits(mask));
                s += run;
                d += run;
                return true;
            }
            s += 16;
            d += 16;
        }
    }
#else
    Q_UNUSED(simd)
#endif
    const char *eq = nullptr;
    return copyUpTo('=', s, send, d, dend, eq);
}

#ifdef TESSARA_X86_SIMD
// The hex digits among sixteen bytes as a bit mask, and their values in @p values.
__attribute__((target("ssse3"))) inline uint hexDigitsIn(__m128i v, __m128i &values)
{
    const __m128i lower = _mm_or_si128(v, _mm_set1_epi8(0x20));
    const __m128i digit = _mm_and_si128(
        _mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)), _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1)));
    const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)),
        _mm_cmplt_epi8(lower, _mm_set1_epi8('f' + 1)));
    values = _mm_or_si128(_mm_and_si128(digit, _mm_sub_epi8(v, _mm_set1_epi8('0'))),
        _mm_andnot_si128(digit, _mm_sub_epi8(lower, _mm_set1_epi8('a' - 10))));
    return uint(_mm_movemask_epi8(_mm_or_si128(digit, letter)));
}

// Blocks of sixteen bytes, while eighteen are there to read (an escape may run two past the
// block) and sixteen bytes of room to write: each escape's value replaces its "=", and its
// digits and the soft breaks without blanks are squeezed out eight bytes at a time. Stops at
// the first "=" that starts neither (blanks before a line end, a malformed one), which the
// scalar loop then reads; what is in front of it ends before it, since "=" is no hex digit and
// no line end.
__attribute__((target("ssse3"))) void decodeQuotedPrintableBlocksSsse3(
    const char *&s, const char *const send, char *&d, const char *const dend)
{
    const __m128i marker = _mm_set1_epi8('=');
    // The places at the start of this block that an escape or soft break of the previous one
    // took (none, the first, or the first two): the cursor moves sixteen a block regardless, so
    // that no block waits for the one before.
    uint taken = 0;
    while (send - s >= 18 && dend - d >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
        const uint escapes = uint(_mm_movemask_epi8(_mm_cmpeq_epi8(v, marker)));
        if (!escapes) {
            const int skipped = keptCount(taken);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(d),
                _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + skipped)));
            s += 16;
            d += 16 - skipped;
            taken = 0;
            continue;
        }
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + 1));
        const __m128i third = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + 2));
        __m128i high, low;
        const uint hexEscapes = escapes & hexDigitsIn(second, high) & hexDigitsIn(third, low);
        const uint secondLf = uint(_mm_movemask_epi8(_mm_cmpeq_epi8(second, _mm_set1_epi8('\n'))));
        const uint secondCr = uint(_mm_movemask_epi8(_mm_cmpeq_epi8(second, _mm_set1_epi8('\r'))));
        const uint thirdLf = uint(_mm_movemask_epi8(_mm_cmpeq_epi8(third, _mm_set1_epi8('\n'))));
        const uint softLf = escapes & secondLf; // "=" LF
        const uint softCrLf = escapes & secondCr & thirdLf; // "=" CR LF
        const uint other = escapes & ~(hexEscapes | softLf | softCrLf);
        const uint inFront = other ? (other & (0u - other)) - 1 : 0xFFFF;
        const __m128i value
            = _mm_or_si128(_mm_and_si128(_mm_slli_epi16(high, 4), _mm_set1_epi8(char(0xF0))),
                _mm_and_si128(low, _mm_set1_epi8(0x0F)));
        const __m128i isEscape = _mm_cmpeq_epi8(v, marker);
        const __m128i bytes
            = _mm_or_si128(_mm_and_si128(isEscape, value), _mm_andnot_si128(isEscape, v));
        // Up to two places past the block.
        const uint dropped = hexEscapes << 1 | hexEscapes << 2 | softLf | softLf << 1 | softCrLf
            | softCrLf << 1 | softCrLf << 2;
        d = storeKept(d, bytes, ~(dropped | taken) & inFront);
        if (other) {
            s += qCountTrailingZeroBits(other); // behind what was taken
            return;
        }
        taken = dropped >> 16;
        s += 16;
    }
    s += keptCount(taken);
}
#endif

// Each call ends the data: an "=" cut off by the end of the input is read as there.
struct QuotedPrintableDecodeCore
{
    bool decode(
        const char *&scursor, const char *const send, char *&dcursor, const char *const dend)
    {
        const char *s = scursor;
        char *d = dcursor;
        bool ok = true;
        const SimdLevel simd = simdLevel();
        while (s < send) {
#ifdef TESSARA_X86_SIMD
            if (simd >= SimdLevel::Ssse3) {
                decodeQuotedPrintableBlocksSsse3(s, send, d, dend);
                if (s == send)
                    break;
            }
#endif
            if (*s != '=') {
                if (!copyToEscape(s, send, d, dend, simd)) {
                    ok = false;
                    break;
                }
                if (s == send)
                    break;
            }
            const char *const after = s + 1;
            const int value = send - after >= 2 ? hexPair(after) : -1;
            if (value >= 0) {
                if (d == dend) {
                    ok = false;
                    break;
                }
                *d++ = char(value);
                s += 3;
                continue;
            }
            // A soft line break: "=", optional blanks, then the line end or the end of data.
            const char *q = after;
            while (q < send && isBlank(*q))
                ++q;
            if (q == send) {
                s = send;
                continue;
            }
            if (*q == '\n' || (*q == '\r' && send - q >= 2 && q[1] == '\n')) {
                s = q + (*q == '\n' ? 1 : 2);
                continue;
            }
            // Malformed: the "=" stands for itself.
            if (d == dend) {
                ok = false;
                break;
            }
            *d++ = '=';
            s = after;
        }
        scursor = s;
        dcursor = d;
        return ok;
    }
};

struct QuotedPrintableEncodeCore
{
    bool crlf = false;
    int column = 0;
    char heldBlank = 0; // a blank whose encoding depends on whether the line ends after it
    bool heldCR = false; // a CR that may be the first half of a line end

    qint64 bound(qint64 n) const
    {
        const qint64 chars = (n + 2) * 3;
        return chars + (chars / (qpMaxContent - 2) + 2) * 3;
    }
    static qint64 finishBound() { return 24; }

    char *room(char *d, int length)
    {
        if (column + length > qpMaxContent) {
            *d++ = '=';
            d = putNewline(d, crlf);
            column = 0;
        }
        return d;
    }
    char *literal(char *d, char c)
    {
        d = room(d, 1);
        *d++ = c;
        ++column;
        return d;
    }
    char *escaped(char *d, uchar c)
    {
        d = room(d, 3);
        column += 3;
        return putHex(d, '=', c);
    }
    char *releaseBlank(char *d, bool lineEnds)
    {
        if (heldBlank) {
            d = lineEnds ? escaped(d, uchar(heldBlank)) : literal(d, heldBlank);
            heldBlank = 0;
        }
        return d;
    }
    char *lineEnd(char *d)
    {
        d = releaseBlank(d, /*lineEnds=*/true);
        column = 0;
        return putNewline(d, crlf);
    }

    char *encode(const char *scursor, const char *const send, char *d)
    {
        const uchar *s = reinterpret_cast<const uchar *>(scursor);
        const uchar *const se = reinterpret_cast<const uchar *>(send);
        while (s < se) {
            if (!heldCR && !heldBlank) {
                // Plain and escaped bytes while a line has room for either, without branches
                // on the byte; blanks before a line end and line ends take the way below.
                // Writes up to two bytes beyond what it keeps, which bound() allows for.
                const uchar *const table = qpClassTable.value;
                while (s < se && column <= qpMaxContent - 3) {
                    uchar k = table[*s];
                    if (k == QpBlank && se - s >= 2 && table[s[1]] != QpLineEnd)
                        k = QpPlain;
                    else if (k > QpEscape)
                        break;
                    const uchar c = *s++;
                    d[0] = k ? '=' : char(c);
                    d[1] = hexDigits[c >> 4];
                    d[2] = hexDigits[c & 15];
                    d += 1 + 2 * k;
                    column += 1 + 2 * k;
                }
                if (s == se)
                    break;
            }
            const uchar c = *s++;
            if (heldCR) {
                heldCR = false;
                if (c == '\n') {
                    d = lineEnd(d);
                    continue;
                }
                d = releaseBlank(d, /*lineEnds=*/false);
                d = escaped(d, '\r');
            }
            if (qpLiteral(c)) {
                d = releaseBlank(d, /*lineEnds=*/false);
                d = literal(d, char(c));
            } else if (c == '\n') {
                d = lineEnd(d);
            } else if (c == '\r') {
                heldCR = true;
            } else if (isBlank(char(c))) {
                d = releaseBlank(d, /*lineEnds=*/false);
                heldBlank = char(c);
            } else {
                d = releaseBlank(d, /*lineEnds=*/false);
                d = escaped(d, c);
            }
        }
        return d;
    }

    char *finish(char *d)
    {
        if (heldCR) {
            heldCR = false;
            d = releaseBlank(d, /*lineEnds=*/false);
            d = escaped(d, '\r');
        }
        return releaseBlank(d, /*lineEnds=*/true); // the end of the data ends the line
    }
};

struct QDecodeCore
{
    bool decode(
        const char *&scursor, const char *const send, char *&dcursor, const char *const dend)
    {
        const char *s = scursor;
        char *d = dcursor;
        bool ok = true;
        while (s < send) {
            if (d == dend) {
                ok = false;
                break;
            }
            const char c = *s;
            if (c == '_') {
                *d++ = ' ';
                ++s;
            } else if (c == '=' && send - s >= 3 && hexPair(s + 1) >= 0) {
                *d++ = char(hexPair(s + 1));
                s += 3;
            } else {
                *d++ = c; // a malformed "=" stands for itself
                ++s;
            }
        }
        scursor = s;
        dcursor = d;
        return ok;
    }
};

inline bool qWordLiteral(uchar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Writes each byte that @p literal lets through as itself, the rest as @p marker and two hex
// digits; @p space, where not 0, stands for a blank instead (the "_" of the Q form).
template<bool (*literal)(uchar), char marker, char space> struct EscapeEncodeCore
{
    static qint64 bound(qint64 n) { return n * 3; }
    static qint64 finishBound() { return 0; }
    char *encode(const char *s, const char *const send, char *d)
    {
        for (; s < send; ++s) {
            const uchar c = uchar(*s);
            if (literal(c))
                *d++ = char(c);
            else if (space && c == ' ')
                *d++ = space;
            else
                d = putHex(d, marker, c);
        }
        return d;
    }
    static char *finish(char *d) { return d; }
};

using QEncodeCore = EscapeEncodeCore<qWordLiteral, '=', '_'>;

// ---- percent encoding of extended parameter values ----

struct PercentDecodeCore
{
    bool decode(
        const char *&scursor, const char *const send, char *&dcursor, const char *const dend)
    {
        const char *s = scursor;
        char *d = dcursor;
        bool ok = true;
        while (s < send) {
            const char *pc = nullptr;
            if (!copyUpTo('%', s, send, d, dend, pc) || (pc && d == dend)) {
                ok = false;
                break;
            }
            if (!pc)
                break;
            const int value = send - s >= 3 ? hexPair(s + 1) : -1;
            *d++ = value >= 0 ? char(value) : '%'; // a malformed "%" stands for itself
            s += value >= 0 ? 3 : 1;
        }
        scursor = s;
        dcursor = d;
        return ok;
    }
};

inline bool attributeChar(uchar c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return c != 0 && std::strchr("!#$&+-.^_`|~", c) != nullptr;
}

using PercentEncodeCore = EscapeEncodeCore<attributeChar, '%', 0>;

class QuotedPrintableCodec : public Codec
{
public:
    int maxEncodedSizeFor(int insize, NewlineType) const override
    {
        const QuotedPrintableEncodeCore core;
        return clampSize(core.bound(nonNegative(insize)) + core.finishBound());
    }
    int maxDecodedSizeFor(int insize, NewlineType) const override
    {
        return int(nonNegative(insize));
    }
    Encoder *createEncoder(NewlineType nl) const override
    {
        QuotedPrintableEncodeCore core;
        core.crlf = nl == NewlineCRLF;
        return new CoreEncoder<QuotedPrintableEncodeCore>(core);
    }
    Decoder *createDecoder(NewlineType) const override
    {
        return new CoreDecoder<QuotedPrintableDecodeCore>;
    }
    const char *name() const override { return "quoted-printable"; }
};

// A codec that writes each byte as itself or as a three-character escape.
template<typename EncodeCore, typename DecodeCore> class EscapeCodec : public Codec
{
public:
    explicit EscapeCodec(const char *name) : codecName(name) { }
    int maxEncodedSizeFor(int insize, NewlineType) const override
    {
        return clampSize(nonNegative(insize) * 3);
    }
    int maxDecodedSizeFor(int insize, NewlineType) const override
    {
        return int(nonNegative(insize));
    }
    Encoder *createEncoder(NewlineType) const override
    {
        return new CoreEncoder<EncodeCore>(EncodeCore());
    }
    Decoder *createDecoder(NewlineType) const override { return new CoreDecoder<DecodeCore>; }
    const char *name() const override { return codecName; }

private:
    const char *const codecName;
};

} // namespace

Codec *Internal::quotedPrintableCodec()
{
    static QuotedPrintableCodec codec;
    return &codec;
}

Codec *Internal::qCodec()
{
    static EscapeCodec<QEncodeCore, QDecodeCore> codec("q");
    return &codec;
}

Codec *Internal::percentCodec()
{
    static EscapeCodec<PercentEncodeCore, PercentDecodeCore> codec("x-envolo-rfc2231");
    return &codec;
}

void Internal::appendQDecoded(QByteArray &out, const char *scursor, const char *const send)
{
    appendDecoded<QDecodeCore>(out, scursor, send, send - scursor);
}

char *Internal::writeQEncoded(const char *scursor, const char *const send, char *d)
{
    QEncodeCore core;
    return core.finish(core.encode(scursor, send, d));
}

QByteArray quotedPrintableEncode(const QByteArray &in, bool useCRLF)
{
    QuotedPrintableEncodeCore core;
    core.crlf = useCRLF;
    QByteArray out;
    out.reserve(clampSize(qint64(in.size()) + in.size() / 8 + 64));
    // Slices keep the worst-case room small; the output grows as the encoded text does.
    constexpr int slice = 1 << 16;
    const char *s = in.constData();
    const char *const send = s + in.size();
    while (true) {
        const qint64 n = qMin<qint64>(send - s, slice);
        const qint64 room = core.bound(n) + core.finishBound();
        const int old = out.size();
        if (old + room > std::numeric_limits<int>::max() - 64)
            return QByteArray();
        out.resize(int(old + room));
        char *d = core.encode(s, s + n, out.data() + old);
        s += n;
        if (s == send)
            d = core.finish(d);
        out.truncate(int(d - out.constData()));
        if (s == send)
            break;
    }
    return out;
}

QByteArray quotedPrintableDecode(const QByteArray &in)
{
    return decodeAll<QuotedPrintableDecodeCore>(in, in.size());
}

} // namespace Tessara
