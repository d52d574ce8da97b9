// SPDX-License-Identifier: LGPL-2.1-or-later
#include "parsers/multipartsplitter.h"

#include "bytescan_p.h"
#include "tessara/codecs_p.h"

#include <algorithm>
#include <cstring>

namespace Envolo {
namespace Parser {

namespace {

#ifdef TESSARA_X86_SIMD
// Appends the line starts behind each "\n--" at [from, to) of @p base, 32 places at a time
// while all three bytes of each are there; gives where the rest begins.
__attribute__((target("avx2"))) int findDashLinesAvx2(
    const char *base, int from, int to, QVector<int> &starts)
{
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i dash = _mm256_set1_epi8('-');
    int i = from;
    for (; to - i >= 34; i += 32) {
        const char *const p = base + i;
        const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
        const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 1));
        const __m256i third = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 2));
        const __m256i hits = _mm256_and_si256(_mm256_cmpeq_epi8(first, lf),
            _mm256_and_si256(_mm256_cmpeq_epi8(second, dash), _mm256_cmpeq_epi8(third, dash)));
        for (uint mask = uint(_mm256_movemask_epi8(hits)); mask; mask &= mask - 1)
            starts.append(i + int(qCountTrailingZeroBits(mask)) + 1);
    }
    return i;
}
#endif

} // namespace

DashLines::DashLines(const QByteArray &source, int offset, int length)
    : source(source), from(offset), to(offset + length)
{
    const char *const base = source.constData();
    int lf = offset;
#ifdef TESSARA_X86_SIMD
    if (Tessara::Internal::simdLevel() >= Tessara::Internal::SimdLevel::Avx2)
        lf = findDashLinesAvx2(base, lf, to, lineStarts);
#endif
    while (lf < to) {
        const char *found = findBytes(base + lf, size_t(to - lf), "\n--", 3);
        if (!found)
            break;
        lf = int(found - base);
        lineStarts.append(lf + 1);
        ++lf;
    }
}

bool DashLines::covers(const QByteArray &other, int offset, int length) const
{
    return other.isSharedWith(source) && offset >= from && offset + length <= to;
}

MultipartSplitter::MultipartSplitter(
    const QByteArray &source, const QByteArray &boundary, const DashLines *lines, int sourceOffset)
    : source(source), delimiter("--" + boundary),
      // A delimiter holding an LF could overlap a line start the plain search steps over.
      lines(delimiter.contains('\n') ? nullptr : lines), sourceOffset(sourceOffset)
{
}

// The first delimiter at or after @p from that starts a line; -1 when there is none. Every
// search resumes behind the previous match, so a whole split reads the source once.
int MultipartSplitter::findDelimiter(int from) const
{
    if (lines)
        return findDelimiterAmongLines(from);
    int pos = indexOfBytes(source, delimiter, from);
    while (pos >= 1 && source.at(pos - 1) != '\n')
        pos = indexOfBytes(source, delimiter, pos + delimiter.size());
    return pos;
}

// As findDelimiter(), looking only at the start of the source and at the known lines.
int MultipartSplitter::findDelimiterAmongLines(int from) const
{
    const int length = delimiter.size();
    if (from == 0 && source.startsWith(delimiter))
        return 0;
    const QVector<int> &starts = lines->starts();
    const char *const base = source.constData();
    auto it = std::lower_bound(starts.cbegin(), starts.cend(), sourceOffset + qMax(from, 1));
    for (; it != starts.cend(); ++it) {
        const int pos = *it - sourceOffset;
        if (pos > source.size() - length)
            return -1;
        if (std::memcmp(base + pos, delimiter.constData(), size_t(length)) == 0)
            return pos;
    }
    return -1;
}

// Whether "--" stands at @p pos, which closes a delimiter; looked at without a copy.
bool MultipartSplitter::dashesAt(int pos) const
{
    return pos >= 0 && pos <= source.size() - 2 && source.at(pos) == '-'
        && source.at(pos + 1) == '-';
}

bool MultipartSplitter::parse()
{
    ranges.clear();
    const int length = delimiter.size();
    int pos = findDelimiter(0);
    if (pos < 0 || dashesAt(pos + length))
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
        if (dashesAt(cur)) {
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
