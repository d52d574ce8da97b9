// SPDX-License-Identifier: LGPL-2.1-or-later
// Splits a multipart body at its boundary lines (not installed).
#ifndef ENVOLO_PARSERS_MULTIPARTSPLITTER_H
#define ENVOLO_PARSERS_MULTIPARTSPLITTER_H

#include <envolo/envolo_export.h>

#include <QByteArray>
#include <QVector>

namespace Envolo {
namespace Parser {

/// Where the lines that begin with "--" start in a range of an array, found in one pass. Every
/// delimiter line of a multipart entity is one of them, so the entities nested inside the range
/// are split by looking at these lines rather than by searching their bytes again at each
/// level. The array is held, so that a range of another array is never taken for one of it.
class ENVOLO_EXPORT DashLines
{
public:
    /// The lines of the @p length bytes of @p source from @p offset on: those that start
    /// behind an LF inside the range.
    DashLines(const QByteArray &source, int offset, int length);

    /// Whether the @p length bytes of @p source from @p offset on lie inside the range.
    bool covers(const QByteArray &source, int offset, int length) const;
    /// The positions in the array where the lines start, in order.
    const QVector<int> &starts() const { return lineStarts; }

private:
    QByteArray source;
    int from;
    int to;
    QVector<int> lineStarts;
};

/// Cuts a multipart body (LF line ends) into preamble, parts and epilogue. A delimiter line is
/// "--" and the boundary at the start of a line; what follows on its line is skipped, and "--"
/// right after the boundary makes it the closing one. Made for one split and discarded.
/// Exported only for the unit tests.
class ENVOLO_EXPORT MultipartSplitter
{
public:
    /// @p boundary is the boundary parameter, without the leading "--". With @p lines, which
    /// must cover the source standing at @p sourceOffset of their array, delimiter lines are
    /// looked for among those lines only.
    MultipartSplitter(const QByteArray &source, const QByteArray &boundary,
        const DashLines *lines = nullptr, int sourceOffset = 0);

    /// Splits the source; false when no delimiter line is found, when the first one is the
    /// closing one, or when no part follows it.
    bool parse();

    /// The raw bytes of each part, without the LF that precedes the next delimiter line.
    QVector<QByteArray> parts() const;
    /// Where each of parts() stands in the source.
    struct PartRange
    {
        int start;
        int length;
    };
    QVector<PartRange> partRanges() const;
    /// The text before the first delimiter line, without the LF that ends it.
    QByteArray preamble() const;
    /// The text after the line of the closing delimiter.
    QByteArray epilogue() const;

private:
    int findDelimiter(int from) const;
    int findDelimiterAmongLines(int from) const;
    bool dashesAt(int pos) const;

    QByteArray source;
    QByteArray delimiter;
    const DashLines *lines;
    int sourceOffset;
    QByteArray preambleBytes;
    QByteArray epilogueBytes;
    QVector<PartRange> ranges;
};

} // namespace Parser
} // namespace Envolo

#endif
