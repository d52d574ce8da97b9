// SPDX-License-Identifier: LGPL-2.1-or-later
// Composes a message with a plain and an HTML alternative and a file attached, and writes it
// to standard output with CR LF line ends, as it goes on the wire.
#include <envolo/compose.h>
#include <envolo/content.h>
#include <envolo/headers.h>
#include <envolo/message.h>

#include <QDateTime>

#include <cstdio>

using namespace Envolo;

int main()
{
    Message message;
    message.from(true)->addAddress("anna.schmidt@example.org", QStringLiteral("Anna Schmidt"));
    message.to(true)->addAddress("raumplanung@example.com", QStringLiteral("Team Raumplanung"));
    message.subject(true)->fromUnicodeString(QStringLiteral("Grüße aus Köln"), "UTF-8");
    message.date(true)->setDateTime(QDateTime::currentDateTime());
    message.messageID(true)->generate("mail.example.org");

    // Each text part gets the charset and transfer encoding its text needs.
    Content *alternatives = createMultipart("alternative",
        { createTextPart(
              QStringLiteral("Hallo Team,\n\nanbei der Plan für März.\n\nViele Grüße\nAnna")),
            createTextPart(
                QStringLiteral("<p>Hallo Team,</p><p>anbei der Plan für März.</p>"), "html") });
    // The type of the attachment follows from its file name.
    const QByteArray pdf("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n%%EOF\n"); // the bytes of the file
    Content *plan = createAttachment(pdf, QStringLiteral("Plan März.pdf"));
    // The message takes both parts over and deletes them with itself.
    setMultipartContent(&message, "mixed", { alternatives, plan });

    message.assemble(); // header objects -> head bytes, for every node
    const QByteArray wire = message.encodedContent(/*useCrLf=*/true);
    std::fwrite(wire.constData(), 1, size_t(wire.size()), stdout);
    return 0;
}
