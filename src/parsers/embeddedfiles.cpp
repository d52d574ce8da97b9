// SPDX-License-Identifier: LGPL-2.1-or-later
// The text branch of the body phase: a text body carrying uuencoded or yEnc files becomes a
// multipart tree with the files as attachments, or a partial message for one piece of a file.
#include "content_p.h"
#include "parsers/nonmimeparser.h"

#include <envolo/content.h>
#include <envolo/headers.h>
#include <envolo/util.h>

#include <tessara/codecs.h>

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

} // namespace

void ContentPrivate::parseTextBody(Content *q)
{
    FoundFiles files;
    {
        Parser::UUEncoded uu(body, extractHeader(head, QByteArrayLiteral("Subject")));
        Parser::YENCEncoded yenc(body);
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
        body.clear();
    }

    Headers::ContentType *ct = q->contentType(/*create=*/true);
    ct->setMimeType("multipart/mixed");
    ct->setBoundary(multiPartBoundary());
    ct->setCategory(Headers::CategoryContainer);
    Headers::ContentTransferEncoding *cte = q->contentTransferEncoding(/*create=*/true);
    cte->setEncoding(Headers::Enc7Bit);
    cte->setDecoded(true);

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

} // namespace Envolo
