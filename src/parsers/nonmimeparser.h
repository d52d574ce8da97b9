// SPDX-License-Identifier: LGPL-2.1-or-later
// Recognisers of uuencoded and yEnc files inside plain-text bodies (not installed).
#ifndef ENVOLO_PARSERS_NONMIMEPARSER_H
#define ENVOLO_PARSERS_NONMIMEPARSER_H

#include <envolo/envolo_export.h>

#include <QByteArray>
#include <QVector>

namespace Envolo {
namespace Parser {

/// Scans a text body (LF line ends) for embedded files. After parse() the body without the
/// file blocks is in text(), and the three file lists have one entry per file, in order.
/// Made for one scan and discarded. Exported only for the unit tests.
class ENVOLO_EXPORT NonMimeParser
{
public:
    explicit NonMimeParser(const QByteArray &source);
    virtual ~NonMimeParser();

    /// Scans the source; true when at least one file (or a piece of a split file) was found.
    virtual bool parse() = 0;

    /// The source without the recognised file blocks.
    QByteArray text() const;
    /// Per file, the bytes the recogniser hands over (see each recogniser).
    virtual QVector<QByteArray> fileContents() const = 0;
    /// Per file, its name as written in the data; empty when the data names none.
    QVector<QByteArray> fileNames() const;
    /// Per file, the media type guessed from its name.
    QVector<QByteArray> fileTypes() const;
    /// Which piece of a split file the source holds; -1 when unknown.
    int partNumber() const;
    /// How many pieces the split file has; -1 when unknown.
    int partTotal() const;
    /// Whether the source holds one piece of a file split over several messages.
    bool isPartial() const;

    /// The media type for a file name, by its extension; "application/octet-stream" for an
    /// unknown extension or a name without one.
    static QByteArray mimeTypeForFileName(const QByteArray &fileName);

protected:
    // Where some bytes stand in the source: only copied when asked for.
    struct Range
    {
        int from;
        int length;
    };

    /// Records the name of one file and the text between the end of the previous block and
    /// @p blockPos; the recogniser keeps the file's bytes.
    void recordFile(int cur, int blockPos, const QByteArray &name);
    /// Records the text from @p cur to the end of the source, behind the last block.
    void recordTail(int cur);

    const QByteArray source;
    // The text around the blocks, copied out only by text(): a body without files is not
    // copied for nothing.
    QVector<Range> textRanges;
    QVector<QByteArray> names;
    QVector<QByteArray> types;
    int number = -1;
    int total = -1;
};

/// Files written by uuencode: a "begin NNN name" line, lines of data, an "end" line; or, for a
/// piece of a split file, a run of data lines whose place the subject ("2/5") tells.
class ENVOLO_EXPORT UUEncoded : public NonMimeParser
{
public:
    /// @p subject is the raw Subject value; null when the head has none.
    UUEncoded(const QByteArray &source, const QByteArray &subject);
    ~UUEncoded() override;

    bool parse() override;

    /// Per file, the data lines of its block (through the LF before "end").
    QVector<QByteArray> fileContents() const override;
    /// Per file, its whole block as written: begin line, data lines and end line, as far as
    /// the block has them. Each decodes to that file's bytes alone.
    QVector<QByteArray> fileBlocks() const;
    /// The block of file @p index without a copy: it points into the source, so it must not
    /// outlive this parser.
    QByteArray fileBlockView(int index) const;
    /// After parse(), whether "begin " stands anywhere in the source: without one there is no
    /// "=ybegin " either, and the yEnc recogniser need not look.
    bool sourceHoldsBegin() const;

private:
    QVector<QByteArray> copies(const QVector<Range> &ranges) const;

    const QByteArray subject;
    QVector<Range> contentRanges;
    QVector<Range> blockRanges;
    bool beginSeen = false;
};

/// Files written by yEnc: "=ybegin" (and for a piece "=ypart") lines, the escaped data, and an
/// "=yend" line whose size must match.
class ENVOLO_EXPORT YENCEncoded : public NonMimeParser
{
public:
    explicit YENCEncoded(const QByteArray &source);
    ~YENCEncoded() override;

    bool parse() override;

    /// Per file, its decoded bytes.
    QVector<QByteArray> fileContents() const override;

private:
    QVector<QByteArray> contents;
};

/// Reads the decimal field @p name ("size", "line", ...) of the yEnc control line @p line into
/// @p value. False when the field is absent, not ended by a blank or line end, does not start
/// with a digit, or does not fit in an int; @p value is then left alone.
ENVOLO_EXPORT bool yencParameter(const QByteArray &line, const QByteArray &name, int &value);

} // namespace Parser
} // namespace Envolo

#endif
