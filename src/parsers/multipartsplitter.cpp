// SPDX-License-Identifier: LGPL-2.1-or-later
#include "parsers/multipartsplitter.h"

#include "bytescan_p.h"

namespace Envolo {
namespace Parser {

MultipartSplitter::MultipartSplitter(const QByteArray &source, const QByteArray &boundary)
    : source(source), delimiter("--" + boundary)
{
}

// The first delimiter at or after @p from that starts a line; -1 when there is none. Every
// search resumes behind the previous match, so a whole split reads the source once.
int MultipartSplitter::findDelimiter(int from) const
{
    int pos = indexOfBytes(source, delimiter, from);
    while (pos >= 1 && source.at(pos - 1) != '\n')
        pos = indexOfBytes(source, delimiter, pos + delimiter.size());
    return pos;
}

bool MultipartSplitter::parse()
{
    ranges.clear();
    const int length = delimiter.size();
    int pos = findDelimiter(0);
    if (pos < 0 || source.mid(pos + length, 2) == "--")
        return false;
    if (pos > 1)
        preambleBytes = source.left(pos - 1);

    int cur = pos + length;
    for (;;) {
        const int lineEnd = indexOfByte(source, '\n', cur);
        if (lineEnd < 0)
            break;
        const int start = lineEnd + 1;
        const int next = findDelimiter(start);
        if (next < 0) {
            ranges.append({ start, source.size() - start });
            break;
        }
        // The LF before the delimiter belongs to the delimiter line; a CR before it stays.
        ranges.append({ start, qMax(0, next - 1 - start) });
        cur = next + length;
        if (source.mid(cur, 2) == "--") {
            const int closeEnd = indexOfByte(source, '\n', cur + 2);
            if (closeEnd >= 0)
                epilogueBytes = source.mid(closeEnd + 1);
            break;
        }
    }
    return !ranges.isEmpty();
}

QVector<QByteArray> MultipartSplitter::parts() const
{
    QVector<QByteArray> result;
    result.reserve(ranges.size());
    for (const PartRange &range : ranges)
        result.append(source.mid(range.start, range.length));
    return result;
}

QVector<MultipartSplitter::PartRange> MultipartSplitter::partRanges() const
{
    return ranges;
}

QByteArray MultipartSplitter::preamble() const
{
    return preambleBytes;
}

QByteArray MultipartSplitter::epilogue() const
{
    return epilogueBytes;
}

} // namespace Parser
} // namespace Envolo
