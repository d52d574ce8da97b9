// SPDX-License-Identifier: LGPL-2.1-or-later
// Parsing a node: the header phase, then the body phase, which reads the body by the node's
// Content-Type. A multipart body is split into parsed children, a "message/rfc822" body becomes
// the nested message, and a text body carrying uuencoded or yEnc files becomes a multipart tree
// with the files as attachments, or a partial message for one piece of a file.
#include "content_p.h"
#include "headerparsing_p.h"
#include "message.h"
#include "parsers/multipartsplitter.h"
#include "parsers/nonmimeparser.h"

#include <envolo/content.h>
#include <envolo/headerparsing.h>
#include <envolo/headers.h>
#include <envolo/util.h>

#include <tessara/codecs.h>

#include <optional>
#include <utility>

namespace Envolo {

namespace {

// A new part of @p parent holding @p text as plain 7bit text.
Content *makeTextPart(Content *parent, const QByteArray &text)
{
    auto *part = new Content(parent);
    part->contentType(/*create=*/true)->setMimeType("text/plain");
    part->contentTransferEncoding(/*create=*/true)->setEncoding(Headers::Enc7Bit);
    part->setBody(text);
    return part;
}

// A new attachment part of @p parent; @p body is in the transfer encoding @p encoding (decoded
// when @p decoded), and ends up stored as base64.
Content *makeFilePart(Content *parent, const QByteArray &type, const QByteArray &name,
    Headers::contentEncoding encoding, bool decoded, const QByteArray &body)
{
    auto *part = new Content(parent);
    const QString fileName = QString::fromLatin1(name); // one copy shared by both headers
    Headers::ContentType *ct = part->contentType(/*create=*/true);
    ct->setMimeType(type);
    ct->setName(fileName, QByteArray());
    Headers::ContentTransferEncoding *cte = part->contentTransferEncoding(/*create=*/true);
    cte->setEncoding(encoding);
    cte->setDecoded(decoded);
    Headers::ContentDisposition *cd = part->contentDisposition(/*create=*/true);
    cd->setDisposition(Headers::DispositionAttachment);
    cd->setFilename(fileName);
    part->setBody(body);
    part->changeEncoding(Headers::EncBase64);
    return part;
}

// What the recognisers found, held apart from them: the body they read is dropped before the
// files are encoded, so a body, its decoded files and their base64 are never all held at once.
struct FoundFiles
{
    QByteArray text;
    QVector<QByteArray> names;
    QVector<QByteArray> types;
    QVector<QByteArray> bodies; // decoded bytes, or for a text file its uuencoded block
    QVector<bool> decoded;
};

bool isTextType(const QByteArray &type)
{
    Headers::ContentType ct;
    ct.setMimeType(type);
    return ct.isText();
}

// The uuencoded files: decoded now, as changeEncoding() would from the block; a text file keeps
// its block, as changeEncoding() decodes text in place, with its own line-end rule.
void takeUuFiles(const Parser::UUEncoded &uu, FoundFiles &files)
{
    for (int i = 0; i < files.names.size(); ++i) {
        const QByteArray block = uu.fileBlockView(i);
        const bool text = isTextType(files.types.at(i));
        files.bodies.append(
            text ? QByteArray(block.constData(), block.size()) : Tessara::uudecode(block));
        files.decoded.append(!text);
    }
}

// Forwarded messages are often sent base64 or quoted-printable, though they should not be:
// the message a "message/rfc822" body holds is then what the encoding holds, with the
// library's LF line ends, not its encoded text. False for a body that is the message itself.
bool decodeCarriedMessage(Content *carrier, const QByteArray &body, QByteArray &message)
{
    // Looked at, not made: a carrier without the header gets none from being read.
    const Headers::ContentTransferEncoding *cte
        = carrier->contentTransferEncoding(/*create=*/false);
    switch (cte ? cte->encoding() : Headers::Enc7Bit) {
    case Headers::EncBase64:
        message = CRLFtoLF(Tessara::base64Decode(body));
        return true;
    case Headers::EncQuotedPrintable:
        message = CRLFtoLF(Tessara::quotedPrintableDecode(body));
        return true;
    default:
        return false;
    }
}

} // namespace

void ContentPrivate::parse(Content *q, int depth, const Parser::DashLines *lines)
{
    if (base64Pending)
        materializeBody(); // the text is what is parsed
    deleteHeaders();
    // The header objects read their values from the head later, when first reached: a view of
    // memory the caller may free by then is copied first.
    head = ownedBytes(head);
    int fieldsEnd = 0;
    headers = HeaderParsing::parseHeaderBlock(head, &fieldsEnd);
    headRunsIntoBody = false;
    if (fieldsEnd < head.size())
        moveHeadTailToBody(fieldsEnd);
    if (frozen) {
        materializeBody();
        savedBody = body;
    }
    // Held as a range of its own array, so that parts and nested messages are cut from it as
    // ranges of that array too; they may outlive a view the caller set as the body.
    if (!bodyRangePending() && !body.isNull())
        setBodyRange(ownedBytes(body), 0, body.size());
    deleteChildren();
    dropNestedMessage();
    parseBody(q, depth, lines);
}

void ContentPrivate::moveHeadTailToBody(int fieldsEnd)
{
    // The empty line that ended the head as split now stands inside the body, and a body
    // that began with an empty line drops the LF it was given for it.
    materializeBody();
    if (body.startsWith('\n'))
        body.remove(0, 1);
    body.prepend(head.mid(fieldsEnd) + '\n');
    head.truncate(fieldsEnd);
    headRunsIntoBody = true;
}

void ContentPrivate::parseBody(Content *q, int depth, const Parser::DashLines *lines)
{
    Headers::ContentType *ct = q->contentType(/*create=*/true);
    if (ct->isEmpty()) {
        ct->setMimeType(QByteArrayLiteral("text/plain"));
        ct->setCharset(QByteArrayLiteral("us-ascii"));
    }
    if (depth >= maxNestingDepth)
        return; // too deep to split: the body stays as stored
    if (ct->isText()) {
        parseTextBody(q);
    } else if (ct->isMultipart()) {
        if (!parseMultipartBody(q, depth, lines)) {
            ct->setMimeType(QByteArrayLiteral("text/plain"));
            ct->setCharset(QByteArrayLiteral("US-ASCII"));
        }
    } else if (q->bodyIsMessage()) {
        parseNestedMessage(q, depth, lines);
    }
}

void ContentPrivate::parseTextBody(Content *q)
{
    FoundFiles files;
    {
        const QByteArray bytes = bodyView();
        Parser::UUEncoded uu(bytes, extractHeader(head, QByteArrayLiteral("Subject")));
        Parser::YENCEncoded yenc(bytes);
        const bool isUu = uu.parse();
        if (!isUu && !(uu.sourceHoldsBegin() && yenc.parse()))
            return;
        const Parser::NonMimeParser &found = isUu ? static_cast<Parser::NonMimeParser &>(uu)
                                                  : static_cast<Parser::NonMimeParser &>(yenc);

        Headers::ContentType *ct = q->contentType(/*create=*/true);
        ct->clear();
        Headers::ContentTransferEncoding *cte = q->contentTransferEncoding(/*create=*/true);
        if (found.isPartial()) {
            ct->setMimeType("message/partial");
            ct->setPartialParams(found.partTotal(), found.partNumber());
            if (isUu) {
                cte->setEncoding(Headers::Enc7Bit);
            } else {
                cte->setEncoding(Headers::EncBinary);
                q->changeEncoding(Headers::EncBase64);
            }
            return;
        }
        files.text = found.text();
        files.names = found.fileNames();
        files.types = found.fileTypes();
        if (isUu) {
            takeUuFiles(uu, files);
        } else {
            files.bodies = yenc.fileContents();
            files.decoded.fill(true, files.names.size());
        }
        clearBody();
    }

    setMixedContainerHeaders(q);

    children.reserve(files.names.size() + 1);
    children.append(makeTextPart(q, files.text));
    files.text.clear();
    // Each uuencoded file keeps its own block or bytes, so that each decodes to its own bytes.
    for (int i = 0; i < files.names.size(); ++i) {
        const bool decoded = files.decoded.at(i);
        children.append(makeFilePart(q, files.types.at(i), files.names.at(i),
            decoded ? Headers::EncBinary : Headers::EncUuencode, decoded,
            std::exchange(files.bodies[i], QByteArray())));
    }
}

bool ContentPrivate::parseMultipartBody(Content *q, int depth, const Parser::DashLines *lines)
{
    Headers::ContentType *ct = q->contentType(/*create=*/true);
    const QByteArray boundary = ct->boundary();
    // parse() holds every body but a null one as a range, which the parts are cut from.
    if (boundary.isEmpty() || !bodyRangePending())
        return false;
    // The outermost entity finds the lines that begin with "--" for every entity inside it.
    std::optional<Parser::DashLines> ownLines;
    if (!lines || !lines->covers(bodySource, bodyOffset, bodyLength))
        lines = &ownLines.emplace(bodySource, bodyOffset, bodyLength);
    QVector<Parser::MultipartSplitter::PartRange> ranges;
    {
        Parser::MultipartSplitter splitter(bodyView(), boundary, lines, bodyOffset);
        if (!splitter.parse())
            return false;
        preamble = splitter.preamble();
        epilogue = splitter.epilogue();
        ranges = splitter.partRanges();
    }
    const Headers::contentCategory category = ct->isSubtype("alternative")
        ? Headers::CategoryAlternativePart
        : Headers::CategoryMixedPart;
    const QVector<Content *> parts = takeParts(q, ranges);
    children.reserve(parts.size());
    for (Content *child : parts) {
        ContentPrivate *cd = child->d_func();
        cd->frozen = frozen;
        cd->parse(child, depth + 1, lines);
        child->contentType(/*create=*/true)->setCategory(category);
        children.append(child);
    }
    return true;
}

QVector<Content *> ContentPrivate::takeParts(
    Content *q, const QVector<Parser::MultipartSplitter::PartRange> &ranges)
{
    QVector<Content *> parts(ranges.size());
    for (int i = 0; i < ranges.size(); ++i) {
        parts[i] = new Content(q);
        parts[i]->d_func()->setHeadAndBodyRange(
            bodySource, bodyOffset + ranges.at(i).start, ranges.at(i).length);
    }
    clearBody();
    return parts;
}

void ContentPrivate::setHeadAndBodyRange(const QByteArray &source, int offset, int length)
{
    const HeaderParsing::HeadBodySplit split = HeaderParsing::splitHeadAndBody(
        QByteArray::fromRawData(source.constData() + offset, length));
    head.clear();
    clearBody();
    if (split.headEnd == length && split.bodyStart == length) {
        head = source.mid(offset, length);
        return;
    }
    if (split.headEnd > 0)
        head = source.mid(offset, split.headEnd);
    setBodyRange(source, offset + split.bodyStart, length - split.bodyStart);
}

void ContentPrivate::parseNestedMessage(Content *q, int depth, const Parser::DashLines *lines)
{
    nestedMessage = QSharedPointer<Message>::create();
    ContentPrivate *md = nestedMessage->d_func();
    // The body goes before the message is parsed, so a chain of nested messages holds its
    // bytes once and not once per level.
    QByteArray decoded;
    if (decodeCarriedMessage(q, bodyView(), decoded))
        md->setHeadAndBodyRange(decoded, 0, decoded.size());
    else
        md->setHeadAndBodyRange(bodySource, bodyOffset, bodyLength);
    clearBody();
    md->frozen = frozen;
    // Parsed before it is hung in, so it is one level deeper than its carrier.
    md->parse(nestedMessage.data(), depth + 1, lines);
    md->parent = q;
}

} // namespace Envolo
