// SPDX-License-Identifier: LGPL-2.1-or-later
// Composes a message with a plain and an HTML alternative and a file attached, and writes it
// to standard output with CR LF line ends, as it goes on the wire.
#include <envolo/content.h>
#include <envolo/headers.h>
#include <envolo/message.h>
#include <envolo/util.h>

#include <QDateTime>

#include <cstdio>

using namespace Envolo;

namespace {

// A text part of type @p mimeType holding @p text in UTF-8, quoted-printable on the wire.
Content *textPart(const QByteArray &mimeType, const QString &text)
{
    auto *part = new Content;
    part->contentType(/*create=*/true)->setMimeType(mimeType);
    part->contentType()->setCharset("UTF-8"); // before the text: it is stored in this charset
    part->contentTransferEncoding(true)->setEncoding(Headers::EncQuotedPrintable);
    part->fromUnicodeString(text);
    return part;
}

// An attachment holding @p data under @p fileName, base64 on the wire.
Content *attachment(const QByteArray &data, const QByteArray &mimeType, const QString &fileName)
{
    auto *part = new Content;
    part->contentType(true)->setMimeType(mimeType);
    part->contentType()->setName(fileName, "UTF-8");
    part->contentDisposition(true)->setDisposition(Headers::DispositionAttachment);
    part->contentDisposition()->setFilename(fileName);
    part->contentTransferEncoding(true)->setEncoding(Headers::EncBase64);
    part->contentTransferEncoding()->setDecoded(true); // the body below is the file itself
    part->setBody(data);
    return part;
}

} // namespace

int main()
{
    Message message;
    message.from(true)->addAddress("anna.schmidt@example.org", QStringLiteral("Anna Schmidt"));
    message.to(true)->addAddress("raumplanung@example.com", QStringLiteral("Team Raumplanung"));
    message.subject(true)->fromUnicodeString(QStringLiteral("Grüße aus Köln"), "UTF-8");
    message.date(true)->setDateTime(QDateTime::currentDateTime());
    message.messageID(true)->generate("mail.example.org");

    // multipart/mixed: the two alternatives in one part, then the attachment.
    message.contentType(true)->setMimeType("multipart/mixed");
    message.contentType()->setBoundary(multiPartBoundary());
    auto *alternatives = new Content;
    alternatives->contentType(true)->setMimeType("multipart/alternative");
    alternatives->contentType()->setBoundary(multiPartBoundary());
    alternatives->addContent(textPart("text/plain",
        QStringLiteral("Hallo Team,\n\nanbei der Plan für März.\n\nViele Grüße\nAnna\n")));
    alternatives->addContent(textPart(
        "text/html", QStringLiteral("<p>Hallo Team,</p><p>anbei der Plan für März.</p>\n")));
    message.addContent(alternatives); // the message owns its parts from here on
    const QByteArray pdf("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n%%EOF\n"); // the bytes of the file
    message.addContent(attachment(pdf, "application/pdf", QStringLiteral("Plan März.pdf")));

    message.assemble(); // header objects -> head bytes, for every node
    const QByteArray wire = message.encodedContent(/*useCrLf=*/true);
    std::fwrite(wire.constData(), 1, size_t(wire.size()), stdout);
    return 0;
}
