// SPDX-License-Identifier: LGPL-2.1-or-later
// Reads a message and writes a reply to it: addressed to its Reply-To or From, "Re:" subject,
// In-Reply-To and References for the thread, and the original text quoted.
#include <envolo/content.h>
#include <envolo/headers.h>
#include <envolo/message.h>
#include <envolo/util.h>

#include <QDateTime>
#include <QFile>

#include <cstdio>

using namespace Envolo;

namespace {

// The original text with "> " before every line, under a line naming its author.
QString quotedText(Message &original)
{
    const Headers::From *from = original.from();
    Content *text = original.mainBodyPart("text/plain");
    if (text && !text->contentType()->isText())
        text = text->textContent();
    QString quoted = QStringLiteral("%1 wrote:\n").arg(from ? from->displayString() : QString());
    const QStringList lines
        = text ? text->decodedText(/*trimText=*/true).split(QLatin1Char('\n')) : QStringList();
    for (const QString &line : lines)
        quoted += (line.isEmpty() ? QStringLiteral(">") : QStringLiteral("> ") + line)
            + QLatin1Char('\n');
    return quoted;
}

void addressReply(Message &original, Message &reply)
{
    const Headers::ReplyTo *replyTo = original.replyTo();
    const Headers::From *from = original.from();
    const QVector<Types::Mailbox> recipients = replyTo && !replyTo->isEmpty()
        ? replyTo->mailboxes()
        : (from ? from->mailboxes() : QVector<Types::Mailbox>());
    for (const Types::Mailbox &mailbox : recipients)
        reply.to(true)->addAddress(mailbox);

    QString subject = original.subject() ? original.subject()->asUnicodeString() : QString();
    if (!subject.startsWith(QLatin1String("Re:"), Qt::CaseInsensitive))
        subject.prepend(QStringLiteral("Re: "));
    reply.subject(true)->fromUnicodeString(subject, "UTF-8");

    // The thread: the original's references, then the original itself.
    if (const Headers::MessageID *id = original.messageID()) {
        reply.inReplyTo(true)->appendIdentifier(id->identifier());
        if (const Headers::References *references = original.references())
            reply.references(true)->fromIdent(references);
        reply.references(true)->appendIdentifier(id->identifier());
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: reply MESSAGE\n");
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "reply: %s\n", qPrintable(file.errorString()));
        return 2;
    }
    Message original;
    original.setContent(CRLFtoLF(file.readAll())); // LF inside the library
    original.parse();

    Message reply;
    reply.from(true)->addAddress("raumplanung@example.com", QStringLiteral("Team Raumplanung"));
    addressReply(original, reply);
    reply.date(true)->setDateTime(QDateTime::currentDateTime());
    reply.messageID(true)->generate("example.com");
    reply.contentType(true)->setMimeType("text/plain");
    reply.contentType()->setCharset("UTF-8");
    reply.contentTransferEncoding(true)->setEncoding(Headers::EncQuotedPrintable);
    reply.fromUnicodeString(quotedText(original) + QStringLiteral("\nDanke, Anna!\n"));

    reply.assemble();
    const QByteArray wire = reply.encodedContent(/*useCrLf=*/true);
    std::fwrite(wire.constData(), 1, size_t(wire.size()), stdout);
    return 0;
}
