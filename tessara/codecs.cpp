// SPDX-License-Identifier: LGPL-2.1-or-later
#include <tessara/codecs.h>

#include <QTextCodec>
#include <QtEndian>
#include <QVector>

#include <cstring>
#include <limits>

namespace Tessara {
namespace {

constexpr char hexDigits[] = "0123456789ABCDEF";
constexpr char base64Alphabet[]
    = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int qpMaxContent = 75; // plus the "=" of a soft break: 76 characters a line
constexpr int uuLineBytes = 45;

// Sizes beyond what a QByteArray can hold are cut to the largest int; buffers of that size
// cannot be made anyway, and a decoder given less space stops instead of overrunning.
int clampSize(qint64 n)
{
    constexpr qint64 limit = std::numeric_limits<int>::max();
    return n > limit ? int(limit) : int(n);
}

qint64 nonNegative(int n)
{
    return n > 0 ? n : 0;
}

int newlineLength(Codec::NewlineType nl)
{
    return nl == Codec::NewlineCRLF ? 2 : 1;
}

inline int hexValue(uchar c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c |= 0x20; // lower case tolerated
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Two hex digits at p (which has at least two bytes), or -1.
inline int hexPair(const char *p)
{
    const int hi = hexValue(uchar(p[0]));
    const int lo = hexValue(uchar(p[1]));
    return hi < 0 || lo < 0 ? -1 : hi << 4 | lo;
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

// ---- base64 ----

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
        while (s < se) {
            if (count == 0) {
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

// ---- quoted-printable and the encoded-word Q form ----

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

// Each call ends the data: an "=" cut off by the end of the input is read as there.
struct QuotedPrintableDecodeCore
{
    bool decode(
        const char *&scursor, const char *const send, char *&dcursor, const char *const dend)
    {
        const char *s = scursor;
        char *d = dcursor;
        bool ok = true;
        while (s < send) {
            const char *eq = nullptr;
            if (!copyUpTo('=', s, send, d, dend, eq)) {
                ok = false;
                break;
            }
            if (!eq)
                break;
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
            while (q < send && (*q == ' ' || *q == '\t'))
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
            } else if (c == ' ' || c == '\t') {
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

// ---- uuencode ----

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

// Writes bytes [from, to) of the line's data.
char *uuDecodeLine(const UULine &line, int from, int to, char *d)
{
    const uchar *const p = reinterpret_cast<const uchar *>(line.begin) + 1;
    const qint64 available = line.end - line.begin - 1;
    auto at = [p, available](qint64 i) { return quint32(i < available ? uuValue(p[i]) : 0); };
    int k = from;
    if (k % 3 == 0) {
        // Whole groups whose four characters are all on the line.
        const uchar *q = p + qint64(k / 3) * 4;
        const uchar *const qend = p + available;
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
        if (mode == Start)
            findBegin(s, send);
        while (s < send && mode != Done) {
            const UULine line = uuLineAt(s, send);
            if (dataLine(line)) {
                const int count = uuLineCount(line);
                const int n = int(qMin<qint64>(count - lineDone, dend - d));
                d = uuDecodeLine(line, lineDone, lineDone + n, d);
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

// ---- decoder and encoder objects ----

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

// ---- the codecs ----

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

Codec *findCodec(const char *name, int length)
{
    static Base64Codec base64(/*lines=*/true);
    static QuotedPrintableCodec quotedPrintable;
    static Base64Codec b(/*lines=*/false);
    static EscapeCodec<QEncodeCore, QDecodeCore> q("q");
    static UUCodec uuencode;
    static EscapeCodec<PercentEncodeCore, PercentDecodeCore> percent("x-envolo-rfc2231");
    static Codec *const codecs[] = { &base64, &quotedPrintable, &b, &q, &uuencode, &percent };
    for (Codec *codec : codecs) {
        const char *const codecName = codec->name();
        if (int(qstrlen(codecName)) == length && qstrnicmp(codecName, name, uint(length)) == 0)
            return codec;
    }
    return nullptr;
}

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

// ---- header text with encoded words ----

struct EncodedWord
{
    QByteArray charset; // language tag removed
    char encoding = 0; // 'b' or 'q'
    const char *text = nullptr;
    const char *textEnd = nullptr;
    const char *end = nullptr; // behind "?="
};

inline bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Reads "=?charset?encoding?text?=" at p (which stands on "="). The text ends at the first
// "?=" and does not cross a line end. noCloseFrom/noCloseUntil remember the last text scan that
// found no "?=", so that a run of unclosed words is not scanned again and again.
bool readEncodedWord(const char *p, const char *const send, EncodedWord &word,
    const char *&noCloseFrom, const char *&noCloseUntil)
{
    if (send - p < 2 || p[1] != '?')
        return false;
    const char *const charsetBegin = p + 2;
    const char *q = charsetBegin;
    while (q < send && *q != '?' && !isBlank(*q))
        ++q;
    if (send - q < 3 || *q != '?')
        return false;
    const char *const charsetEnd = q;
    const char encoding = char(q[1] | 0x20);
    if ((encoding != 'b' && encoding != 'q') || q[2] != '?')
        return false;
    const char *const text = q + 3;
    if (text >= noCloseFrom && text < noCloseUntil)
        return false;
    for (const char *r = text; r < send; ++r) {
        if (*r == '\n' || *r == '\r') {
            noCloseFrom = text;
            noCloseUntil = r;
            return false;
        }
        if (*r == '?' && send - r >= 2 && r[1] == '=') {
            const char *star = static_cast<const char *>(
                std::memchr(charsetBegin, '*', size_t(charsetEnd - charsetBegin)));
            word.charset = QByteArray(charsetBegin, int((star ? star : charsetEnd) - charsetBegin));
            word.encoding = encoding;
            word.text = text;
            word.textEnd = r;
            word.end = r + 2;
            return true;
        }
    }
    noCloseFrom = text;
    noCloseUntil = send;
    return false;
}

void appendDecodedWord(QByteArray &bytes, const EncodedWord &word)
{
    const qint64 length = word.textEnd - word.text;
    if (word.encoding == 'b')
        appendDecoded<Base64DecodeCore>(bytes, word.text, word.textEnd, (length + 3) / 4 * 3);
    else
        appendDecoded<QDecodeCore>(bytes, word.text, word.textEnd, length);
}

// QTextCodec::codecForName, remembered per thread for names that were found: Qt resolves
// every name through ICU on each call, and a codec it found stays for good.
QTextCodec *cachedCodecForName(const QByteArray &name)
{
    struct Entry {
        QByteArray name;
        QTextCodec *codec = nullptr;
    };
    constexpr int size = 8;
    static thread_local Entry entries[size];
    static thread_local int next = 0;
    for (const Entry &entry : entries) {
        if (entry.codec && entry.name == name)
            return entry.codec;
    }
    // A terminated deep copy: the name may be a view, and Qt reads up to a NUL.
    const QByteArray key(name.constData(), name.size());
    QTextCodec *const codec = QTextCodec::codecForName(key);
    // Names not found are not remembered: a codec made later may answer to them.
    if (codec) {
        entries[next] = Entry { key, codec };
        next = (next + 1) % size;
    }
    return codec;
}

QTextCodec *textCodecFor(const QByteArray &charset)
{
    QTextCodec *codec = charset.isEmpty() ? nullptr : cachedCodecForName(charset);
    return codec ? codec : cachedCodecForName(QByteArrayLiteral("ISO-8859-1"));
}

int replacementCount(const QString &text)
{
    return int(text.count(QChar(QChar::ReplacementCharacter)));
}

// Collects the decoded text; adjacent words of one charset are converted together, so that
// a character split between two words comes out whole. Stateful charsets such as ISO-2022-JP
// close every word with a shift back to ASCII, and a converter can choke on that shift meeting
// the next word's opening one: when converting word by word gives fewer replacement characters,
// that conversion is taken instead.
class HeaderTextBuilder
{
public:
    explicit HeaderTextBuilder(QTextCodec *fallback) : fallback(fallback) { }

    void appendText(const char *begin, const char *end)
    {
        flushWords();
        if (begin < end)
            result += fallback->toUnicode(begin, int(end - begin));
    }
    void appendWord(const EncodedWord &word, QTextCodec *codec)
    {
        if (codec != wordCodec)
            flushWords();
        wordCodec = codec;
        appendDecodedWord(wordBytes, word);
        wordEnds.append(wordBytes.size());
    }
    QString take()
    {
        flushWords();
        return result;
    }

private:
    void flushWords()
    {
        if (wordCodec && !wordBytes.isEmpty()) {
            QString joined = wordCodec->toUnicode(wordBytes);
            if (wordEnds.size() > 1 && joined.contains(QChar(QChar::ReplacementCharacter))) {
                QString separate;
                int from = 0;
                for (const int end : qAsConst(wordEnds)) {
                    separate += wordCodec->toUnicode(wordBytes.constData() + from, end - from);
                    from = end;
                }
                if (replacementCount(separate) < replacementCount(joined))
                    joined = separate;
            }
            result += joined;
        }
        wordBytes.clear();
        wordEnds.clear();
        wordCodec = nullptr;
    }

    QTextCodec *const fallback;
    QTextCodec *wordCodec = nullptr;
    QByteArray wordBytes;
    QVector<int> wordEnds; // where each word's bytes end in wordBytes
    QString result;
};

bool onlyBlanks(const char *begin, const char *end)
{
    for (; begin < end; ++begin) {
        if (!isBlank(*begin))
            return false;
    }
    return true;
}

} // namespace

Codec::~Codec() = default;
Decoder::~Decoder() = default;
Encoder::~Encoder() = default;

Codec *Codec::codecForName(const char *name)
{
    return name ? findCodec(name, int(qstrlen(name))) : nullptr;
}

Codec *Codec::codecForName(const QByteArray &name)
{
    return findCodec(name.constData(), name.size());
}

QString decodeRFC2047String(const QByteArray &src, QByteArray *usedCharset,
    const QByteArray &fallbackCharset, CharsetOption option)
{
    QTextCodec *const fallback = textCodecFor(fallbackCharset);
    HeaderTextBuilder builder(fallback);
    QByteArray firstCharset;
    bool seenWord = false;
    const char *const send = src.constData() + src.size();
    const char *plain = src.constData(); // text not yet converted
    const char *afterWord = nullptr; // behind the last decoded word, while nothing else followed
    const char *scan = plain;
    const char *noCloseFrom = plain;
    const char *noCloseUntil = plain;
    while (scan < send) {
        const char *eq = static_cast<const char *>(std::memchr(scan, '=', size_t(send - scan)));
        if (!eq)
            break;
        EncodedWord word;
        if (!readEncodedWord(eq, send, word, noCloseFrom, noCloseUntil)) {
            scan = eq + 1;
            continue;
        }
        const bool useFallback = option == ForceDefaultCharset || word.charset.isEmpty();
        QTextCodec *const codec = useFallback ? fallback : cachedCodecForName(word.charset);
        if (!codec) {
            scan = word.end; // unknown charset: the word stays as written
            continue;
        }
        // Blanks between two adjacent encoded words are dropped.
        if (afterWord != plain || !onlyBlanks(plain, eq))
            builder.appendText(plain, eq);
        builder.appendWord(word, codec);
        if (!seenWord) {
            seenWord = true;
            firstCharset = useFallback ? fallbackCharset : word.charset.toUpper();
        }
        plain = afterWord = scan = word.end;
    }
    builder.appendText(plain, send);
    if (usedCharset)
        *usedCharset = seenWord ? firstCharset : fallbackCharset;
    return builder.take();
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

QByteArray uudecode(const QByteArray &in)
{
    return decodeAll<UUDecodeCore>(in, uuDecodedBound(in.size()));
}

void uudecode(const QByteArray &in, QByteArray &out)
{
    out = uudecode(in);
}

} // namespace Tessara
