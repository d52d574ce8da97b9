// SPDX-License-Identifier: LGPL-2.1-or-later
// Reading the messages of an mbox file one after the other, without loading the file whole.
#ifndef ENVOLO_MBOXREADER_H
#define ENVOLO_MBOXREADER_H

#include <envolo/envolo_export.h>

#include <QByteArray>
#include <QString>

#include <memory>

namespace Envolo {

class MboxReaderPrivate;

/// Splits an mbox file into its messages: each starts at a line beginning with "From " (the
/// From_ line, which is not part of the message); the empty line before the next From_ line
/// belongs to the mailbox and is dropped too. Quoted ">From " lines are unquoted. LF and CRLF
/// files are read alike; a message keeps the line ends it has in the file.
///
/// A file is memory-mapped, so only the message being read is copied; files larger than 4 GB
/// are read as well, while a single message must stay below 2 GB. Bad input yields what can
/// be read, and error() says what went wrong. One reader is used by one thread at a time.
class ENVOLO_EXPORT MboxReader
{
public:
    /// How quoted "From " lines are read back.
    enum Format {
        Mboxrd, ///< one ">" is taken off every line of the form ">From ", ">>From ", …
        Mboxo, ///< only ">From " loses its ">"; ">>From " stays as it is
    };
    /// The first problem met, kept until the next open() or setData().
    enum Error {
        NoError,
        OpenError, ///< the file cannot be opened or mapped
        NotAnMbox, ///< the data does not start with a From_ line; nothing is read
        MessageTooLarge, ///< a message of 2 GB or more was skipped; the others are read
        TruncatedMessage, ///< the last message ends inside its head; it is read as it is
    };

    /// A reader with nothing open, unquoting as @p format says.
    explicit MboxReader(Format format = Mboxrd);
    /// Closes the file.
    ~MboxReader();
    MboxReader(const MboxReader &) = delete;
    MboxReader &operator=(const MboxReader &) = delete;

    /// Opens the mbox file @p fileName and goes before its first message. False with error()
    /// set when it cannot be opened, is no regular file (a pipe: read it and use setData()) or
    /// does not start like an mbox file (an empty file is an empty mailbox).
    bool open(const QString &fileName);
    /// Reads the mbox held in @p data (for standard input, say) instead of a file; false, as
    /// open(), when it does not start like an mbox.
    bool setData(const QByteArray &data);
    /// Drops the file or data; readNext() then gives false.
    void close();

    /// Goes to the next message. False at the end of the mailbox, or when nothing is open.
    bool readNext();
    /// The bytes of the current message, unquoted, without its From_ line; empty before the
    /// first readNext().
    QByteArray message() const;
    /// The From_ line of the current message without its line end ("From alice@example.org
    /// Tue Mar 17 09:14:02 2026").
    QByteArray fromLine() const;
    /// Where the current message's From_ line starts in the file, in bytes; -1 before the first
    /// readNext().
    qint64 offset() const;
    /// Bytes the current message takes in the file, From_ line and quotes included.
    qint64 storedSize() const;

    /// The first problem met since open() or setData(); NoError when there was none.
    Error error() const;
    /// error() in words, naming the offset where it was met; empty for NoError.
    QString errorString() const;

private:
    const std::unique_ptr<MboxReaderPrivate> d_ptr;
    Q_DECLARE_PRIVATE(MboxReader)
};

} // namespace Envolo

#endif
