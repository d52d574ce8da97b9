// SPDX-License-Identifier: LGPL-2.1-or-later
#include "compose.h"

#include "parsers/nonmimeparser.h"

#include <envolo/content.h>
#include <envolo/headers.h>
#include <envolo/message.h>
#include <envolo/util.h>

#include <QStringList>

namespace {

using namespace Envolo;

// Builds outgoing message trees in memory and fills the headers of a reply. The set functions
// rework a node the caller already has, and the create functions allocate a node and return it.
// Text and multipart nodes are first emptied by resetContent(), then given a media type, and
// bodies are stored unencoded with the transfer encoding only declared on the header. File names
// pass through lastPathComponent() and mimeTypeForFileName() on their way into an attachment. The
// reply functions read the original through getters that create nothing, so it gains no headers.
struct ExtensionType
{
    const char *extension; // upper case
    const char *type;
};

// Types beyond the ones the embedded-file parser names, for what people attach most.
constexpr ExtensionType extraTypes[] = {
    { "PDF", "application/pdf" },
    { "ZIP", "application/zip" },
    { "GZ", "application/gzip" },
    { "TAR", "application/x-tar" },
    { "7Z", "application/x-7z-compressed" },
    { "JSON", "application/json" },
    { "XML", "application/xml" },
    { "ODT", "application/vnd.oasis.opendocument.text" },
    { "ODS", "application/vnd.oasis.opendocument.spreadsheet" },
    { "DOCX", "application/vnd.openxmlformats-officedocument.wordprocessingml.document" },
    { "XLSX", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet" },
    { "CSV", "text/csv" },
    { "ICS", "text/calendar" },
    { "MD", "text/markdown" },
    { "SVG", "image/svg+xml" },
    { "WEBP", "image/webp" },
    { "MP3", "audio/mpeg" },
    { "OGG", "audio/ogg" },
    { "WAV", "audio/wav" },
    { "MP4", "video/mp4" },
    { "WEBM", "video/webm" },
};

// The text after the last "/" or "\": a sender's path is nobody else's business.
QString lastPathComponent(const QString &fileName)
{
    // lastIndexOf() gives -1 when a separator is absent, so a bare name yields mid(0), the whole
    // name. "a/b\c.txt" has its last separator at 3 and gives "c.txt"; a name ending in a
    // separator gives an empty string.
    const int slash
        = qMax(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
    return fileName.mid(slash + 1);
}

// The body and parts of @p node dropped, its Content-Type emptied of type and parameters.
Headers::ContentType *resetContent(Content *node)
{
    // Deletes the children and lets go of a nested message, but leaves the body alone, hence the
    // setters that follow. Pointers the caller still holds to old children dangle from here on.
    node->clearContents(/*del=*/true);
    node->setBody(QByteArray());
    node->setPreamble(QByteArray());
    node->setEpilogue(QByteArray());
    Headers::ContentType *ct = node->contentType(/*create=*/true);
    ct->clear();
    return ct;
}

// With the decoded flag set, decodedContent() hands back the stored body as it is instead of
// decoding it. The body must therefore hold plain bytes, not text already in @p encoding.
void setDecodedEncoding(Content *node, Headers::contentEncoding encoding)
{
    Headers::ContentTransferEncoding *cte = node->contentTransferEncoding(/*create=*/true);
    cte->setEncoding(encoding);
    cte->setDecoded(true);
}

// The mailboxes a reply to @p original goes to: its Reply-To, else its From.
QVector<Types::Mailbox> replyRecipients(Message *original)
{
    if (const Headers::ReplyTo *replyTo = original->replyTo(/*create=*/false)) {
        const QVector<Types::Mailbox> mailboxes = replyTo->mailboxes();
        // A Reply-To that lists no mailbox counts as missing and falls through to From.
        if (!mailboxes.isEmpty())
            return mailboxes;
    }
    const Headers::From *from = original->from(/*create=*/false);
    return from ? from->mailboxes() : QVector<Types::Mailbox>();
}

// The identifiers a reply's References holds: the thread so far, then @p original itself.
QVector<QByteArray> replyReferences(Message *original)
{
    QVector<QByteArray> ids;
    if (const Headers::References *references = original->references(/*create=*/false))
        ids = references->identifiers();
    if (ids.isEmpty()) {
        if (const Headers::InReplyTo *inReplyTo = original->inReplyTo(/*create=*/false)) {
            const QVector<QByteArray> parents = inReplyTo->identifiers();
            // Several parents do not say which thread the reply continues, so only a lone
            // identifier stands in for References.
            if (parents.size() == 1)
                ids = parents;
        }
    }
    // The original's own identifier goes last, after its ancestors: References <a> <b> and
    // Message-ID <c> give <a> <b> <c>.
    if (const Headers::MessageID *id = original->messageID(/*create=*/false)) {
        if (!id->identifier().isEmpty())
            ids.append(id->identifier());
    }
    return ids;
}

} // namespace

namespace Envolo {

void setTextContent(Content *node, const QString &text, const QByteArray &subtype)
{
    if (!node)
        return;
    Headers::ContentType *ct = resetContent(node);
    ct->setMimeType("text/" + subtype);
    const bool ascii = isUsAscii(text);
    ct->setCharset(ascii ? QByteArrayLiteral("us-ascii") : QByteArrayLiteral("utf-8"));
    // decodedText() drops one final LF: adding one gives the text back as it was.
    const QString withLineEnd = text + QLatin1Char('\n');
    node->setBody(ascii ? withLineEnd.toLatin1() : withLineEnd.toUtf8());
    // Chosen only once the body is set, because it depends on the stored bytes, added LF included:
    // "é" is stored as C3 A9 0A.
    setDecodedEncoding(node, encodingsForData(node->body()).constFirst());
}

Content *createTextPart(const QString &text, const QByteArray &subtype)
{
    auto *part = new Content;
    setTextContent(part, text, subtype);
    return part;
}

Content *createAttachment(
    const QByteArray &data, const QString &fileName, const QByteArray &mimeType)
{
    const QString name = lastPathComponent(fileName);
    auto *part = new Content;
    Headers::ContentType *ct = part->contentType(/*create=*/true);
    // The type is looked up from the stripped name, so a dot in a directory name cannot be taken
    // for the start of an extension.
    ct->setMimeType(mimeType.isEmpty() ? mimeTypeForFileName(name) : mimeType);
    ct->setName(name, QByteArrayLiteral("utf-8"));
    Headers::ContentDisposition *cd = part->contentDisposition(/*create=*/true);
    cd->setDisposition(Headers::DispositionAttachment);
    cd->setRFC2047Charset(QByteArrayLiteral("utf-8"));
    cd->setFilename(name);
    // base64 whatever the data: an attachment must come back byte for byte, line ends
    // included.
    setDecodedEncoding(part, Headers::EncBase64);
    part->setBody(data);
    return part;
}

// None of @p parts may already sit below @p node: resetContent() deletes the old subtree before
// the new children are added.
void setMultipartContent(Content *node, const QByteArray &subtype, const QVector<Content *> &parts)
{
    if (!node)
        return;
    Headers::ContentType *ct = resetContent(node);
    ct->setMimeType("multipart/" + subtype);
    ct->setBoundary(multiPartBoundary());
    setDecodedEncoding(node, Headers::Enc7Bit);
    // Only "alternative" gets its own category; other subtypes, "related" among them, count as
    // mixed.
    const Headers::contentCategory category = ct->isSubtype("alternative")
        ? Headers::CategoryAlternativePart
        : Headers::CategoryMixedPart;
    for (Content *part : parts) {
        if (!part)
            continue;
        node->addContent(part, /*prepend=*/false);
        part->contentType(/*create=*/true)->setCategory(category);
    }
}

Content *createMultipart(const QByteArray &subtype, const QVector<Content *> &parts)
{
    auto *node = new Content;
    setMultipartContent(node, subtype, parts);
    return node;
}

QByteArray mimeTypeForFileName(const QString &fileName)
{
    const QByteArray known = Parser::NonMimeParser::mimeTypeForFileName(fileName.toUtf8());
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    // The embedded-file parser's answer wins; the extra table is consulted only when it has no
    // specific type and the name has a dot.
    if (known != "application/octet-stream" || dot < 0)
        return known;
    // Only the text after the last dot counts, in upper case to match the table: "a.tar.gz" gives
    // "GZ" and so "application/gzip".
    const QByteArray extension = fileName.mid(dot + 1).toUpper().toUtf8();
    for (const ExtensionType &entry : extraTypes) {
        if (extension == entry.extension)
            return QByteArray(entry.type);
    }
    return known;
}

QString replySubject(const QString &subject)
{
    const QString trimmed = subject.trimmed();
    // Blanks are trimmed for the test only; a subject that passes is returned with them intact.
    if (trimmed.startsWith(QLatin1String("re:"), Qt::CaseInsensitive))
        return subject;
    return QStringLiteral("Re: ") + subject;
}

QString quotedText(const QString &text)
{
    if (text.isEmpty())
        return QString();
    QStringList lines = text.split(QLatin1Char('\n'));
    // split() leaves an empty entry after a final LF, which would otherwise be quoted as an extra
    // line.
    if (text.endsWith(QLatin1Char('\n')))
        lines.removeLast();
    QString result;
    // An upper bound: at most two characters of prefix per line, plus one LF if the text lacks its
    // last.
    result.reserve(text.size() + 2 * lines.size() + 1);
    for (const QString &line : qAsConst(lines)) {
        // An already quoted line gets no blank, so quote marks stay together: "a\n\n>b\n" becomes
        // "> a\n>\n>>b\n".
        result += line.isEmpty() || line.startsWith(QLatin1Char('>')) ? QStringLiteral(">")
                                                                      : QStringLiteral("> ");
        result += line;
        result += QLatin1Char('\n');
    }
    return result;
}

// The two messages must be different objects, since headers of @p reply are cleared before the
// matching ones of @p original are read.
void setReplyHeaders(Message *reply, Message *original)
{
    if (!reply || !original)
        return;
    Headers::To *to = reply->to(/*create=*/true);
    to->clear();
    for (const Types::Mailbox &mailbox : replyRecipients(original))
        to->addAddress(mailbox);

    const Headers::Subject *subject = original->subject(/*create=*/false);
    // Without a Subject in the original, the empty string still becomes "Re: ".
    reply->subject(/*create=*/true)
        ->fromUnicodeString(replySubject(subject ? subject->asUnicodeString() : QString()),
            QByteArrayLiteral("utf-8"));

    Headers::InReplyTo *inReplyTo = reply->inReplyTo(/*create=*/true);
    inReplyTo->clear();
    if (const Headers::MessageID *id = original->messageID(/*create=*/false)) {
        // An empty identifier is not appended, here or in replyReferences().
        if (!id->identifier().isEmpty())
            inReplyTo->appendIdentifier(id->identifier());
    }

    Headers::References *references = reply->references(/*create=*/true);
    references->clear();
    for (const QByteArray &id : replyReferences(original))
        references->appendIdentifier(id);
}

} // namespace Envolo
