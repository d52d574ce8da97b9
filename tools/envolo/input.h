// SPDX-License-Identifier: LGPL-2.1-or-later
// Reading messages: one file or standard input, and the mailboxes and directories of scan.
#ifndef ENVOLO_TOOL_INPUT_H
#define ENVOLO_TOOL_INPUT_H

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace EnvoloTool {

/// The bytes of @p path ("-" is standard input); false with @p error set when it cannot be read.
bool readFileOrStdin(const QString &path, QByteArray *data, QString *error);

/// @p data with CR LF line ends turned into LF, as the library expects.
QByteArray toLf(const QByteArray &data);

/// Whether @p data starts like an mbox file: a "From " line (after a byte-order mark).
bool looksLikeMbox(const QByteArray &data);
/// Whether @p data starts like a message: a "From " line or a header field, after a
/// byte-order mark and blank lines.
bool looksLikeMessage(const QByteArray &data);

/// Why @p data does not look like a message: "empty input", "binary data" or "no header line
/// at the start"; empty when it does look like one.
QString notMessageReason(const QByteArray &data);

/// The messages of an mbox file in mboxrd form (LF line ends): split at every line that starts
/// with "From ", the From_ line and the empty line before the next one dropped, and one ">"
/// taken off every line of the form ">From ", ">>From ", ….
QVector<QByteArray> splitMbox(const QByteArray &data);

/// One message found by forEachMessage(): where it came from ("box.mbox#3" for the third
/// message of an mbox file) and its bytes as stored (for an mbox, without the From_ line and
/// the quoting). Turning them into LF is left to whoever reads them, on whatever thread.
struct FoundMessage
{
    QString where;
    QByteArray raw;
    QString path; ///< the file, or "-" for standard input
    qint64 offset = -1; ///< where its From_ line starts in an mbox file; -1 for a message file
    /// A file found in a directory, not read yet: visitFoundFile() reads it, on whatever thread.
    bool unread = false;
    /// Instead of a message: why a file or a mailbox could not be read (all of it).
    QString error;
};

/// What forEachMessage() met besides messages.
struct WalkReport
{
    int skippedFiles = 0; ///< files in directories that did not look like messages
    QStringList errors; ///< unreadable files and directories
    /// Files named as such that do not look like messages (read all the same), each with the
    /// reason notMessageReason() gives.
    QVector<QPair<QString, QString>> notMessages;
};

/// Reads @p found, an unread file found in a directory, and calls @p visit for each of its
/// messages (none when it does not look like a message or an mbox file: @p report counts it).
/// Safe on any thread, for different files at once.
void visitFoundFile(const FoundMessage &found,
    const std::function<void(const FoundMessage &)> &visit, WalkReport *report);

/// The files scan reads for @p paths, in order: a file as given, the cur/ and new/ folders of a
/// maildir, every file below any other directory (sorted, hidden names and maildir tmp/
/// folders skipped). False with @p error set when a path does not exist.
bool collectFiles(
    const QStringList &paths, QStringList *files, QStringList *fromDirectories, QString *error);

/// Calls @p visit for every message of @p files, in order: an mbox file gives each of its
/// messages, any other file one message. Files listed in @p fromDirectories are read only when
/// they look like a message or an mbox file; each is handed over unread, to be read by
/// visitFoundFile(), when @p deferReading says so at its turn. Files that cannot be read are
/// handed over with their error, in their place.
void forEachMessage(const QStringList &files, const QStringList &fromDirectories,
    const std::function<void(const FoundMessage &)> &visit, WalkReport *report,
    const std::function<bool()> &deferReading);

} // namespace EnvoloTool

#endif
