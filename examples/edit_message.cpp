// SPDX-License-Identifier: LGPL-2.1-or-later
// Edits a message and writes it back: a new subject, a header added, the forwarded message
// taken out; written with the line ends the file had.
#include <envolo/content.h>
#include <envolo/headers.h>
#include <envolo/message.h>
#include <envolo/util.h>

#include <QFile>

#include <cstdio>

using namespace Envolo;

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: edit_message IN OUT\n");
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "edit_message: %s\n", qPrintable(in.errorString()));
        return 2;
    }
    const QByteArray raw = in.readAll();
    const bool crlf = raw.contains("\r\n");
    Message message;
    message.setContent(CRLFtoLF(raw)); // the library works in LF
    message.parse();

    message.subject(true)->fromUnicodeString(
        QStringLiteral("[Archiv] ") + message.subject(true)->asUnicodeString(), "UTF-8");
    auto *archived = new Headers::Generic("X-Archived");
    archived->fromUnicodeString(QStringLiteral("yes"), "US-ASCII");
    message.appendHeader(archived); // the message owns it now: never delete it yourself

    for (Content *part : message.contents()) {
        if (part->bodyIsMessage()) {
            message.removeContent(part, /*del=*/true); // part is deleted: drop the pointer
            break;
        }
    }
    message.assemble(); // header objects -> head bytes, for every node; bodies stay as read
    QFile out(QString::fromLocal8Bit(argv[2]));
    const QByteArray bytes = message.encodedContent(crlf);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "edit_message: %s\n", qPrintable(out.errorString()));
        return 1;
    }
    std::printf("wrote %s: %d bytes, %d parts\n", argv[2], int(bytes.size()),
        int(message.contents().size()));
    return 0;
}
