// SPDX-License-Identifier: LGPL-2.1-or-later
// The text branch of the body phase: a text body carrying uuencoded or yEnc files becomes a
// multipart tree with the files as attachments, or a partial message for one piece of a file.
#include "content_p.h"
#include "parsers/nonmimeparser.h"

#include <envolo/content.h>
#include <envolo/headers.h>
#include <envolo/util.h>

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

// What the text branch takes from the recogniser that found files. The recognisers, and the
// copies of every block they keep, are gone before the parts are made.
struct FoundFiles
{
    bool uuencoded = false;
    bool partial = false;
    int partTotal = -1;
    int partNumber = -1;
    QByteArray text;
    QVector<QByteArray> names;
    QVector<QByteArray> types;
    QVector<QByteArray> bodies; // each uuencoded file its own block, each yEnc file its bytes
};

void takeFrom(const Parser::NonMimeParser &parser, FoundFiles &found)
{
    found.partial = parser.isPartial();
    found.partTotal = parser.partTotal();
    found.partNumber = parser.partNumber();
    found.text = parser.text();
    found.names = parser.fileNames();
    found.types = parser.fileTypes();
}

// The uuencode recogniser first, then the yEnc one; false when neither finds a file.
bool findFiles(const QByteArray &body, const QByteArray &subject, FoundFiles &found)
{
    Parser::UUEncoded uu(body, subject);
    if (uu.parse()) {
        takeFrom(uu, found);
        found.uuencoded = true;
        found.bodies = uu.fileBlocks();
        return true;
    }
    Parser::YENCEncoded yenc(body);
    if (!yenc.parse())
        return false;
    takeFrom(yenc, found);
    found.bodies = yenc.fileContents();
    return true;
}

} // namespace

void ContentPrivate::parseTextBody(Content *q)
{
    FoundFiles found;
    if (!findFiles(body, extractHeader(head, QByteArrayLiteral("Subject")), found))
        return;

    Headers::ContentType *ct = q->contentType(/*create=*/true);
    ct->clear();
    Headers::ContentTransferEncoding *cte = q->contentTransferEncoding(/*create=*/true);
    if (found.partial) {
        ct->setMimeType("message/partial");
        ct->setPartialParams(found.partTotal, found.partNumber);
        if (found.uuencoded) {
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

    children.reserve(found.names.size() + 1);
    children.append(makeTextPart(q, found.text));
    for (int i = 0; i < found.names.size(); ++i) {
        // Each block is let go once its part holds the file in base64.
        const QByteArray fileBody = std::exchange(found.bodies[i], QByteArray());
        children.append(found.uuencoded
                ? makeFilePart(q, found.types.at(i), found.names.at(i), Headers::EncUuencode,
                    /*decoded=*/false, fileBody)
                : makeFilePart(q, found.types.at(i), found.names.at(i), Headers::EncBinary,
                    /*decoded=*/true, fileBody));
    }
}

} // namespace Envolo
