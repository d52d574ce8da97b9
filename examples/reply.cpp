// SPDX-License-Identifier: LGPL-2.1-or-later
// Reads a message and writes a reply to it: addressed to its Reply-To or From, "Re:" subject,
// In-Reply-To and References for the thread, and the original text quoted.
#include <envolo/compose.h>
#include <envolo/content.h>
#include <envolo/headers.h>
#include <envolo/message.h>
#include <envolo/util.h>

#include <QDateTime>
#include <QFile>

#include <cstdio>

using namespace Envolo;

namespace {

// The original's main text, quoted under a line naming its author.
QString quotedOriginal(Message &original)
{
    const Headers::From *from = original.from();
    Content *text = original.mainBodyPart("text/plain");
    if (text && !text->contentType()->isText())
        text = text->textContent();
    return QStringLiteral("%1 wrote:\n").arg(from ? from->displayString() : QString())
        + quotedText(text ? text->decodedText(/*trimText=*/true) : QString());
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
    // To, Subject, In-Reply-To and References, from the original.
    setReplyHeaders(&reply, &original);
    reply.date(true)->setDateTime(QDateTime::currentDateTime());
    reply.messageID(true)->generate("example.com");
    setTextContent(&reply, quotedOriginal(original) + QStringLiteral("\nDanke, Anna!"));

    reply.assemble();
    const QByteArray wire = reply.encodedContent(/*useCrLf=*/true);
    std::fwrite(wire.constData(), 1, size_t(wire.size()), stdout);
    return 0;
}
