// SPDX-License-Identifier: LGPL-2.1-or-later
#include "commands.h"

#include "checks.h"
#include "input.h"
#include "nodeinfo.h"
#include "safename.h"
#include "scanworkers.h"

#include <envolo/content.h>
#include <envolo/contentindex.h>
#include <envolo/filenames.h>
#include <envolo/headers.h>
#include <envolo/message.h>
#include <envolo/newsarticle.h>
#include <envolo/util.h>

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>

#include <unistd.h>

using Envolo::attachmentFileName;
using Envolo::Content;
using Envolo::Message;
using Envolo::safeFileName;

namespace {

// Exit statuses of the subcommands. UsageError is also what fail() gives by default, so an
// unreadable FILE or a bad index ends in 2. Failed is for a broken check, for a body that runText
// can't find, and for files that scan couldn't read.
enum Status { Done = 0, Failed = 1, UsageError = 2 };

// Leaves the bytes in the stdio buffer. runScan uses it for its JSON lines, where a flush per
// message would cost a system call each time; whoever calls it must flush before writing related
// text to stderr.
void writeStdoutUnflushed(const QByteArray &bytes)
{
    // Written by length, not as a C string, because the decoded bytes of an attachment may hold
    // NUL bytes.
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

void writeStdout(const QByteArray &bytes)
{
    writeStdoutUnflushed(bytes);
    std::fflush(stdout);
}

// Converts to UTF-8 whatever the locale is, as the commands also do for the text they write to
// stdout.
void writeStderr(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

// One line on stderr naming the command and the problem; gives @p status back.
int fail(const QStringList &arguments, const QString &message, int status = UsageError)
{
    // The first argument is "envolo COMMAND", so a line reads like "envolo tree: missing
    // arguments; ...".
    writeStderr(arguments.constFirst() + QStringLiteral(": ") + message + QLatin1Char('\n'));
    return status;
}

// Parses a command's options. False when the command is over: help was shown (status 0) or
// the arguments are wrong (status 2, after the error line).
// The FILE argument that every subcommand reading one message takes last.
void addFileArgument(QCommandLineParser &parser)
{
    parser.addPositionalArgument(
        QStringLiteral("FILE"), QStringLiteral("The message, or - for standard input."));
}

// Sets up help, parses, and checks the number of positional arguments. A negative maxPositional
// means no upper limit, as scan uses for PATH... . The status is written only when the result is
// false, so callers return it at once in that case and otherwise go on with the value they set
// before.
bool parseArguments(QCommandLineParser &parser, const QStringList &arguments, const QString &usage,
    const QString &description, int minPositional, int maxPositional, int *status)
{
    parser.setApplicationDescription(description);
    const QCommandLineOption help = parser.addHelpOption();
    // With this mode "-json" means "--json"; Qt's default would take it as the short options j, s,
    // o and n run together.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // parse() only reports a problem, whereas process() would print its own text and exit the
    // program, bypassing the statuses used here. It skips the first entry of the list as the
    // program name.
    if (!parser.parse(arguments)) {
        *status = fail(arguments, parser.errorText());
        return false;
    }
    // Tested before the positional arguments are counted, so that "envolo tree --help" works
    // without a FILE. An unknown option has already ended the command above, even when --help
    // stands next to it.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        // The generated usage line names the program only; ours names the command too.
        QString text = parser.helpText();
        // Drops the first line of Qt's text. Without any line end, indexOf gives -1 and mid(0)
        // keeps the whole text.
        text = text.mid(text.indexOf(QLatin1Char('\n')) + 1);
        writeStdout((QStringLiteral("Usage: envolo ") + usage + QLatin1Char('\n') + text).toUtf8());
        *status = Done;
        return false;
    }
    const int count = parser.positionalArguments().size();
    if (count < minPositional) {
        *status = fail(arguments, QStringLiteral("missing arguments; usage: envolo ") + usage);
        return false;
    }
    // For example, text takes exactly one argument (1, 1), headers one or two (1, 2), and scan one
    // or more (1, -1).
    if (maxPositional >= 0 && count > maxPositional) {
        *status = fail(arguments, QStringLiteral("too many arguments; usage: envolo ") + usage);
        return false;
    }
    return true;
}

// The warning line on stderr for input @p name that does not look like a message; the command
// goes on with it, since the library reads anything.
void warnNotMessage(const QStringList &arguments, const QString &name, const QString &reason)
{
    // Both values go into one arg() call, which replaces %1 and %2 in a single pass. Two chained
    // calls would also replace a "%2" that happens to be part of a file name.
    writeStderr(arguments.constFirst()
        + QStringLiteral(": warning: %1 does not look like a message (%2)\n").arg(name, reason));
}

// That warning when @p data, read from @p path, does not look like a message.
void warnIfNotMessage(const QStringList &arguments, const QString &path, const QByteArray &data)
{
    // An empty reason means that the data passed the checks. This only warns and never changes the
    // exit status.
    const QString reason = EnvoloTool::notMessageReason(data);
    if (reason.isEmpty())
        return;
    warnNotMessage(
        arguments, path == QLatin1String("-") ? QStringLiteral("standard input") : path, reason);
}

// Reads FILE, converts it to LF and parses it into @p message; false after the error line.
bool loadMessage(
    const QStringList &arguments, const QString &path, Content *message, bool frozen, int *status)
{
    // On failure the status is set and the message stays untouched, so callers return the status
    // without looking at the message.
    QByteArray data;
    QString error;
    if (!EnvoloTool::readFileOrStdin(path, &data, &error)) {
        *status = fail(arguments, error);
        return false;
    }
    // The check sees the bytes as they were read, before the line ends are converted.
    warnIfNotMessage(arguments, path, data);
    message->setContent(EnvoloTool::toLf(data));
    // The mode has to be set before parse(), since it decides how the parse treats the source: a
    // frozen tree can give its bytes back as they were read.
    message->setFrozen(frozen);
    message->parse();
    return true;
}

// The node at INDEX, or null after the error line.
Content *partAt(const QStringList &arguments, Content *root, const QString &index, int *status)
{
    // Tells two mistakes apart: an index that can't be read as one, such as "1.x", and a
    // well-formed index to which no node belongs. Both end with status 2, and callers need only
    // test the returned pointer.
    bool valid = false;
    Content *node = EnvoloTool::nodeAt(root, index, &valid);
    if (!valid)
        *status = fail(arguments,
            QStringLiteral("bad index \"%1\" (expected a dotted index such as 1.2)").arg(index));
    else if (!node)
        *status = fail(arguments, QStringLiteral("no part at index %1").arg(index));
    return node;
}

// A node without a Content-Type counts as text, in line with the MIME default of text/plain.
// Asking with create=false keeps the question from adding a header to the node.
bool isText(Content *node)
{
    const auto *type = node->contentType(/*create=*/false);
    return !type || type->isText();
}

// Unlike isText(), this needs a Content-Type to be there, since a missing one never implies HTML.
bool isHtml(Content *node)
{
    const auto *type = node->contentType(/*create=*/false);
    return type && type->isHTMLText();
}

// Walks the tree depth first, in the order the parts are written, with its own stack instead of
// recursion, so deep nesting doesn't use up the call stack. The root itself is tested first; null
// means that no node is HTML.
Content *firstHtmlNode(Content *root)
{
    QVector<Content *> stack { root };
    while (!stack.isEmpty()) {
        Content *node = stack.takeLast();
        if (isHtml(node))
            return node;
        // Children are pushed last to first because takeLast() takes from the end. With children
        // A, B, C the stack becomes C, B, A, so A and everything below it is visited before B.
        const QVector<Content *> contents = node->contents();
        for (int i = contents.size() - 1; i >= 0; --i)
            stack << contents.at(i);
    }
    return nullptr;
}

// The decoded bytes of a leaf; the body as written for a node with parts or a carried
// message; the whole message for the root.
QByteArray partBytes(Content *node)
{
    // This test must come first: a message without parts has no children either, and would
    // otherwise give only its decoded body instead of the headers and body that index 0 stands
    // for.
    if (node->isTopLevel())
        return node->encodedContent(false);
    return node->contents().isEmpty() ? node->decodedContent() : node->encodedBody();
}

// The names of the parameters in the wire form of a parameter list, in order.
QStringList parameterNames(const QByteArray &wire)
{
    // Scans the text once, splitting at semicolons outside quoted strings. For `text/plain;
    // charset=utf-8; name="a;b.txt"` it gives charset and name, as the semicolon inside the quotes
    // doesn't split.
    QStringList names;
    bool quoted = false;
    int start = wire.indexOf(';');
    if (start < 0)
        return names;
    // Runs one step past the end, where a semicolon is made up, so the last parameter is finished
    // by the same branch as the others.
    for (int i = start + 1; i <= wire.size(); ++i) {
        const char c = i < wire.size() ? wire.at(i) : ';';
        if (quoted) {
            // A backslash in a quoted string escapes the next character, which is skipped so that
            // \" doesn't end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ';') {
            const QByteArray piece = wire.mid(start + 1, i - start - 1).trimmed();
            // A trailing "*" marks an encoded value (RFC 2231) and isn't part of the name:
            // "name*=utf-8''x" gives "name", the form in which headerValue() asks for the
            // parameter.
            QByteArray name = piece.left(piece.indexOf('='));
            if (name.endsWith('*'))
                name.chop(1);
            // Empty pieces, as in "a=1;;b=2" or after a final semicolon, give no name.
            if (!name.isEmpty())
                names << QString::fromLatin1(name);
            start = i;
        }
    }
    return names;
}

// A header value for reading: parameter values decoded (the wire form encodes non-ASCII ones),
// every other header as its Unicode form.
QString headerValue(const Envolo::Headers::Base *header)
{
    // The cast picks out headers with a parameter list, such as Content-Type; for other kinds it
    // gives null.
    const auto *parametrized
        = dynamic_cast<const Envolo::Headers::Generics::Parametrized *>(header);
    if (!parametrized)
        return header->asUnicodeString();
    // The wire form supplies what stands before the first semicolon and the names and order of the
    // parameters; the values come from the parsed header, already decoded.
    const QByteArray wire = header->as7BitString(false);
    const int semicolon = wire.indexOf(';');
    QString value = QString::fromLatin1(semicolon < 0 ? wire : wire.left(semicolon));
    for (const QString &name : parameterNames(wire)) {
        QString parameter = parametrized->parameter(name);
        // Backslashes are doubled before quotes are escaped. In the other order, the backslashes
        // added for the quotes would be doubled too. The value a"b\c becomes a\"b\\c.
        parameter.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        parameter.replace(QLatin1Char('"'), QLatin1String("\\\""));
        value += QStringLiteral("; ") + name + QStringLiteral("=\"") + parameter + QLatin1Char('"');
    }
    return value;
}

// Counts in units of 1024 * 1024 bytes with one decimal, so 1572864 bytes give "1.5 MiB".
QString formatMegabytes(qint64 bytes)
{
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MiB");
}

// What scan counted over the messages it read.
struct ScanTotals
{
    qint64 messages = 0;
    qint64 parts = 0;
    qint64 attachments = 0;
    qint64 bytes = 0;
    // Counts messages, not failures: a message that fails both checks adds one here but two lines
    // to the list below.
    qint64 brokenMessages = 0;
    QStringList broken; // one line per failed check
};

// Adds one checked message to the totals.
void countScanned(const EnvoloTool::ScanItem &item, ScanTotals *totals)
{
    // Expects an item that was read and checked; runScan filters out unread files and errors
    // before it calls this.
    const EnvoloTool::CheckOutcome &outcome = item.outcome;
    ++totals->messages;
    totals->parts += outcome.parts;
    totals->attachments += outcome.attachments;
    totals->bytes += item.found.raw.size();
    if (!outcome.frozen.isEmpty())
        totals->broken << item.found.where + QStringLiteral(": frozen write-back ")
                + outcome.frozen;
    if (!outcome.tree.isEmpty())
        totals->broken << item.found.where + QStringLiteral(": parse, assemble, parse: ")
                + outcome.tree;
    if (!outcome.ok())
        ++totals->brokenMessages;
}

// The summary scan prints once every message is read.
QString scanSummary(const ScanTotals &totals, const EnvoloTool::WalkReport &report, double seconds)
{
    QString text;
    text += QStringLiteral("messages:    %1\n").arg(totals.messages);
    text += QStringLiteral("parts:       %1\n").arg(totals.parts);
    text += QStringLiteral("attachments: %1\n").arg(totals.attachments);
    text += QStringLiteral("bytes:       %1 (%2)\n")
                .arg(totals.bytes)
                .arg(formatMegabytes(totals.bytes));
    // The rate uses 1e6 bytes, unlike the MiB in the line above: 10485760 bytes in 2 s show as
    // "10.0 MiB" and "5.2 MB/s". The seconds must not be zero, which runScan ensures.
    text += QStringLiteral("time:        %1 s (%2 MB/s)\n")
                .arg(seconds, 0, 'f', 2)
                .arg(double(totals.bytes) / 1e6 / seconds, 0, 'f', 1);
    // The skipped and unreadable lines appear only when there is something to count, while the
    // broken line is printed even for 0.
    if (report.skippedFiles > 0)
        text += QStringLiteral("skipped:     %1 files that do not look like messages\n")
                    .arg(report.skippedFiles);
    text += QStringLiteral("broken:      %1 messages\n").arg(totals.brokenMessages);
    for (const QString &line : qAsConst(totals.broken))
        text += QStringLiteral("  ") + EnvoloTool::visible(line) + QLatin1Char('\n');
    if (!report.errors.isEmpty()) {
        text += QStringLiteral("unreadable:  %1\n").arg(report.errors.size());
        for (const QString &line : qAsConst(report.errors))
            text += QStringLiteral("  ") + line + QLatin1Char('\n');
    }
    return text;
}

} // namespace

namespace EnvoloTool {

int runTree(const QStringList &arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption json(
        QStringLiteral("json"), QStringLiteral("Write the tree as JSON."));
    const QCommandLineOption news(
        QStringLiteral("news"), QStringLiteral("Read FILE as a news article."));
    parser.addOptions({ json, news });
    addFileArgument(parser);
    int status = Done;
    if (!parseArguments(parser, arguments, QStringLiteral("tree [--json] [--news] FILE"),
            QStringLiteral("Shows the MIME tree of a message: index, type, charset, "
                           "transfer encoding, disposition, file name, decoded size."),
            1, 1, &status))
        return status;
    // Both kinds are held as a Message, so that loading and describing the tree are the same for
    // either; the type must be chosen before the parse.
    std::unique_ptr<Message> message(parser.isSet(news) ? new Envolo::NewsArticle : new Message);
    if (!loadMessage(
            arguments, parser.positionalArguments().constFirst(), message.get(), false, &status))
        return status;
    const QVector<NodeInfo> nodes = describeTree(message.get());
    if (parser.isSet(json))
        writeStdout(QJsonDocument(treeJson(nodes)).toJson(QJsonDocument::Indented));
    else
        writeStdout(treeText(nodes));
    return Done;
}

int runHeaders(const QStringList &arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption raw(QStringLiteral("raw"),
        QStringLiteral("Show the header lines as they stand in the file: folded, not decoded."));
    parser.addOption(raw);
    parser.addPositionalArgument(QStringLiteral("INDEX"),
        QStringLiteral("The part, as shown by tree (default: the message)."),
        QStringLiteral("[INDEX]"));
    addFileArgument(parser);
    int status = Done;
    if (!parseArguments(parser, arguments, QStringLiteral("headers [--raw] [INDEX] FILE"),
            QStringLiteral("Shows the headers of a message or of one of its parts, "
                           "names and values decoded."),
            1, 2, &status))
        return status;
    // FILE is last and INDEX, when given, first, so "headers 1.2 mail" has two entries. With a
    // single entry that one is FILE, and the message itself is shown.
    const QStringList positional = parser.positionalArguments();
    Message message;
    // Frozen, so every head keeps the lines it was read from.
    if (!loadMessage(arguments, positional.constLast(), &message, parser.isSet(raw), &status))
        return status;
    Content *node = positional.size() == 2
        ? partAt(arguments, &message, positional.constFirst(), &status)
        : &message;
    if (!node)
        return status;
    if (parser.isSet(raw)) {
        // The raw form takes the head as one block and skips the header objects, so neither
        // decoding nor the Content-Type test below applies to it.
        writeStdout(visibleBytes(node->head()));
        return Done;
    }
    // Parsing gives every node a Content-Type; show it only when the head has one.
    const bool headHasType = !Envolo::extractHeader(node->head(), "Content-Type").isNull();
    QString text;
    for (const Envolo::Headers::Base *header : node->headers()) {
        if (!headHasType && header->is("Content-Type"))
            continue;
        text += visible(QString::fromLatin1(header->type())) + QStringLiteral(": ")
            + visible(headerValue(header)) + QLatin1Char('\n');
    }
    writeStdout(text.toUtf8());
    return Done;
}

int runText(const QStringList &arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption html(
        QStringLiteral("html"), QStringLiteral("Show the HTML body instead of the plain one."));
    parser.addOption(html);
    addFileArgument(parser);
    int status = Done;
    if (!parseArguments(parser, arguments, QStringLiteral("text [--html] FILE"),
            QStringLiteral("Writes the main text body of a message, decoded, in UTF-8."), 1, 1,
            &status))
        return status;
    Message message;
    if (!loadMessage(
            arguments, parser.positionalArguments().constFirst(), &message, false, &status))
        return status;
    // Both branches try the library's choice of main body first and then fall back to a wider
    // search. A message without a suitable part ends with status 1, since the arguments and the
    // input were fine.
    Content *part = nullptr;
    if (parser.isSet(html)) {
        part = message.mainBodyPart("text/html");
        // Finds HTML that isn't the main body, for example in a part further down the tree.
        if (!part)
            part = firstHtmlNode(&message);
        if (!part)
            return fail(arguments, QStringLiteral("the message has no HTML part"), Failed);
    } else {
        part = message.mainBodyPart();
        // The first alternative may itself be a container.
        if (part && !isText(part))
            part = part->textContent();
        // Reached when there was no main body part, or when the container found above held no
        // text.
        if (!part)
            part = message.textContent();
        if (!part)
            return fail(arguments, QStringLiteral("the message has no text part"), Failed);
    }
    QString text = part->decodedText(false, false);
    // An empty body writes nothing at all rather than a blank line.
    if (!text.isEmpty())
        text += QLatin1Char('\n'); // decodedText takes off the body's last line end
    writeStdout(text.toUtf8());
    return Done;
}

int runExtract(const QStringList &arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption output({ QStringLiteral("o"), QStringLiteral("output") },
        QStringLiteral("Write to OUT instead of standard output."), QStringLiteral("OUT"));
    parser.addOption(output);
    parser.addPositionalArgument(QStringLiteral("INDEX"),
        QStringLiteral("The part, as shown by tree; 0 is the whole message."));
    addFileArgument(parser);
    int status = Done;
    if (!parseArguments(parser, arguments, QStringLiteral("extract INDEX FILE [-o OUT]"),
            QStringLiteral("Writes the decoded bytes of one part; for a part with "
                           "parts or a carried message, its body as written; for "
                           "index 0 the whole message (with LF line ends)."),
            2, 2, &status))
        return status;
    const QStringList positional = parser.positionalArguments();
    // Frozen, so a container gives back exactly the bytes it was read from.
    Message message;
    if (!loadMessage(arguments, positional.at(1), &message, true, &status))
        return status;
    Content *node = partAt(arguments, &message, positional.at(0), &status);
    if (!node)
        return status;
    const QByteArray data = partBytes(node);
    const QString out = parser.value(output);
    // A missing -o gives an empty value, so it ends up here together with "-o -".
    if (out.isEmpty() || out == QLatin1String("-")) {
        writeStdout(data);
        return Done;
    }
    QFile file(out);
    // An existing OUT is replaced, unlike the files of attachments --save. QFile buffers its
    // writes, so an error such as a full disk may show up only in flush(), which is why that is
    // tested as well as the byte count.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size()
        || !file.flush())
        return fail(arguments, out + QStringLiteral(": ") + file.errorString());
    return Done;
}

int runAttachments(const QStringList &arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption save(QStringLiteral("save"),
        QStringLiteral("Save the attachments into DIR."), QStringLiteral("DIR"));
    parser.addOption(save);
    addFileArgument(parser);
    int status = Done;
    if (!parseArguments(parser, arguments, QStringLiteral("attachments [--save DIR] FILE"),
            QStringLiteral("Lists the attachments of a message (index, type, size, "
                           "file name); with --save, writes them into DIR under "
                           "safe names, never overwriting a file."),
            1, 1, &status))
        return status;
    Message message;
    if (!loadMessage(
            arguments, parser.positionalArguments().constFirst(), &message, false, &status))
        return status;
    const QString dir = parser.value(save);
    if (parser.isSet(save)) {
        // mkpath() also creates missing parent directories and succeeds when DIR already exists.
        // This runs before the attachments are looked at, so DIR is made even when there are none.
        if (dir.isEmpty() || !QDir().mkpath(dir))
            return fail(arguments, QStringLiteral("cannot create the directory \"%1\"").arg(dir));
    }
    // The listing is gathered here and written only at the end. When a save fails, the command
    // returns without printing it, while files saved before that stay in DIR.
    QString text;
    for (Content *node : message.attachments()) {
        const QString index = message.indexForContent(node).toString();
        const auto *type = node->contentType(/*create=*/false);
        const QByteArray data = partBytes(node);
        const QString fileName = attachmentFileName(node);
        // One line per attachment with tabs between the columns, such as index 2, application/pdf,
        // 1234, report.pdf. Without a Content-Type the second column stays empty, so the later
        // ones keep their places. The size is that of the decoded data.
        text += index + QLatin1Char('\t')
            + (type ? QString::fromLatin1(type->mimeType()) : QString()) + QLatin1Char('\t')
            + QString::number(data.size()) + QLatin1Char('\t') + visible(fileName);
        if (parser.isSet(save)) {
            QString error;
            // An attachment without a usable name falls back to one built from its index, such as
            // "part-2". The path that comes back is the one really written, and an empty one means
            // failure.
            const QString path = saveNewFile(
                dir, safeFileName(fileName, QStringLiteral("part-") + index), data, &error);
            if (path.isEmpty())
                return fail(arguments, error);
            text += QStringLiteral("\t-> ") + visible(path);
        }
        text += QLatin1Char('\n');
    }
    writeStdout(text.toUtf8());
    return Done;
}

int runRoundtrip(const QStringList &arguments)
{
    QCommandLineParser parser;
    addFileArgument(parser);
    int status = Done;
    if (!parseArguments(parser, arguments, QStringLiteral("roundtrip FILE"),
            QStringLiteral("Checks that a frozen parse writes the message back "
                           "exactly, and that parse, assemble, parse keeps the tree. "
                           "Exit status 1 when a check fails."),
            1, 1, &status))
        return status;
    // Reads the input itself instead of calling loadMessage(), because checkMessage() does its own
    // parsing and wants the bytes with LF line ends.
    QByteArray data;
    QString error;
    if (!readFileOrStdin(parser.positionalArguments().constFirst(), &data, &error))
        return fail(arguments, error);
    warnIfNotMessage(arguments, parser.positionalArguments().constFirst(), data);
    const CheckOutcome outcome = checkMessage(toLf(data));
    // The note matters only when the write-back matched; it then reads "ok (note)" and leaves the
    // exit status at 0.
    QString frozen = outcome.frozen;
    if (frozen.isEmpty())
        frozen = outcome.note.isEmpty() ? QStringLiteral("ok")
                                        : QStringLiteral("ok (") + outcome.note + QLatin1Char(')');
    QString text = QStringLiteral("frozen write-back: ") + frozen + QLatin1Char('\n');
    text += QStringLiteral("parse, assemble, parse: ")
        + (outcome.tree.isEmpty() ? QStringLiteral("ok") : outcome.tree) + QLatin1Char('\n');
    writeStdout(text.toUtf8());
    return outcome.ok() ? Done : Failed;
}

int runScan(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("PATH"),
        QStringLiteral("An mbox file, a maildir, a directory of messages or a message file."),
        QStringLiteral("PATH..."));
    // hardware_concurrency() may return 0 when the number of cores isn't known, so the default is
    // raised to at least 1.
    const QCommandLineOption jobs(QStringList { QStringLiteral("j"), QStringLiteral("jobs") },
        QStringLiteral("Check N messages at once (default: one per core)."), QStringLiteral("N"),
        QString::number(std::max(1u, std::thread::hardware_concurrency())));
    const QCommandLineOption json(QStringLiteral("json"),
        QStringLiteral("Write one JSON object per message to stdout (JSON Lines); the summary "
                       "goes to stderr."));
    parser.addOption(jobs);
    parser.addOption(json);
    int status = Done;
    if (!parseArguments(parser, arguments, QStringLiteral("scan [-j N] [--json] PATH..."),
            QStringLiteral("Parses every message of mbox files (mboxrd), maildirs and "
                           "directories, runs the round-trip checks on each and "
                           "prints a summary. Files in directories that do not look "
                           "like messages are skipped. Exit status 1 when a message "
                           "broke a check."),
            1, -1, &status))
        return status;
    bool jobsOk = false;
    // Text that isn't a number leaves jobsOk false. The upper limit keeps a typing error from
    // starting a huge number of threads.
    const int threads = parser.value(jobs).toInt(&jobsOk);
    if (!jobsOk || threads < 1 || threads > 1024)
        return fail(arguments, QStringLiteral("-j wants a number of threads from 1 to 1024"));
    QStringList files;
    QStringList fromDirectories;
    QString error;
    // A PATH that doesn't exist ends the command here, before any message is checked. Files that
    // turn out to be unreadable later are only collected in the report.
    if (!collectFiles(parser.positionalArguments(), &files, &fromDirectories, &error))
        return fail(arguments, error);

    // The progress line rewrites itself with control sequences, which would clutter a log file, so
    // it is shown only when stderr is a terminal.
    const bool progress = isatty(fileno(stderr));
    const bool writeJson = parser.isSet(json);
    QElapsedTimer timer;
    timer.start();
    qint64 lastProgress = 0;
    ScanTotals totals;
    WalkReport report;
    // Takes in each result. The type is spelled out, not auto, because the lambda calls itself by
    // name. It changes totals, report and lastProgress without a lock, so its calls must not
    // overlap each other or the walk's own writes to the report.
    const std::function<void(const ScanItem &)> consume = [&](const ScanItem &item) {
        // The walk passed this file on without reading it, so the item stands for a whole file:
        // its messages are in contents, perhaps several for an mbox file or none for a skipped
        // one. Each goes through consume again, and the item itself isn't counted as a message.
        if (item.found.unread) {
            for (const ScanItem &content : item.contents)
                consume(content);
            report.skippedFiles += item.skippedFiles;
            return;
        }
        // Errors go to the report and add neither to the message count nor to the JSON output.
        if (!item.found.error.isEmpty()) {
            report.errors << item.found.error;
            return;
        }
        if (writeJson)
            writeStdoutUnflushed(item.json + '\n');
        countScanned(item, &totals);
        // Redraws at most once every 100 ms. "\r" goes back to the start of the line and "\x1b[K"
        // clears what a longer earlier text left behind.
        if (progress && timer.elapsed() - lastProgress >= 100) {
            lastProgress = timer.elapsed();
            writeStderr(QStringLiteral("\r%1 messages, %2, %3 broken\x1b[K")
                            .arg(totals.messages)
                            .arg(formatMegabytes(totals.bytes))
                            .arg(totals.brokenMessages));
        }
    };
    // Declared after consume and the variables it captures, so it is destroyed before them.
    ScanWorkers workers(threads, writeJson, consume);
    // Passes each found message to the workers. While hungry() is true, files that come from
    // directories are submitted unread, which moves the reading off this loop; files named on the
    // command line are read here in any case, so that their warnings land in the report.
    forEachMessage(
        files, fromDirectories, [&](const FoundMessage &found) { workers.submit(found); }, &report,
        [&] { return workers.hungry(); });
    // The totals and the report are complete only after this, so the warnings, the summary and the
    // exit status all come below it.
    workers.finish();
    if (progress)
        writeStderr(QStringLiteral("\r\x1b[K"));
    // These warnings wait until the progress line is gone, so the two don't mix on the terminal.
    // They concern files named on the command line; unsuitable files from directories are just
    // counted as skipped.
    for (const auto &notMessage : qAsConst(report.notMessages))
        warnNotMessage(arguments, notMessage.first, notMessage.second);
    // At least 1 ms, so that a very short run doesn't divide by zero when the rate is worked out.
    const double seconds = qMax<qint64>(timer.elapsed(), 1) / 1000.0;
    const QString summary = scanSummary(totals, report, seconds);
    if (writeJson) {
        // Pushes out the buffered JSON lines before the summary, which goes to stderr to keep
        // stdout pure JSON Lines.
        std::fflush(stdout);
        writeStderr(summary);
    } else {
        writeStdout(summary.toUtf8());
    }
    // An unreadable file fails the run just as a broken check does; skipped files and warnings
    // don't.
    return totals.broken.isEmpty() && report.errors.isEmpty() ? Done : Failed;
}

} // namespace EnvoloTool
