// SPDX-License-Identifier: LGPL-2.1-or-later
// uuencode: data lines with or without the begin and end lines around them.
#include "codecs_p.h"

namespace Tessara {
using namespace Internal;
namespace {

constexpr int uuLineBytes = 45;

inline int uuValue(uchar c)
{
    return (c - 0x20) & 0x3F;
}

inline char uuChar(quint32 v)
{
    v &= 0x3F;
    return v ? char(v + 0x20) : '`'; // "`" rather than a blank, which transports strip
}

struct UULine
{
    const char *begin; // first byte
    const char *end; // behind the last byte, line end and a CR before it excluded
    const char *next; // the next line
};

UULine uuLineAt(const char *s, const char *const send)
{
    const char *lf = static_cast<const char *>(std::memchr(s, '\n', size_t(send - s)));
    UULine line { s, lf ? lf : send, lf ? lf + 1 : send };
    if (line.end > line.begin && line.end[-1] == '\r')
        --line.end;
    return line;
}

bool uuBeginLine(const UULine &line)
{
    return line.end - line.begin >= 7 && std::memcmp(line.begin, "begin ", 6) == 0
        && line.begin[6] >= '0' && line.begin[6] <= '9';
}

bool uuEndLine(const UULine &line)
{
    if (line.end - line.begin < 3 || std::memcmp(line.begin, "end", 3) != 0)
        return false;
    for (const char *p = line.begin + 3; p < line.end; ++p) {
        if (*p != ' ' && *p != '\t')
            return false;
    }
    return true;
}

// The bytes a line yields: its length character's count, or less when characters are missing.
int uuLineCount(const UULine &line)
{
    const int declared = uuValue(uchar(*line.begin));
    const qint64 available = (line.end - line.begin - 1) * 3 / 4;
    return int(qMin<qint64>(declared, available));
}

// A line that has the length its first character announces (a check character allowed).
bool uuPlausibleLine(const UULine &line)
{
    const int declared = uuValue(uchar(*line.begin));
    const qint64 chars = line.end - line.begin - 1;
    return declared > 0 && chars >= (declared * 4 + 2) / 3 && chars <= (declared + 2) / 3 * 4 + 1;
}

#ifdef TESSARA_X86_SIMD
// Whole groups sixteen characters at a time while all sixteen are on the line and sixteen bytes
// are wanted (twelve kept, the other four written over next).
__attribute__((target("ssse3"))) void decodeUUBlocksSsse3(
    const uchar *&q, const uchar *const qend, int &k, const int to, char *&d)
{
    for (; to - k >= 16 && qend - q >= 16; k += 12, q += 16, d += 12) {
        const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i *>(q));
        const __m128i values
            = _mm_and_si128(_mm_sub_epi8(in, _mm_set1_epi8(0x20)), _mm_set1_epi8(0x3F));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d), packSextets(values));
    }
}
#endif

// Writes bytes [from, to) of the line's data.
char *uuDecodeLine(const UULine &line, int from, int to, char *d, SimdLevel simd)
{
    const uchar *const p = reinterpret_cast<const uchar *>(line.begin) + 1;
    const qint64 available = line.end - line.begin - 1;
    auto at = [p, available](qint64 i) { return quint32(i < available ? uuValue(p[i]) : 0); };
    int k = from;
    if (k % 3 == 0) {
        // Whole groups whose four characters are all on the line.
        const uchar *q = p + qint64(k / 3) * 4;
        const uchar *const qend = p + available;
#ifdef TESSARA_X86_SIMD
        if (simd >= SimdLevel::Ssse3)
            decodeUUBlocksSsse3(q, qend, k, to, d);
#else
        Q_UNUSED(simd)
#endif
        for (; to - k >= 3 && qend - q >= 4; k += 3, q += 4, d += 3) {
            const quint32 v = quint32(uuValue(q[0])) << 18 | quint32(uuValue(q[1])) << 12
                | quint32(uuValue(q[2])) << 6 | quint32(uuValue(q[3]));
            d[0] = char(v >> 16);
            d[1] = char(v >> 8);
            d[2] = char(v);
        }
    }
    while (k < to) {
        const qint64 i = qint64(k / 3) * 4;
        const quint32 v = at(i) << 18 | at(i + 1) << 12 | at(i + 2) << 6 | at(i + 3);
        for (int shift = 16 - 8 * (k % 3); shift >= 0 && k < to; shift -= 8, ++k)
            *d++ = char(v >> shift);
    }
    return d;
}

// Works on whole lines: each call must end at a line end or at the end of the data. With a
// begin line, the lines after it up to the "end" line (or a line of length zero) are decoded;
// without one, the run of lines that have the length they announce.
struct UUDecodeCore
{
    enum Mode { Start, Seeking, InBlock, InBareBlock, Done };
    Mode mode = Start;
    int lineDone = 0; // bytes of the current line written before the output ran short

    void findBegin(const char *&s, const char *const send)
    {
        mode = Seeking;
        for (const char *p = s; p < send;) {
            const UULine line = uuLineAt(p, send);
            if (uuBeginLine(line)) {
                s = line.next;
                mode = InBlock;
                return;
            }
            p = line.next;
        }
    }

    // Whether the line is data; may move to another mode.
    bool dataLine(const UULine &line)
    {
        const bool empty = line.begin == line.end;
        if (mode == Seeking) {
            if (empty)
                return false;
            if (uuBeginLine(line)) {
                mode = InBlock;
                return false;
            }
            if (!uuPlausibleLine(line))
                return false;
            mode = InBareBlock;
            return true;
        }
        if (empty) {
            if (mode == InBareBlock)
                mode = Done;
            return false;
        }
        if (uuEndLine(line) || uuValue(uchar(*line.begin)) == 0
            || (mode == InBareBlock && !uuPlausibleLine(line))) {
            mode = Done;
            return false;
        }
        return true;
    }

    bool decode(
        const char *&scursor, const char *const send, char *&dcursor, const char *const dend)
    {
        const char *s = scursor;
        char *d = dcursor;
        bool ok = true;
        const SimdLevel simd = simdLevel();
        if (mode == Start)
            findBegin(s, send);
        while (s < send && mode != Done) {
            const UULine line = uuLineAt(s, send);
            if (dataLine(line)) {
                const int count = uuLineCount(line);
                const int n = int(qMin<qint64>(count - lineDone, dend - d));
                d = uuDecodeLine(line, lineDone, lineDone + n, d, simd);
                if (lineDone + n < count) {
                    lineDone += n; // the line is read again, from there, next time
                    ok = false;
                    break;
                }
                lineDone = 0;
            }
            if (mode != Done)
                s = line.next;
        }
        if (mode == Done)
            s = send; // what follows the data is not ours
        scursor = s;
        dcursor = d;
        return ok;
    }
};

qint64 uuDecodedBound(qint64 n)
{
    return n * 3 / 4 + 1;
}

struct UUEncodeCore
{
    bool crlf = false;
    uchar held[uuLineBytes] = {};
    int heldCount = 0;

    qint64 bound(qint64 n) const { return ((n + heldCount) / uuLineBytes + 1) * (61 + 2); }
    static qint64 finishBound() { return 61 + 2 + 1 + 2; }

    char *line(char *d, const uchar *p, int length)
    {
        *d++ = uuChar(quint32(length));
        for (int i = 0; i < length; i += 3) {
            const quint32 v = quint32(p[i]) << 16 | quint32(i + 1 < length ? p[i + 1] : 0) << 8
                | quint32(i + 2 < length ? p[i + 2] : 0);
            *d++ = uuChar(v >> 18);
            *d++ = uuChar(v >> 12);
            *d++ = uuChar(v >> 6);
            *d++ = uuChar(v);
        }
        return putNewline(d, crlf);
    }

    char *encode(const char *scursor, const char *const send, char *d)
    {
        const uchar *s = reinterpret_cast<const uchar *>(scursor);
        const uchar *const se = reinterpret_cast<const uchar *>(send);
        while (s < se) {
            if (heldCount == 0 && se - s >= uuLineBytes) {
                d = line(d, s, uuLineBytes);
                s += uuLineBytes;
                continue;
            }
            held[heldCount++] = *s++;
            if (heldCount == uuLineBytes) {
                d = line(d, held, uuLineBytes);
                heldCount = 0;
            }
        }
        return d;
    }

    char *finish(char *d)
    {
        if (heldCount > 0)
            d = line(d, held, heldCount);
        heldCount = 0;
        *d++ = '`'; // the line of length zero that ends the data
        return putNewline(d, crlf);
    }
};

qint64 uuEncodedSize(qint64 n, int nlLength)
{
    const qint64 full = n / uuLineBytes;
    const qint64 rest = n % uuLineBytes;
    return full * (61 + nlLength) + (rest ? 1 + (rest + 2) / 3 * 4 + nlLength : 0) + 1 + nlLength;
}

class UUCodec : public Codec
{
public:
    int maxEncodedSizeFor(int insize, NewlineType nl) const override
    {
        return clampSize(uuEncodedSize(nonNegative(insize), newlineLength(nl)));
    }
    int maxDecodedSizeFor(int insize, NewlineType) const override
    {
        return clampSize(uuDecodedBound(nonNegative(insize)));
    }
    Encoder *createEncoder(NewlineType nl) const override
    {
        UUEncodeCore core;
        core.crlf = nl == NewlineCRLF;
        return new CoreEncoder<UUEncodeCore>(core);
    }
    Decoder *createDecoder(NewlineType) const override { return new CoreDecoder<UUDecodeCore>; }
    const char *name() const override { return "x-uuencode"; }
};

} // namespace

Codec *Internal::uuCodec()
{
    static UUCodec codec;
    return &codec;
}

QByteArray uudecode(const QByteArray &in)
{
    return decodeAll<UUDecodeCore>(in, uuDecodedBound(in.size()));
}

void uudecode(const QByteArray &in, QByteArray &out)
{
    out = uudecode(in);
}

} // namespace Tessara
