// SPDX-License-Identifier: LGPL-2.1-or-later
#include "parsers/nonmimeparser.h"

#include "bytescan_p.h"
#include "charclasses_p.h"

#include "tessara/codecs_p.h"

#include <QRegularExpression>
#include <QString>
#include <QtAlgorithms>

#include <climits>
#include <cstring>

namespace {

using Envolo::hasAt;
using Envolo::isDigit;

// The first "begin", blank, three digits at or after @p from; -1 when there is none.
// @p anyBegin tells whether "begin " stands anywhere from @p from on.
int findBeginLine(const QByteArray &source, int from, bool &anyBegin)
{
    int pos = Envolo::indexOfBytes(source, "begin ", from);
    anyBegin = pos >= 0;
    while (pos >= 0) {
        if (pos + 9 <= source.size() && isDigit(source.at(pos + 6)) && isDigit(source.at(pos + 7))
            && isDigit(source.at(pos + 8)))
            return pos;
        // "begin " cannot overlap itself, so the next candidate starts behind this one.
        pos = Envolo::indexOfBytes(source, "begin ", pos + 6);
    }
    return -1;
}

// The line breaks of [from, to) and how many of them are followed, before @p to, by "M".
// Counting stops once more than @p maxOthers breaks are not followed by "M": that difference
// only grows, so the caller's verdict is already known then.
void countDataLines(
    const QByteArray &source, int from, int to, int maxOthers, int &lines, int &mLines)
{
    lines = 0;
    mLines = 0;
    const char *s = source.constData() + from;
    const char *const end = source.constData() + to;
    while (s < end) {
        const char *lf = static_cast<const char *>(std::memchr(s, '\n', size_t(end - s)));
        if (!lf)
            break;
        ++lines;
        s = lf + 1;
        if (s < end && *s == 'M') {
            ++mLines;
            ++s;
        } else if (lines - mLines > maxOthers) {
            break;
        }
    }
}

// The file name of a yEnc header: from "name=" to the next CR, or failing that the next LF.
bool yencFileName(const QByteArray &header, QByteArray &name)
{
    const int pos = header.indexOf("name=");
    if (pos < 0)
        return false;
    const int start = pos + 5;
    int end = header.indexOf('\r', start);
    if (end < 0)
        end = header.indexOf('\n', start);
    if (end < 0)
        return false;
    name = header.mid(start, end - start);
    return true;
}

using Tessara::Internal::SimdLevel;

// Where decoding yEnc data stands.
struct YencCursor
{
    int pos; // in the source
    int decoded = 0;
    int lineBytes = 0; // decoded since the last LF
    bool lineStart = true;
};

#ifdef TESSARA_X86_SIMD
// Blocks of sixteen bytes, while seventeen are there to read and sixteen bytes are still
// expected: plain bytes shifted, each escape's byte shifted once more, escape marks and LFs
// squeezed out. Stops in front of what the scalar loop must judge: a CR (the line length is
// checked there), an "=" at a line start (it may open the trailer), an "=" before "=", CR or
// LF, or one in the last place; the escapes in front of it end before it.
__attribute__((target("ssse3"))) void decodeYencBlocksSsse3(
    const char *s, const int size, char *d, const int expected, YencCursor &at)
{
    while (size - at.pos >= 17 && expected - at.decoded >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + at.pos));
        const __m128i isMark = _mm_cmpeq_epi8(v, _mm_set1_epi8('='));
        const __m128i isLf = _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'));
        const __m128i isCr = _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'));
        const __m128i shifted = _mm_sub_epi8(v, _mm_set1_epi8(42));
        if (!_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(isMark, isLf), isCr))) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(d + at.decoded), shifted);
            at.pos += 16;
            at.decoded += 16;
            at.lineBytes += 16;
            at.lineStart = false;
            continue;
        }
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + at.pos + 1));
        const __m128i nextIsSpecial
            = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(next, _mm_set1_epi8('=')),
                               _mm_cmpeq_epi8(next, _mm_set1_epi8('\n'))),
                _mm_cmpeq_epi8(next, _mm_set1_epi8('\r')));
        const uint marks = uint(_mm_movemask_epi8(isMark));
        const uint lfs = uint(_mm_movemask_epi8(isLf));
        const uint lineStarts = (lfs << 1 | uint(at.lineStart)) & 0xFFFF;
        const uint judged = uint(_mm_movemask_epi8(isCr))
            | (marks & (uint(_mm_movemask_epi8(nextIsSpecial)) | lineStarts | 0x8000));
        const int done = judged ? int(qCountTrailingZeroBits(judged)) : 16;
        if (done == 0)
            return;
        const uint inFront = (1u << done) - 1;
        const uint keep = ~(marks | lfs) & inFront;
        const __m128i escaped = _mm_slli_si128(isMark, 1);
        const __m128i bytes = _mm_sub_epi8(shifted, _mm_and_si128(escaped, _mm_set1_epi8(64)));
        char *const from = d + at.decoded;
        const int count = int(Tessara::Internal::storeKept(from, bytes, keep) - from);
        at.decoded += count;
        const uint lfsDone = lfs & inFront;
        if (lfsDone) {
            const int lastLf = 31 - int(qCountLeadingZeroBits(quint32(lfsDone)));
            at.lineBytes = Tessara::Internal::keptCount(keep >> (lastLf + 1));
        } else {
            at.lineBytes += count;
        }
        at.lineStart = (lfs >> (done - 1) & 1) != 0;
        at.pos += done;
        if (judged)
            return;
    }
}
#endif

// Without SSSE3: the plain data bytes at @p s (up to its first LF, CR or "="), sixteen at a
// time while both sides have room for sixteen, each vector shifted and stored whole. How many
// were decoded.
int decodeYencRun(const char *s, const int available, char *d, const int room, SimdLevel simd)
{
#ifdef __SSE2__
    int run = 0;
    for (; simd != SimdLevel::Scalar && available - run >= 16 && room - run >= 16; run += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + run));
        const __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')),
                                                 _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))),
            _mm_cmpeq_epi8(v, _mm_set1_epi8('=')));
        const uint mask = uint(_mm_movemask_epi8(special));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + run), _mm_sub_epi8(v, _mm_set1_epi8(42)));
        if (mask)
            return run + int(qCountTrailingZeroBits(mask));
    }
    return run;
#else
    Q_UNUSED(s)
    Q_UNUSED(available)
    Q_UNUSED(d)
    Q_UNUSED(room)
    Q_UNUSED(simd)
    return 0;
#endif
}

// Decodes the yEnc data that starts at @p pos into @p out, which holds exactly @p expected
// bytes; true when the "=yend" line follows right after them, with @p trailerPos at its "=".
bool decodeYencData(const QByteArray &source, int pos, int expected, int lineLength,
    QByteArray &out, int &trailerPos)
{
    out.resize(expected);
    char *d = out.data();
    const char *s = source.constData();
    const int size = source.size();
    YencCursor at { pos };
    const SimdLevel simd = Tessara::Internal::simdLevel();
    while (at.pos < size) {
#ifdef TESSARA_X86_SIMD
        if (simd >= SimdLevel::Ssse3)
            decodeYencBlocksSsse3(s, size, d, expected, at);
        else
#endif
        {
            const int run = decodeYencRun(
                s + at.pos, size - at.pos, d + at.decoded, expected - at.decoded, simd);
            if (run > 0) {
                at.pos += run;
                at.decoded += run;
                at.lineBytes += run;
                at.lineStart = false;
            }
        }
        if (at.pos >= size)
            break;
        const char c = s[at.pos];
        if (c == '\n') {
            at.lineBytes = 0;
            at.lineStart = true;
            ++at.pos;
            continue;
        }
        // Only CR LF data is checked against the line length, and only at its CR.
        if (c == '\r') {
            if (at.lineBytes != lineLength && at.decoded != expected)
                return false;
            ++at.pos;
            continue;
        }
        uchar byte;
        if (c == '=') {
            if (at.pos + 1 >= size)
                return false;
            if (at.lineStart && s[at.pos + 1] == 'y') {
                if (at.decoded != expected)
                    return false;
                trailerPos = at.pos;
                return true;
            }
            if (at.decoded == expected)
                return false;
            byte = uchar(uchar(s[at.pos + 1]) - 106);
            at.pos += 2;
        } else {
            if (at.decoded == expected)
                return false;
            byte = uchar(uchar(c) - 42);
            ++at.pos;
        }
        d[at.decoded++] = char(byte);
        ++at.lineBytes;
        at.lineStart = false;
    }
    return false;
}

} // namespace

namespace Envolo {
namespace Parser {

NonMimeParser::NonMimeParser(const QByteArray &source) : source(source) { }

NonMimeParser::~NonMimeParser() = default;

QByteArray NonMimeParser::text() const
{
    int size = 0;
    for (const Range &range : textRanges)
        size += range.length;
    if (size == 0) // null before parse(), else empty as the empty tail behind the last block
        return textRanges.isEmpty() ? QByteArray() : source.mid(source.size());
    QByteArray result;
    result.reserve(size);
    for (const Range &range : textRanges)
        result.append(source.constData() + range.from, range.length);
    return result;
}

QVector<QByteArray> NonMimeParser::fileNames() const
{
    return names;
}

QVector<QByteArray> NonMimeParser::fileTypes() const
{
    return types;
}

int NonMimeParser::partNumber() const
{
    return number;
}

int NonMimeParser::partTotal() const
{
    return total;
}

bool NonMimeParser::isPartial() const
{
    return number >= 0 && total >= 0 && total != 1;
}

QByteArray NonMimeParser::mimeTypeForFileName(const QByteArray &fileName)
{
    const int dot = fileName.lastIndexOf('.');
    if (dot < 0)
        return QByteArrayLiteral("application/octet-stream");
    const QByteArray ext = fileName.mid(dot + 1).toUpper();
    if (ext == "JPG" || ext == "JPEG")
        return QByteArrayLiteral("image/jpeg");
    if (ext == "GIF")
        return QByteArrayLiteral("image/gif");
    if (ext == "PNG")
        return QByteArrayLiteral("image/png");
    if (ext == "TIFF" || ext == "TIF")
        return QByteArrayLiteral("image/tiff");
    if (ext == "XPM")
        return QByteArrayLiteral("image/x-xpixmap");
    if (ext == "XBM")
        return QByteArrayLiteral("image/x-xbitmap");
    if (ext == "BMP")
        return QByteArrayLiteral("image/bmp");
    if (ext == "TXT" || ext == "ASC" || ext == "H" || ext == "C" || ext == "CC" || ext == "CPP")
        return QByteArrayLiteral("text/plain");
    if (ext == "HTML" || ext == "HTM")
        return QByteArrayLiteral("text/html");
    return QByteArrayLiteral("application/octet-stream");
}

void NonMimeParser::recordFile(int cur, int blockPos, const QByteArray &name)
{
    if (blockPos > cur)
        textRanges.append({ cur, blockPos - cur });
    names.append(name);
    types.append(mimeTypeForFileName(name));
}

void NonMimeParser::recordTail(int cur)
{
    textRanges.append({ cur, source.size() - cur });
}

UUEncoded::UUEncoded(const QByteArray &source, const QByteArray &subject)
    : NonMimeParser(source), subject(subject)
{
}

UUEncoded::~UUEncoded() = default;

QVector<QByteArray> UUEncoded::copies(const QVector<Range> &ranges) const
{
    QVector<QByteArray> result;
    result.reserve(ranges.size());
    for (const Range &range : ranges)
        result.append(source.mid(range.from, range.length));
    return result;
}

QVector<QByteArray> UUEncoded::fileContents() const
{
    return copies(contentRanges);
}

QVector<QByteArray> UUEncoded::fileBlocks() const
{
    return copies(blockRanges);
}

bool UUEncoded::sourceHoldsBegin() const
{
    return beginSeen;
}

QByteArray UUEncoded::fileBlockView(int index) const
{
    const Range &range = blockRanges.at(index);
    return QByteArray::fromRawData(source.constData() + range.from, range.length);
}

bool UUEncoded::parse()
{
    int cur = 0;
    bool first = true;
    for (;;) {
        // Only the first begin pattern is looked at, and it counts only at a line start.
        bool anyBegin = false;
        int beginPos = findBeginLine(source, cur, anyBegin);
        if (cur == 0)
            beginSeen = anyBegin;
        const bool hasBegin = beginPos == 0 || (beginPos > 0 && source.at(beginPos - 1) == '\n');
        int blockStart;
        if (hasBegin) {
            const int lineEnd = Envolo::indexOfByte(source, '\n', beginPos);
            if (lineEnd < 0)
                break;
            blockStart = lineEnd + 1;
        } else {
            beginPos = blockStart = cur;
            // Only the first block may lack its begin line, and it needs data lines near its
            // start: when the rest has none, the block, which ends no later, has none either.
            if (!first)
                break;
            int lines;
            int mLines;
            countDataLines(source, blockStart, source.size(), /*maxOthers=*/10, lines, mLines);
            if (mLines == 0)
                break;
        }

        int blockEnd = Envolo::indexOfBytes(source, "\nend", qMax(0, blockStart - 1));
        const bool hasEnd = blockEnd >= 0;
        if (!hasEnd)
            blockEnd = source.size();
        const bool complete = hasBegin && hasEnd;
        // A block without begin or end line is taken only as the first one: a piece of a file.
        if (!complete && !first)
            break;
        if (blockEnd <= blockStart)
            break;

        int lines;
        int mLines;
        countDataLines(source, blockStart, blockEnd, /*maxOthers=*/10, lines, mLines);
        if (mLines == 0 || lines - mLines > 10)
            break;
        if (!complete && mLines <= 14)
            break;
        if (!complete && !subject.isNull()) {
            static const QRegularExpression piecePattern(QStringLiteral("([0-9]+)/([0-9]+)"));
            const QRegularExpressionMatch match = piecePattern.match(QString::fromLatin1(subject));
            if (!match.hasMatch())
                break;
            number = match.captured(1).toInt();
            total = match.captured(2).toInt();
        }

        QByteArray name;
        if (hasBegin) {
            const int nameStart = beginPos + 10;
            const int lineEnd = blockStart - 1;
            if (lineEnd > nameStart)
                name = source.mid(nameStart, lineEnd - nameStart);
        }
        recordFile(cur, beginPos, name);
        contentRanges.append({ blockStart, (hasEnd ? blockEnd + 1 : source.size()) - blockStart });
        first = false;

        const int endLineEnd = Envolo::indexOfByte(source, '\n', blockEnd + 1);
        const int next = endLineEnd >= 0 ? endLineEnd + 1 : source.size();
        blockRanges.append({ beginPos, next - beginPos });
        cur = next;
        if (endLineEnd < 0)
            break;
    }
    recordTail(cur);
    return !names.isEmpty() || isPartial();
}

YENCEncoded::YENCEncoded(const QByteArray &source) : NonMimeParser(source) { }

YENCEncoded::~YENCEncoded() = default;

QVector<QByteArray> YENCEncoded::fileContents() const
{
    return contents;
}

bool YENCEncoded::parse()
{
    int cur = 0;
    for (;;) {
        const int beginPos = Envolo::indexOfBytes(source, "=ybegin ", cur);
        if (beginPos < 0 || (beginPos > 0 && source.at(beginPos - 1) != '\n'))
            break;
        int lineEnd = Envolo::indexOfByte(source, '\n', beginPos);
        if (lineEnd < 0)
            break;
        int dataStart = lineEnd + 1;
        const bool multiPart = hasAt(source, dataStart, "=ypart");
        if (multiPart) {
            lineEnd = Envolo::indexOfByte(source, '\n', dataStart);
            if (lineEnd < 0)
                break;
            dataStart = lineEnd + 1;
        }

        const QByteArray header = source.mid(beginPos, dataStart - beginPos);
        QByteArray name;
        int lineLength;
        int expected;
        if (!yencFileName(header, name) || !yencParameter(header, "line", lineLength)
            || !yencParameter(header, "size", expected))
            break;
        if (multiPart) {
            int begin;
            int end;
            if (!yencParameter(header, "part", number) || !yencParameter(header, "begin", begin)
                || !yencParameter(header, "end", end))
                break;
            if (!yencParameter(header, "total", total))
                total = number < INT_MAX ? number + 1 : number;
            const qint64 pieceSize = qint64(end) - begin + 1;
            if (pieceSize == expected)
                total = 1;
            if (pieceSize < 0 || pieceSize > INT_MAX)
                break;
            expected = int(pieceSize);
        }
        // Every decoded byte takes at least one byte of data: a larger size is a false claim,
        // and the buffer is never made bigger than the data could fill.
        if (expected > source.size() - dataStart)
            break;

        QByteArray decoded;
        int trailerPos = 0;
        if (!decodeYencData(source, dataStart, expected, lineLength, decoded, trailerPos))
            break;
        const int trailerEnd = Envolo::indexOfByte(source, '\n', trailerPos);
        if (trailerEnd < 0)
            break;
        int trailerSize;
        if (!yencParameter(source.mid(trailerPos, trailerEnd + 1 - trailerPos), "size", trailerSize)
            || trailerSize != expected)
            break;

        recordFile(cur, beginPos, name);
        contents.append(decoded);
        cur = trailerEnd + 1;
    }
    recordTail(cur);
    return !names.isEmpty();
}

bool yencParameter(const QByteArray &line, const QByteArray &name, int &value)
{
    const int pos = line.indexOf(name + '=');
    if (pos < 0)
        return false;
    int fieldEnd = -1;
    for (const char stop : { ' ', '\r', '\t', '\n' }) {
        const int found = line.indexOf(stop, pos);
        if (found >= 0 && (fieldEnd < 0 || found < fieldEnd))
            fieldEnd = found;
    }
    if (fieldEnd < 0)
        return false;
    const int start = line.lastIndexOf('=', fieldEnd) + 1;
    if (start >= fieldEnd || !isDigit(line.at(start)))
        return false;
    bool ok = false;
    const int number = line.mid(start, fieldEnd - start).toInt(&ok, 10);
    // A size beyond an int is no size this scanner could ever meet in the data.
    if (!ok)
        return false;
    value = number;
    return true;
}

} // namespace Parser
} // namespace Envolo
