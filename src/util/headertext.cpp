// SPDX-License-Identifier: LGPL-2.1-or-later
// Header text: unfolding, folding, field ends, header extraction, line ends and quoting.
#include <envolo/util.h>

#include "charclasses_p.h"
#include "headertext_p.h"
#include "parsers/bytescan_p.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cstring>

namespace {

// Counted without the LF that ends the line.
constexpr int maxLineLength = 78;

// The range from tab to CR includes LF, vertical tab and form feed, so the CR of a CR LF goes with
// the fold.
inline bool isUnfoldSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// "=20" or "=09": what broken mailers write instead of the blank of a continuation line.
inline bool isQpBlank(const char *p)
{
    return p[0] == '=' && ((p[1] == '2' && p[2] == '0') || (p[1] == '0' && p[2] == '9'));
}

// Independent of the locale, unlike tolower(), so header names compare the same everywhere.
inline char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
}

bool asciiEqualNoCase(const char *a, const char *b, int len)
{
    for (int i = 0; i < len; ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    }
    return true;
}

// One past the white space (line breaks and quoted-printable blanks after them included)
// that follows the LF at lf.
const char *foldEndAfter(const char *lf, const char *end)
{
    // Starts on the LF itself, which the first round skips; that is why p[-1] below never reads in
    // front of the buffer.
    const char *p = lf;
    while (p < end) {
        if (isUnfoldSpace(*p)) {
            ++p;
        } else if (p[-1] == '\n' && end - p > 3 && isQpBlank(p)) {
            // Taken only directly after an LF and with at least one byte behind it: "a", LF,
            // "=20b" unfolds to "a b", while "=20" elsewhere stays text.
            p += 3;
        } else {
            break;
        }
    }
    return p;
}

// Whether [pos, end) holds a byte other than a blank before its first line break.
bool holdsText(const char *pos, const char *end)
{
    for (; pos < end && *pos != '\n'; ++pos) {
        if (!Envolo::isBlank(*pos))
            return true;
    }
    return false;
}

// Where the value of the field starting at begin (the header name) ends, the name being
// patternLen bytes including the colon.
QByteArray valueOfField(const QByteArray &src, int begin, int patternLen)
{
    int dataBegin = begin + patternLen;
    // Only one space after the colon is dropped; further ones belong to the value.
    if (dataBegin < src.size() && src.at(dataBegin) == ' ')
        ++dataBegin;
    bool folded = false;
    const int end = Envolo::headerFieldEnd(src, dataBegin, &folded);
    // headerFieldEnd() may have moved dataBegin, so the length is taken afterwards. It must not be
    // negative: QByteArray would then look for a NUL instead.
    const int len = qMax(0, end - dataBegin);
    if (folded)
        return Envolo::unfoldHeader(src.constData() + dataBegin, size_t(len));
    return QByteArray(src.constData() + dataBegin, len);
}

inline void appendAscii(QByteArray &s, char c)
{
    s.append(c);
}

inline void appendAscii(QString &s, char c)
{
    s.append(QLatin1Char(c));
}

inline ushort codeOf(char c)
{
    // Through uchar, so that bytes from 0x80 on do not turn into large values by sign extension.
    return uchar(c);
}

inline ushort codeOf(QChar c)
{
    return c.unicode();
}

template<typename Text> void removeQuotesIn(Text &str)
{
    Text result;
    result.reserve(str.size());
    bool inQuote = false;
    for (int i = 0; i < str.size(); ++i) {
        const ushort c = codeOf(str.at(i));
        if (c == '"') {
            inQuote = !inQuote;
        } else if (inQuote && c == '\\') {
            if (++i < str.size())
                result.append(str.at(i));
        } else {
            result.append(str.at(i));
        }
    }
    str = result;
}

inline bool needsQuotes(ushort c)
{
    return c < 0x80 && Envolo::isQuoteSpecial(char(c));
}

template<typename Text> void addQuotesTo(Text &str, bool forceQuotes)
{
    // Nothing to quote nor escape: the text stays as it is, without a copy.
    if (!forceQuotes && !str.isEmpty()
        && std::none_of(str.cbegin(), str.cend(), [](auto c) { return needsQuotes(codeOf(c)); }))
        return;
    bool quote = forceQuotes;
    Text result;
    result.reserve(str.size() + 2);
    appendAscii(result, '"');
    for (int i = 0; i < str.size(); ++i) {
        const ushort c = codeOf(str.at(i));
        quote = quote || needsQuotes(c);
        if (c == '"' || c == '\\')
            appendAscii(result, '\\');
        result.append(str.at(i));
    }
    if (!quote) {
        str = result.mid(1);
        return;
    }
    appendAscii(result, '"');
    str = result;
}

// Whether folding passes over c without a look: it is no break point and changes no quoting
// or escape but for ending an escape.
inline bool foldsPlainly(char c)
{
    return c != ' ' && c != '\n' && c != '\\' && c != '"';
}

// Where folding breaks one header line: the positions (in the unchanged line) of the blanks an
// LF goes in front of. A break goes at the last blank before the line grows too long, at one
// behind a comma or semicolon outside quotes where there is one.
class FoldPlan
{
public:
    FoldPlan(const char *src, int size) : src(src), size(size) { }

    // Plans the breaks of the value behind the colon at @p colon.
    void plan(int colon);

    QVarLengthArray<int, 32> breaks;

private:
    // Breaks before pos while the line runs too long and a break is at hand.
    void breakBefore(int pos)
    {
        if (pos - lineStart > maxLineLength && lastBreak != 0)
            breakLine(pos);
    }
    void breakLine(int pos);
    // The byte at pos, after breakBefore(pos).
    void step(int pos);
    // Takes the lone blanks from pos on up to the first byte that changes the state (a line
    // break, backslash or quote), 16 bytes at a time; gives where that byte is, or the end.
    int scanBlocks(int pos);

    const char *const src;
    const int size;
    int lineStart = 0;
    int lastBreak = 0;
    int lastGoodBreak = 0;
    int lastInsert = -1;
    bool escaped = false;
    bool quoted = false;
};

void FoldPlan::plan(int colon)
{
    int pos = colon + 1;
    // Right after the colon is a good break only where a blank stands to lead the new line
    // (an LF in front of any other byte would end the field there) and text follows it.
    lastBreak = Envolo::isBlank(src[pos]) && holdsText(src + pos, src + size) ? pos : 0;
    lastGoodBreak = lastBreak;
    // That blank is never a break point of its own, which a block would not see.
    breakBefore(pos);
    step(pos++);
    while (pos < size) {
        // A byte behind a backslash is looked at alone.
        if (!escaped) {
            pos = scanBlocks(pos);
            if (pos >= size)
                break;
        }
        breakBefore(pos);
        step(pos++);
    }
    breakBefore(size);
}

void FoldPlan::breakLine(int pos)
{
    while (pos - lineStart > maxLineLength && lastBreak != 0) {
        const int b = lastGoodBreak != 0 ? lastGoodBreak : lastBreak;
        breaks.append(b);
        lastInsert = b;
        lineStart = b;
        lastGoodBreak = 0;
        if (lastBreak <= b)
            lastBreak = 0;
    }
}

void FoldPlan::step(int pos)
{
    const char c = src[pos];
    if (foldsPlainly(c)) {
        escaped = false;
        return;
    }
    const char prev = pos == lastInsert ? '\n' : src[pos - 1];
    if (c == '\n') {
        lastBreak = lastGoodBreak = 0;
        lineStart = pos + 1;
    }
    // Unfolding turns the blanks around a break into one, so a blank next to another is no
    // break point; nor is one without text behind it, which would leave a line of blanks only.
    const bool lone = !Envolo::isBlank(prev) && pos + 1 < size && !Envolo::isBlank(src[pos + 1])
        && src[pos + 1] != '\n';
    if (c == ' ' && !escaped && prev != '\n' && lone) {
        lastBreak = pos;
        if ((prev == ',' || prev == ';') && !quoted)
            lastGoodBreak = pos;
    }
    if (c == '\\')
        escaped = !escaped;
    else if (c == '"' && !escaped)
        quoted = !quoted;
    else
        escaped = false;
}

// A blank or a line break: a blank next to one is no break point.
inline bool isBlankOrLf(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

int FoldPlan::scanBlocks(int pos)
{
#if defined(__SSE2__)
    // What step() does to these bytes: no escape, no quote changes, no byte after an inserted
    // LF (every break planned lies before pos), nothing but a line end after the last byte.
    const auto bits = [](__m128i v, char c) {
        return uint(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(c))));
    };
    uint blankBefore = isBlankOrLf(src[pos - 1]);
    uint separatorBefore = src[pos - 1] == ',' || src[pos - 1] == ';';
    for (;; pos += 16) {
        const int valid = qMin(16, size - pos);
        __m128i v;
        if (valid == 16) {
            v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + pos));
        } else {
            char tail[16];
            std::memset(tail, '\n', sizeof tail);
            std::memcpy(tail, src + pos, size_t(valid));
            v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(tail));
        }
        const uint spaces = bits(v, ' ');
        const uint lfs = bits(v, '\n');
        const uint state = (lfs | bits(v, '\\') | bits(v, '"')) & ((1u << valid) - 1);
        const int stop = state != 0 ? int(qCountTrailingZeroBits(state)) : valid;
        const uint blankOrLf = spaces | lfs | bits(v, '\t');
        const uint blankAfter = (pos + 16 < size ? uint(isBlankOrLf(src[pos + 16])) : 1u) << 16;
        uint blanks = spaces & ~((blankOrLf << 1) | blankBefore) & ~((blankOrLf | blankAfter) >> 1)
            & ((1u << stop) - 1);
        const uint separators = bits(v, ',') | bits(v, ';');
        if (blanks != 0) {
            const uint good = quoted ? 0u : (separators << 1) | separatorBefore;
            for (; blanks != 0; blanks &= blanks - 1) {
                const int at = pos + int(qCountTrailingZeroBits(blanks));
                breakBefore(at);
                lastBreak = at;
                if ((good >> (at - pos)) & 1u)
                    lastGoodBreak = at;
            }
        }
        if (stop < valid || valid < 16)
            return pos + stop;
        blankBefore = blankOrLf >> 15;
        separatorBefore = separators >> 15;
    }
#else
    return pos;
#endif
}

} // namespace

namespace Envolo {

QByteArray unfoldHeader(const QByteArray &header)
{
    return unfoldHeader(header.constData(), size_t(header.size()));
}

QByteArray unfoldHeader(const char *header, size_t len)
{
    QByteArray result;
    if (len == 0)
        return result;
    result.reserve(int(len));
    appendUnfolded(result, header, len);
    return result;
}

void appendUnfolded(QByteArray &result, const char *header, size_t len)
{
    if (len == 0)
        return;
    const char *const begin = header;
    const char *const end = header + len;
    const char *pos = begin;
    // Line breaks count only before the first NUL; unfolding never skips over one.
    const char *const nul = static_cast<const char *>(std::memchr(begin, '\0', len));
    const char *const linesEnd = nul ? nul : end;
    while (const char *lf
        = static_cast<const char *>(std::memchr(pos, '\n', size_t(linesEnd - pos)))) {
        const char *foldBegin = lf;
        while (foldBegin > pos && isUnfoldSpace(foldBegin[-1]))
            --foldBegin;
        const char *foldEnd = foldEndAfter(lf, end);
        result.append(pos, int(foldBegin - pos));
        if (foldBegin != pos && foldEnd < end)
            result.append(' ');
        pos = foldEnd;
    }
    result.append(pos, int(end - pos));
}

QByteArray foldHeader(const QByteArray &header)
{
    const int size = header.size();
    if (size <= maxLineLength)
        return header;
    const int colon = header.indexOf(':');
    if (colon < 0 || colon == size - 1)
        return header;
    const char *const src = header.constData();
    FoldPlan fold(src, size);
    fold.plan(colon);
    if (fold.breaks.isEmpty())
        return header;

    QByteArray result;
    result.reserve(size + fold.breaks.size());
    int from = 0;
    for (int b : qAsConst(fold.breaks)) {
        result.append(src + from, b - from);
        result.append('\n');
        from = b;
    }
    result.append(src + from, size - from);
    return result;
}

void foldHeaderTail(QByteArray &text, int from)
{
    const int size = text.size() - from;
    if (size <= maxLineLength)
        return;
    const char *const line = text.constData() + from;
    const char *const colon = static_cast<const char *>(std::memchr(line, ':', size_t(size)));
    if (!colon || colon == line + size - 1)
        return;
    FoldPlan fold(line, size);
    fold.plan(int(colon - line));
    const int count = fold.breaks.size();
    if (count == 0)
        return;
    text.resize(text.size() + count);
    char *const base = text.data() + from;
    // Back to front, so that every piece moves once and into room already free.
    int end = size;
    for (int i = count - 1; i >= 0; --i) {
        const int b = fold.breaks.at(i);
        std::memmove(base + b + i + 1, base + b, size_t(end - b));
        base[b + i] = '\n';
        end = b;
    }
}

int headerFieldEnd(const QByteArray &src, int &dataBegin, bool *folded)
{
    if (folded)
        *folded = false;
    if (dataBegin < 0)
        return -1;
    const int len = src.size();
    if (dataBegin >= len)
        return len;
    const char *const s = src.constData();

    if (s[dataBegin] == '\n') {
        // Nothing on the first line: the value is empty unless a continuation line follows.
        if (dataBegin + 1 >= len - 1 || !isBlank(s[dataBegin + 1]))
            return dataBegin;
        dataBegin += 2;
    }

    // The search starts at the value's first byte: after a blank-only first continuation
    // line that is a line end, and a blank behind it continues the field as any fold does.
    int end = dataBegin - 1;
    for (;;) {
        end = indexOfByte(src, '\n', end + 1);
        if (end < 0)
            return len;
        if (end == len - 1)
            return end;
        const bool continues = isBlank(s[end + 1]) || (end + 3 < len && isQpBlank(s + end + 1));
        if (!continues)
            return end;
        if (folded)
            *folded = true;
    }
}

QByteArray extractHeader(const QByteArray &src, const QByteArray &name)
{
    if (src.isEmpty())
        return QByteArray();
    const QByteArray pattern = name + ':';
    const int plen = pattern.size();
    const char *const s = src.constData();
    const int size = src.size();

    if (size >= plen && asciiEqualNoCase(s, pattern.constData(), plen))
        return valueOfField(src, 0, plen);
    for (int lf = indexOfByte(src, '\n'); lf >= 0; lf = indexOfByte(src, '\n', lf + 1)) {
        if (size - (lf + 1) < plen)
            break;
        if (asciiEqualNoCase(s + lf + 1, pattern.constData(), plen))
            return valueOfField(src, lf + 1, plen);
    }
    return QByteArray();
}

QByteArray CRLFtoLF(const QByteArray &s)
{
    if (!s.contains("\r\n"))
        return s;
    QByteArray result;
    result.reserve(s.size());
    const char *const p = s.constData();
    const int size = s.size();
    for (int i = 0; i < size; ++i) {
        // Only a CR directly before an LF goes: CR CR LF becomes CR LF, and a lone CR stays.
        if (p[i] == '\r' && i + 1 < size && p[i + 1] == '\n')
            continue;
        result.append(p[i]);
    }
    return result;
}

QByteArray CRLFtoLF(const char *s)
{
    return CRLFtoLF(QByteArray(s));
}

QByteArray LFtoCRLF(const QByteArray &s)
{
    const int first = s.indexOf('\n');
    // The first LF speaks for the whole text; later line ends are not examined.
    if (first < 0 || (first > 0 && s.at(first - 1) == '\r'))
        return s;
    QByteArray result;
    result.reserve(s.size() + s.count('\n'));
    for (const char c : s) {
        if (c == '\n')
            result.append('\r');
        result.append(c);
    }
    return result;
}

QByteArray CRtoLF(const QByteArray &s)
{
    const int first = s.indexOf('\r');
    if (first < 0 || (first + 1 < s.size() && s.at(first + 1) == '\n'))
        return s;
    QByteArray result = s;
    // One byte replaces one byte, so the length and all offsets stay the same.
    result.replace('\r', '\n');
    return result;
}

QByteArray CRtoLF(const char *s)
{
    return CRtoLF(QByteArray(s));
}

void removeQuotes(QByteArray &str)
{
    removeQuotesIn(str);
}

void removeQuotes(QString &str)
{
    removeQuotesIn(str);
}

void appendQuotedAscii(QByteArray &out, const QString &text, bool forceQuotes)
{
    bool quote = forceQuotes;
    int escapes = 0;
    for (const QChar c : text) {
        quote = quote || needsQuotes(c.unicode());
        escapes += c == QLatin1Char('"') || c == QLatin1Char('\\');
    }
    // Sized once: a byte-wise append goes through the library for every byte.
    const int start = out.size();
    out.resize(start + text.size() + (quote ? escapes + 2 : 0));
    char *pos = out.data() + start;
    if (!quote) {
        for (const QChar c : text)
            *pos++ = char(c.unicode());
        return;
    }
    *pos++ = '"';
    for (const QChar c : text) {
        const char ch = char(c.unicode());
        if (ch == '"' || ch == '\\')
            *pos++ = '\\';
        *pos++ = ch;
    }
    *pos = '"';
}

void addQuotes(QByteArray &str, bool forceQuotes)
{
    addQuotesTo(str, forceQuotes);
}

void addQuotes(QString &str, bool forceQuotes)
{
    addQuotesTo(str, forceQuotes);
}

} // namespace Envolo
