// SPDX-License-Identifier: LGPL-2.1-or-later
#include "mboxreader.h"

#include <QFile>

#include <climits>
#include <cstring>

namespace {

const char fromPrefix[] = "From ";
constexpr qint64 fromLength = 5;
// QByteArray holds at most INT_MAX bytes; keep some room for what the caller appends.
constexpr qint64 largestMessage = INT_MAX - 4096;

bool startsWithFrom(const char *line, const char *const send)
{
    return send - line >= fromLength && std::memcmp(line, fromPrefix, fromLength) == 0;
}

// The end of the line starting at @p line: behind its LF, or @p send for a last line without.
const char *lineEnd(const char *line, const char *const send)
{
    const void *lf = std::memchr(line, '\n', size_t(send - line));
    return lf ? static_cast<const char *>(lf) + 1 : send;
}

// The head ends at an empty line (LF or CR LF); a message that starts with one has no head.
bool hasEmptyLine(const char *begin, const char *const end)
{
    const auto isEmptyLine = [end](const char *p) {
        return p < end && (*p == '\n' || (end - p >= 2 && p[0] == '\r' && p[1] == '\n'));
    };
    for (const char *line = begin; line < end; line = lineEnd(line, end)) {
        if (isEmptyLine(line))
            return true;
    }
    return false;
}

// The line [line, lineEnd) without its LF or CR LF; a From_ line of 2 GB is cut short.
QByteArray withoutLineEnd(const char *line, const char *lineEnd)
{
    if (lineEnd > line && lineEnd[-1] == '\n')
        --lineEnd;
    if (lineEnd > line && lineEnd[-1] == '\r')
        --lineEnd;
    return QByteArray(line, int(qMin<qint64>(lineEnd - line, largestMessage)));
}

// The end of the message [text, stored) without the empty line that the mailbox puts before
// the next From_ line.
const char *withoutSeparator(const char *text, const char *stored)
{
    if (stored - text >= 4 && std::memcmp(stored - 4, "\r\n\r\n", 4) == 0)
        return stored - 2;
    if (stored - text >= 2 && stored[-1] == '\n' && stored[-2] == '\n')
        return stored - 1;
    return stored;
}

} // namespace

namespace Envolo {

class MboxReaderPrivate
{
public:
    explicit MboxReaderPrivate(MboxReader::Format format) : format(format) { }

    bool start(const char *begin, const char *end);
    void reset();
    void fail(MboxReader::Error error, const QString &text);
    bool isQuotedFrom(const char *line, const char *const send) const;
    const char *messageEnd(const char *from, int *quotedLines) const;
    QByteArray unquoted(const char *begin, const char *end, int quotedLines) const;

    const MboxReader::Format format;
    QFile file;
    uchar *mapped = nullptr;
    QByteArray data; // the bytes of setData(), kept alive
    const char *begin = nullptr;
    const char *end = nullptr;
    const char *next = nullptr; // the next From_ line
    QByteArray message;
    QByteArray fromLine;
    qint64 offset = -1;
    qint64 storedSize = 0;
    MboxReader::Error error = MboxReader::NoError;
    QString errorString;
};

void MboxReaderPrivate::reset()
{
    // Closing the file would leave the mapping in place.
    if (mapped)
        file.unmap(mapped);
    mapped = nullptr;
    file.close();
    data.clear();
    begin = end = next = nullptr;
    message.clear();
    fromLine.clear();
    offset = -1;
    storedSize = 0;
    error = MboxReader::NoError;
    errorString.clear();
}

void MboxReaderPrivate::fail(MboxReader::Error newError, const QString &text)
{
    if (error != MboxReader::NoError)
        return;
    error = newError;
    errorString = text;
}

bool MboxReaderPrivate::start(const char *first, const char *last)
{
    begin = first;
    end = last;
    next = begin;
    // A byte-order mark before the first From_ line is written by some exporters.
    if (end - next >= 3 && std::memcmp(next, "\xEF\xBB\xBF", 3) == 0)
        next += 3;
    if (next == end)
        return true;
    if (!startsWithFrom(next, end)) {
        fail(MboxReader::NotAnMbox, QStringLiteral("does not start with a \"From \" line"));
        next = end;
        return false;
    }
    return true;
}

bool MboxReaderPrivate::isQuotedFrom(const char *line, const char *const send) const
{
    if (format == MboxReader::Mboxo)
        return line < send && *line == '>' && startsWithFrom(line + 1, send);
    const char *p = line;
    while (p < send && *p == '>')
        ++p;
    return p > line && startsWithFrom(p, send);
}

// The start of the next From_ line after the one at @p from (or the end), counting the quoted
// lines in between.
const char *MboxReaderPrivate::messageEnd(const char *from, int *quotedLines) const
{
    const char *line = lineEnd(from, end);
    while (line < end && !startsWithFrom(line, end)) {
        if (*line == '>' && isQuotedFrom(line, end))
            ++*quotedLines;
        line = lineEnd(line, end);
    }
    return line;
}

// The bytes [first, last) with one ">" taken off each quoted From line.
QByteArray MboxReaderPrivate::unquoted(const char *first, const char *last, int quotedLines) const
{
    if (quotedLines == 0)
        return QByteArray(first, int(last - first));
    QByteArray out;
    out.reserve(int(last - first) - quotedLines);
    const char *run = first;
    for (const char *line = first; line < last; line = lineEnd(line, last)) {
        if (*line == '>' && isQuotedFrom(line, last)) {
            out.append(run, int(line - run));
            run = line + 1;
        }
    }
    out.append(run, int(last - run));
    return out;
}

MboxReader::MboxReader(Format format) : d_ptr(new MboxReaderPrivate(format)) { }

MboxReader::~MboxReader() = default;

bool MboxReader::open(const QString &fileName)
{
    Q_D(MboxReader);
    d->reset();
    d->file.setFileName(fileName);
    if (!d->file.open(QIODevice::ReadOnly)) {
        d->fail(OpenError, d->file.errorString());
        return false;
    }
    // A pipe or a device has no size to map and would read as an empty mailbox.
    if (d->file.isSequential()) {
        d->fail(OpenError, QStringLiteral("is not a regular file; read it and use setData()"));
        d->file.close();
        return false;
    }
    const qint64 size = d->file.size();
    if (size == 0)
        return d->start(nullptr, nullptr);
    d->mapped = d->file.map(0, size);
    if (!d->mapped) {
        d->fail(OpenError, QStringLiteral("cannot be mapped: ") + d->file.errorString());
        d->file.close();
        return false;
    }
    const char *const first = reinterpret_cast<const char *>(d->mapped);
    return d->start(first, first + size);
}

bool MboxReader::setData(const QByteArray &data)
{
    Q_D(MboxReader);
    d->reset();
    d->data = data;
    return d->start(d->data.constData(), d->data.constData() + d->data.size());
}

void MboxReader::close()
{
    Q_D(MboxReader);
    d->reset();
}

bool MboxReader::readNext()
{
    Q_D(MboxReader);
    while (d->next && d->next < d->end) {
        const char *const from = d->next;
        const char *const text = lineEnd(from, d->end);
        int quotedLines = 0;
        const char *const stored = d->messageEnd(from, &quotedLines);
        d->next = stored;
        d->offset = qint64(from - d->begin);
        d->storedSize = qint64(stored - from);
        if (stored - text > largestMessage) {
            d->fail(MessageTooLarge,
                QStringLiteral("the message at byte %1 is larger than 2 GB; skipped")
                    .arg(d->offset));
            continue;
        }
        d->fromLine = withoutLineEnd(from, text);
        d->message = d->unquoted(text, withoutSeparator(text, stored), quotedLines);
        if (stored == d->end && !hasEmptyLine(text, stored))
            d->fail(TruncatedMessage,
                QStringLiteral("the last message, at byte %1, ends inside its head")
                    .arg(d->offset));
        return true;
    }
    return false;
}

QByteArray MboxReader::message() const
{
    Q_D(const MboxReader);
    return d->message;
}

QByteArray MboxReader::fromLine() const
{
    Q_D(const MboxReader);
    return d->fromLine;
}

qint64 MboxReader::offset() const
{
    Q_D(const MboxReader);
    return d->offset;
}

qint64 MboxReader::storedSize() const
{
    Q_D(const MboxReader);
    return d->storedSize;
}

MboxReader::Error MboxReader::error() const
{
    Q_D(const MboxReader);
    return d->error;
}

QString MboxReader::errorString() const
{
    Q_D(const MboxReader);
    return d->errorString;
}

} // namespace Envolo
