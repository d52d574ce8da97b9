// SPDX-License-Identifier: LGPL-2.1-or-later
#include "input.h"

#include <envolo/mboxreader.h>
#include <envolo/util.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cstdio>

namespace {

// Turns the paths given on the command line into single messages. collectFiles expands the paths
// into a list of files and notes which of them came from walking a directory; forEachMessage takes
// both lists, reads each file with readFileOrStdin, and either cuts it up with splitMbox or passes
// it on whole. The looksLike functions make that choice from the first bytes alone. Nothing is
// kept between calls: results go into the lists and the report that the caller owns, and are
// appended to what is already there.
const char byteOrderMark[] = "\xEF\xBB\xBF";

// Gives an offset and leaves the data as it is, so callers start reading at 0 or 3.
int skipByteOrderMark(const QByteArray &data)
{
    return data.startsWith(byteOrderMark) ? 3 : 0;
}

// A header field line: a name of letters, digits and "-", "_", "." and then a colon, with
// blanks allowed before it (an obsolete but common form). Field names may hold any printable
// character, but real ones don't, and this keeps JSON or XML files out of a scan.
bool isFieldLine(const QByteArray &data, int from)
{
    int i = from;
    const auto isNameChar = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '-' || c == '_' || c == '.';
    };
    while (i < data.size() && isNameChar(data.at(i)))
        ++i;
    // An empty name is no field: a line like ": x", or JSON starting with "{", stops here.
    if (i == from)
        return false;
    while (i < data.size() && (data.at(i) == ' ' || data.at(i) == '\t'))
        ++i;
    // The bounds check comes first because the data may end right after the name.
    return i < data.size() && data.at(i) == ':';
}

bool isMaildir(const QDir &dir)
{
    return dir.exists(QStringLiteral("cur")) && dir.exists(QStringLiteral("new"));
}

void addSortedFiles(const QString &dir, QStringList *files)
{
    QStringList found;
    QDirIterator it(dir, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        // Both absolute: Qt hands back a path below a relative "../" folder unchanged.
        const QString relative = QDir(dir).relativeFilePath(info.absoluteFilePath());
        if (relative.startsWith(QLatin1Char('.')) || relative.contains(QLatin1String("/.")))
            continue;
        // Messages in a maildir's tmp/ are still being written.
        const QDir parent = info.dir();
        if (parent.dirName() == QLatin1String("tmp")) {
            QDir up = parent;
            if (up.cdUp() && isMaildir(up))
                continue;
        }
        found << path;
    }
    found.sort();
    *files += found;
}

// The first bytes of @p path, enough to tell an mbox or a message from other files; @p whole
// says whether that was all of it.
bool readStart(const QString &path, QByteArray *data, bool *whole, QString *error)
{
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) {
        *whole = true;
        return EnvoloTool::readFileOrStdin(path, data, error); // for its error text
    }
    // A pipe (a path like /dev/stdin or <(...)) cannot be read twice: read it whole now.
    *data = file.isSequential() ? file.readAll() : file.read(64 * 1024);
    *whole = file.isSequential() || file.atEnd();
    return true;
}

// Calls @p visit for each message of the mbox file @p path (or of @p data for standard input),
// and with the error that stopped the reading, if any.
void visitMbox(const QString &path, const QString &where, const QByteArray &data,
    const std::function<void(const EnvoloTool::FoundMessage &)> &visit)
{
    const auto failed = [&](const Envolo::MboxReader &reader) {
        visit(EnvoloTool::FoundMessage { where, QByteArray(), path, -1, false,
            where + QStringLiteral(": ") + reader.errorString() });
    };
    Envolo::MboxReader reader;
    if (!(data.isNull() ? reader.open(path) : reader.setData(data))) {
        failed(reader);
        return;
    }
    for (int i = 1; reader.readNext(); ++i) {
        const QString label = where + QLatin1Char('#') + QString::number(i);
        visit(EnvoloTool::FoundMessage {
            label, reader.message(), path, reader.offset(), false, QString() });
    }
    if (reader.error() != Envolo::MboxReader::NoError)
        failed(reader);
}

// Reads the file @p path ("-": standard input) and calls @p visit for its messages, or with
// the error that kept it from being read. A @p guarded file is read only when it looks like a
// message or an mbox file.
void visitFile(const QString &path, bool guarded,
    const std::function<void(const EnvoloTool::FoundMessage &)> &visit,
    EnvoloTool::WalkReport *report)
{
    const auto failed = [&](const QString &error) {
        visit(EnvoloTool::FoundMessage { path, QByteArray(), path, -1, false, error });
    };
    QByteArray data;
    QString error;
    // An mbox file is mapped and read message by message, never loaded whole, unless its
    // first read already took all of it.
    const bool fromStdin = path == QLatin1String("-");
    bool whole = fromStdin;
    if (!(fromStdin ? EnvoloTool::readFileOrStdin(path, &data, &error)
                    : readStart(path, &data, &whole, &error))) {
        failed(error);
        return;
    }
    const QString where = fromStdin ? QStringLiteral("standard input") : path;
    if (EnvoloTool::looksLikeMbox(data)) {
        visitMbox(path, where, whole ? data : QByteArray(), visit);
        return;
    }
    if (guarded && !EnvoloTool::looksLikeMessage(data)) {
        ++report->skippedFiles;
        return;
    }
    if (!whole && !EnvoloTool::readFileOrStdin(path, &data, &error)) {
        failed(error);
        return;
    }
    if (!guarded) {
        const QString reason = EnvoloTool::notMessageReason(data);
        if (!reason.isEmpty())
            report->notMessages << qMakePair(where, reason);
    }
    visit(EnvoloTool::FoundMessage { where, data, path, -1, false, QString() });
}

} // namespace

namespace EnvoloTool {

bool readFileOrStdin(const QString &path, QByteArray *data, QString *error)
{
    QFile file;
    if (path == QLatin1String("-")) {
        if (!file.open(stdin, QIODevice::ReadOnly)) {
            *error = QStringLiteral("standard input: ") + file.errorString();
            return false;
        }
    } else {
        if (QFileInfo(path).isDir()) {
            *error = path + QStringLiteral(": is a directory");
            return false;
        }
        file.setFileName(path);
        if (!file.open(QIODevice::ReadOnly)) {
            *error = path + QStringLiteral(": ") + file.errorString();
            return false;
        }
    }
    *data = file.readAll();
    // readAll() cannot report a failure itself: after an error it returns the bytes read so far,
    // which may be none. Without this check a broken read would pass for a short or empty file.
    if (file.error() != QFileDevice::NoError) {
        *error = (path == QLatin1String("-") ? QStringLiteral("standard input") : path)
            + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}

QByteArray toLf(const QByteArray &data)
{
    return Envolo::CRLFtoLF(data);
}

// Unlike looksLikeMessage(), this allows no blank lines before "From ".
bool looksLikeMbox(const QByteArray &data)
{
    const int start = skipByteOrderMark(data);
    return data.size() - start >= 5 && qstrncmp(data.constData() + start, "From ", 5) == 0;
}

bool looksLikeMessage(const QByteArray &data)
{
    int i = skipByteOrderMark(data);
    // Blank lines before the head occur in the wild.
    while (i < data.size()) {
        int j = i;
        // A carriage return counts as blank because this runs on the raw data, before toLf(). With
        // "\r\n \nTo: a" the index i moves from 0 to 2 to 4, where the field begins.
        while (j < data.size() && (data.at(j) == ' ' || data.at(j) == '\t' || data.at(j) == '\r'))
            ++j;
        // The line has text or the data ended. i stays at the start of the line, so an indented
        // first line is not taken for a field.
        if (j >= data.size() || data.at(j) != '\n')
            break;
        i = j + 1;
    }
    if (data.size() - i >= 5 && qstrncmp(data.constData() + i, "From ", 5) == 0)
        return true;
    return isFieldLine(data, i);
}

QString notMessageReason(const QByteArray &data)
{
    if (data.trimmed().isEmpty())
        return QStringLiteral("empty input");
    // Mail is text: a NUL byte or many control bytes near the start mean a binary file.
    const int probe = qMin(data.size(), 8192);
    int controls = 0;
    for (int i = 0; i < probe; ++i) {
        const auto c = static_cast<unsigned char>(data.at(i));
        if (c == 0)
            return QStringLiteral("binary data");
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f')
            ++controls;
    }
    if (controls * 10 > probe)
        return QStringLiteral("binary data");
    if (!looksLikeMessage(data))
        return QStringLiteral("no header line at the start");
    return QString();
}

QVector<QByteArray> splitMbox(const QByteArray &data)
{
    QVector<QByteArray> messages;
    Envolo::MboxReader reader;
    reader.setData(data);
    while (reader.readNext())
        messages << reader.message();
    return messages;
}

// Stops at the first missing path; what earlier paths added stays in the lists.
bool collectFiles(
    const QStringList &paths, QStringList *files, QStringList *fromDirectories, QString *error)
{
    for (const QString &path : paths) {
        if (path == QLatin1String("-")) {
            *files << path;
            continue;
        }
        const QFileInfo info(path);
        if (!info.exists()) {
            *error = path + QStringLiteral(": No such file or directory");
            return false;
        }
        if (!info.isDir()) {
            *files << path;
            continue;
        }
        QStringList found;
        const QDir dir(path);
        // For a maildir only these two folders are walked, so other folders beside them are not
        // read.
        if (isMaildir(dir)) {
            addSortedFiles(dir.filePath(QStringLiteral("cur")), &found);
            addSortedFiles(dir.filePath(QStringLiteral("new")), &found);
        } else {
            addSortedFiles(path, &found);
        }
        *files += found;
        *fromDirectories += found;
    }
    return true;
}

void visitFoundFile(const FoundMessage &found,
    const std::function<void(const FoundMessage &)> &visit, WalkReport *report)
{
    visitFile(found.path, true, visit, report);
}

void forEachMessage(const QStringList &files, const QStringList &fromDirectories,
    const std::function<void(const FoundMessage &)> &visit, WalkReport *report,
    const std::function<bool()> &deferReading)
{
    const QSet<QString> guarded(fromDirectories.constBegin(), fromDirectories.constEnd());
    for (const QString &path : files) {
        const bool fromDirectory = guarded.contains(path);
        if (fromDirectory && deferReading())
            visit(FoundMessage { path, QByteArray(), path, -1, true, QString() });
        else
            visitFile(path, fromDirectory, visit, report);
    }
}

} // namespace EnvoloTool
