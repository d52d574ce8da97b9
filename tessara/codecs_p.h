// SPDX-License-Identifier: LGPL-2.1-or-later
// What the codec families share (not installed): size arithmetic, hex escapes, the decoder and
// encoder objects over a family's core, and the codec objects the lookup hands out.
#ifndef TESSARA_CODECS_P_H
#define TESSARA_CODECS_P_H

#include <tessara/codecs.h>

#include <QByteArray>

#include <cstring>
#include <limits>

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define TESSARA_X86_SIMD 1
#include <immintrin.h>
#endif

namespace Tessara {
namespace Internal {

inline constexpr char hexDigits[] = "0123456789ABCDEF";

// Sizes beyond what a QByteArray can hold are cut to the largest int; buffers of that size
// cannot be made anyway, and a decoder given less space stops instead of overrunning.
inline int clampSize(qint64 n)
{
    constexpr qint64 limit = std::numeric_limits<int>::max();
    return n > limit ? int(limit) : int(n);
}

inline qint64 nonNegative(int n)
{
    return n > 0 ? n : 0;
}

inline int newlineLength(Codec::NewlineType nl)
{
    return nl == Codec::NewlineCRLF ? 2 : 1;
}

// The value of each hex digit (lower case tolerated), -1 for every other byte.
struct HexTable
{
    signed char value[256];
    constexpr HexTable() : value()
    {
        for (int c = 0; c < 256; ++c)
            value[c] = -1;
        for (int i = 0; i < 10; ++i)
            value['0' + i] = char(i);
        for (int i = 0; i < 6; ++i)
            value['a' + i] = value['A' + i] = char(10 + i);
    }
};
inline constexpr HexTable hexTable;

// Two hex digits at p (which has at least two bytes), or -1.
inline int hexPair(const char *p)
{
    const int hi = hexTable.value[uchar(p[0])];
    const int lo = hexTable.value[uchar(p[1])];
    return (hi | lo) < 0 ? -1 : hi << 4 | lo;
}

inline char *putHex(char *d, char marker, uchar c)
{
    d[0] = marker;
    d[1] = hexDigits[c >> 4];
    d[2] = hexDigits[c & 15];
    return d + 3;
}

// Copies the bytes in front of the next @p marker (all of them when there is none) as far as
// the room allows; false when the room ran out first. @p markerAt gets the marker, or null.
inline bool copyUpTo(char marker, const char *&s, const char *const send, char *&d,
    const char *const dend, const char *&markerAt)
{
    markerAt = static_cast<const char *>(std::memchr(s, marker, size_t(send - s)));
    const char *const runEnd = markerAt ? markerAt : send;
    const ptrdiff_t run = qMin<ptrdiff_t>(runEnd - s, dend - d);
    if (run > 0) {
        std::memcpy(d, s, size_t(run));
        d += run;
        s += run;
    }
    return s == runEnd;
}

inline char *putNewline(char *d, bool crlf)
{
    if (crlf)
        *d++ = '\r';
    *d++ = '\n';
    return d;
}

template<typename Core> class CoreDecoder : public Decoder
{
public:
    CoreDecoder() = default;
    bool decode(const char *&scursor, const char *const send, char *&dcursor,
        const char *const dend) override
    {
        return core.decode(scursor, send, dcursor, dend);
    }
    // Nothing is ever held back.
    bool finish(char *&, const char *const) override { return true; }

private:
    Core core;
};

// Writes straight into the caller's space when the worst case fits, otherwise through a
// buffer that later calls drain first.
template<typename Core> class CoreEncoder : public Encoder
{
public:
    explicit CoreEncoder(const Core &c) : core(c) { }

    bool encode(const char *&scursor, const char *const send, char *&dcursor,
        const char *const dend) override
    {
        if (!drain(dcursor, dend))
            return false;
        while (scursor < send) {
            const qint64 slice = qMin<qint64>(send - scursor, 1 << 20);
            const char *const sliceEnd = scursor + slice;
            const qint64 worst = core.bound(slice);
            if (dend - dcursor >= worst) {
                dcursor = core.encode(scursor, sliceEnd, dcursor);
                scursor = sliceEnd;
                continue;
            }
            buffer.resize(int(worst));
            buffer.resize(int(core.encode(scursor, sliceEnd, buffer.data()) - buffer.constData()));
            scursor = sliceEnd;
            if (!drain(dcursor, dend))
                return false;
        }
        return true;
    }

    bool finish(char *&dcursor, const char *const dend) override
    {
        if (!drain(dcursor, dend))
            return false;
        if (!finished) {
            finished = true;
            buffer.resize(int(core.finishBound()));
            buffer.resize(int(core.finish(buffer.data()) - buffer.constData()));
        }
        return drain(dcursor, dend);
    }

private:
    bool drain(char *&dcursor, const char *const dend)
    {
        const qint64 left = buffer.size() - drained;
        const qint64 n = qMin<qint64>(left, dend - dcursor);
        if (n > 0) {
            std::memcpy(dcursor, buffer.constData() + drained, size_t(n));
            dcursor += n;
            drained += int(n);
        }
        if (drained < buffer.size())
            return false;
        buffer.clear();
        drained = 0;
        return true;
    }

    Core core;
    QByteArray buffer;
    int drained = 0;
    bool finished = false;
};

// Runs a decoder core over [s, send) and appends what it writes, given @p bound bytes of room.
template<typename Core>
void appendDecoded(QByteArray &out, const char *s, const char *const send, qint64 bound)
{
    const int old = out.size();
    out.resize(old + clampSize(bound));
    char *d = out.data() + old;
    Core core;
    core.decode(s, send, d, out.constData() + out.size());
    out.truncate(int(d - out.constData()));
}

// Runs a decoder core over all of @p in into a buffer of @p bound bytes.
template<typename Core> QByteArray decodeAll(const QByteArray &in, qint64 bound)
{
    QByteArray out;
    if (!in.isEmpty())
        appendDecoded<Core>(out, in.constData(), in.constData() + in.size(), bound);
    return out;
}

// The vector paths a decoder may take, chosen once per process from what the processor offers
// (none off x86). Every vector path writes the same bytes and leaves the cursors where the
// scalar one would.
enum class SimdLevel { Scalar, Sse2, Ssse3, Avx2 }; // each level includes the ones before
TESSARA_EXPORT SimdLevel simdLevel(); // Envolo's yEnc decoder follows it too
/// Keeps every codec at or below @p highest (Scalar: the scalar paths only), so that tests can
/// compare the paths; the environment variable TESSARA_SCALAR=1 keeps a whole run scalar.
TESSARA_EXPORT void limitSimdLevel(SimdLevel highest);

#ifdef TESSARA_X86_SIMD
/// Sixteen 6-bit values, four to a group with the first one highest, as twelve bytes (base64
/// and uuencode); the last four bytes of the result are zero.
__attribute__((target("ssse3"))) inline __m128i packSextets(__m128i values)
{
    const __m128i pairs = _mm_maddubs_epi16(values, _mm_set1_epi32(0x01400140));
    const __m128i quads = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00011000));
    return _mm_shuffle_epi8(
        quads, _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1));
}
#endif

#ifdef TESSARA_X86_SIMD
// For each mask of eight bytes to keep: their places in order (the rest of the eight unused),
// and how many they are.
struct KeepShuffleTable
{
    quint64 places[256];
    uchar counts[256];
    constexpr KeepShuffleTable() : places(), counts()
    {
        for (int mask = 0; mask < 256; ++mask) {
            quint64 v = 0;
            int n = 0;
            for (int i = 0; i < 8; ++i) {
                if (mask >> i & 1)
                    v |= quint64(i) << (8 * n++);
            }
            places[mask] = v;
            counts[mask] = uchar(n);
        }
    }
};
inline constexpr KeepShuffleTable keepShuffleTable;

inline int keptCount(uint keep)
{
    return keepShuffleTable.counts[keep & 0xFF] + keepShuffleTable.counts[keep >> 8 & 0xFF];
}

/// Writes the bytes of @p bytes whose bits are set in @p keep, in order, at @p d (sixteen bytes
/// written at most); @p d advanced over them.
__attribute__((target("ssse3"))) inline char *storeKept(char *d, __m128i bytes, uint keep)
{
    const __m128i first = _mm_shuffle_epi8(bytes,
        _mm_loadl_epi64(reinterpret_cast<const __m128i *>(&keepShuffleTable.places[keep & 0xFF])));
    const __m128i second = _mm_shuffle_epi8(bytes,
        _mm_add_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(
                         &keepShuffleTable.places[keep >> 8 & 0xFF])),
            _mm_set1_epi8(8)));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(d), first);
    d += keepShuffleTable.counts[keep & 0xFF];
    _mm_storel_epi64(reinterpret_cast<__m128i *>(d), second);
    return d + keepShuffleTable.counts[keep >> 8 & 0xFF];
}
#endif

// The codec objects, one of each for the process.
Codec *base64Codec();
Codec *bCodec();
Codec *quotedPrintableCodec();
Codec *qCodec();
Codec *percentCodec();
Codec *uuCodec();

// Appends the decoded text of a B or Q encoded word.
void appendBase64Decoded(QByteArray &out, const char *scursor, const char *const send);
void appendQDecoded(QByteArray &out, const char *scursor, const char *const send);

/// Writes the text of a B or Q encoded word for [scursor, send) at @p d, which has room for
/// 4 characters per started group of 3 bytes (B) or 3 per byte (Q); gives the end of what was
/// written: what the encoders of the "b" and "q" codecs write.
TESSARA_EXPORT char *writeBEncoded(const char *scursor, const char *const send, char *d);
TESSARA_EXPORT char *writeQEncoded(const char *scursor, const char *const send, char *d);

} // namespace Internal
} // namespace Tessara

#endif
