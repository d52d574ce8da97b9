// SPDX-License-Identifier: LGPL-2.1-or-later
// Lists the messages of an mbox file: date, sender, subject and the number of attachments.
#include <envolo/headers.h>
#include <envolo/mboxreader.h>
#include <envolo/message.h>
#include <envolo/util.h>

#include <cstdio>

using namespace Envolo;

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: list_mbox MBOX\n");
        return 2;
    }
    // The reader maps the file and hands out one message at a time, ">From " unquoted.
    MboxReader reader;
    if (!reader.open(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "list_mbox: %s\n", qPrintable(reader.errorString()));
        return 2;
    }
    while (reader.readNext()) {
        Message message;
        message.setContent(CRLFtoLF(reader.message())); // a message keeps the file's line ends
        message.parse();
        // Getters without create give null for a missing header: check before use.
        const Headers::Date *date = message.date();
        const Headers::From *from = message.from();
        const Headers::Subject *subject = message.subject();
        const QString line
            = QStringLiteral("%1  %2  %3  (%4 attachments)\n")
                  .arg(date ? date->dateTime().toString(Qt::ISODate) : QString(), -25)
                  .arg(from ? from->displayString() : QString(), -16)
                  .arg(subject ? subject->asUnicodeString() : QString())
                  .arg(message.attachments().size());
        std::fputs(line.toUtf8().constData(), stdout);
    }
    if (reader.error() != MboxReader::NoError) {
        std::fprintf(stderr, "list_mbox: %s\n", qPrintable(reader.errorString()));
        return 1;
    }
    return 0;
}
