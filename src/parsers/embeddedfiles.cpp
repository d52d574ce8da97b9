// SPDX-License-Identifier: LGPL-2.1-or-later
// The text branch of the body phase: a text body carrying uuencoded or yEnc files becomes a
// multipart tree with the files as attachments, or a partial message for one piece of a file.
#include "content_p.h"
#include "parsers/nonmimeparser.h"

#include <envolo/content.h>
#include <envolo/headers.h>
#include <envolo/util.h>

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

// A file part for the uuencoded block @p block, a view into the text it was found in: decoding
// replaces it at once, and should it not, the part keeps a copy, never the view.
Content *makeUuFilePart(
    Content *parent, const QByteArray &type, const QByteArray &name, const QByteArray &block)
{
    Content *part
        = makeFilePart(parent, type, name, Headers::EncUuencode, /*decoded=*/false, block);
    if (part->body().constData() == block.constData())
        part->setBody(QByteArray(block.constData(), block.size()));
    return part;
}

} // namespace

void ContentPrivate::parseTextBody(Content *q)
{
    Parser::UUEncoded uu(body, extractHeader(head, QByteArrayLiteral("Subject")));
    Parser::YENCEncoded yenc(body);
    const bool isUu = uu.parse();
    if (!isUu && !yenc.parse())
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

    body.clear();
    ct->setMimeType("multipart/mixed");
    ct->setBoundary(multiPartBoundary());
    ct->setCategory(Headers::CategoryContainer);
    cte->setEncoding(Headers::Enc7Bit);
    cte->setDecoded(true);

    children.append(makeTextPart(q, found.text()));
    const QVector<QByteArray> names = found.fileNames();
    const QVector<QByteArray> types = found.fileTypes();
    // Each uuencoded file keeps its own block, so that each decodes to its own bytes. The
    // block is not copied: the part decodes it to base64 right away, while uu still lives.
    const QVector<QByteArray> decodedFiles = isUu ? QVector<QByteArray>() : yenc.fileContents();
    children.reserve(names.size() + 1);
    for (int i = 0; i < names.size(); ++i) {
        children.append(isUu ? makeUuFilePart(q, types.at(i), names.at(i), uu.fileBlockView(i))
                             : makeFilePart(q, types.at(i), names.at(i), Headers::EncBinary,
                                 /*decoded=*/true, decodedFiles.at(i)));
    }
}

} // namespace Envolo
