// SPDX-License-Identifier: LGPL-2.1-or-later
// Splits a multipart body at its boundary lines (not installed).
#ifndef ENVOLO_PARSERS_MULTIPARTSPLITTER_H
#define ENVOLO_PARSERS_MULTIPARTSPLITTER_H

#include <envolo/envolo_export.h>

#include <QByteArray>
#include <QVector>

namespace Envolo {
namespace Parser {

/// Cuts a multipart body (LF line ends) into preamble, parts and epilogue. A delimiter line is
/// "--" and the boundary at the start of a line; what follows on its line is skipped, and "--"
/// right after the boundary makes it the closing one. Made for one split and discarded.
/// Exported only for the unit tests.
class ENVOLO_EXPORT MultipartSplitter
{
public:
    /// @p boundary is the boundary parameter, without the leading "--".
    MultipartSplitter(const QByteArray &source, const QByteArray &boundary);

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

    QByteArray source;
    QByteArray delimiter;
    QByteArray preambleBytes;
    QByteArray epilogueBytes;
    QVector<PartRange> ranges;
};

} // namespace Parser
} // namespace Envolo

#endif
