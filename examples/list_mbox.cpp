// SPDX-License-Identifier: LGPL-2.1-or-later
// Lists the messages of an mbox file: date, sender, subject and the number of attachments.
#include <envolo/headers.h>
#include <envolo/message.h>
#include <envolo/util.h>

#include <QFile>
#include <QVector>

#include <cstdio>

using namespace Envolo;

namespace {

// The messages of an mbox file (mboxrd): each starts after a "From " line, the empty line
// before the next "From " line belongs to the mailbox, and ">From " lose one ">".
QVector<QByteArray> splitMbox(const QByteArray &mbox)
{
    QVector<QByteArray> messages;
    for (const QByteArray &line : mbox.split('\n')) {
        if (line.startsWith("From ")) {
            if (!messages.isEmpty() && messages.last().endsWith("\n\n"))
                messages.last().chop(1);
            messages.append(QByteArray());
        } else if (!messages.isEmpty()) {
            int quotes = 0;
            while (quotes < line.size() && line.at(quotes) == '>')
                ++quotes;
            const bool quotedFrom = quotes > 0 && line.mid(quotes).startsWith("From ");
            messages.last() += (quotedFrom ? line.mid(1) : line) + '\n';
        }
    }
    if (!messages.isEmpty())
        messages.last().chop(1); // split() gave one empty piece after the last line end
    return messages;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: list_mbox MBOX\n");
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "list_mbox: %s\n", qPrintable(file.errorString()));
        return 2;
    }
    const QVector<QByteArray> messages = splitMbox(CRLFtoLF(file.readAll()));
    for (const QByteArray &bytes : messages) {
        Message message;
        message.setContent(bytes);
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
    return 0;
}
