// SPDX-License-Identifier: LGPL-2.1-or-later
// Saves the attachments of a message into a directory, under names that cannot escape it or
// overwrite a file.
#include <envolo/content.h>
#include <envolo/contentindex.h>
#include <envolo/filenames.h>
#include <envolo/headers.h>
#include <envolo/message.h>
#include <envolo/util.h>

#include <QDir>
#include <QFile>

#include <cstdio>

using namespace Envolo;

namespace {

// Writes @p data into a new file of @p dir: "name", else "name-1", "name-2", ...; NewOnly
// never overwrites a file nor follows a link.
QString saveNew(const QDir &dir, const QString &name, const QByteArray &data)
{
    for (int n = 0; n < 1000; ++n) {
        const QString candidate = n == 0 ? name : QStringLiteral("%1-%2").arg(name).arg(n);
        QFile file(dir.filePath(candidate));
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return file.write(data) == data.size() ? candidate : QString();
    }
    return QString();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: save_attachments MESSAGE DIR\n");
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    const QDir dir(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::ReadOnly) || !QDir().mkpath(dir.path())) {
        std::fprintf(stderr, "save_attachments: cannot read the message or make the directory\n");
        return 2;
    }
    Message message;
    message.setContent(CRLFtoLF(file.readAll()));
    message.parse();
    for (Content *part : message.attachments()) { // the parts stay owned by the message
        const QString index = part->index().toString();
        // A forwarded message is saved as it stands; any other part decoded.
        const QByteArray data
            = part->bodyIsMessage() ? part->encodedBody() : part->decodedContent();
        // The name comes from the sender: safeFileName() keeps it inside the directory.
        const QString name
            = safeFileName(attachmentFileName(part), QStringLiteral("part-") + index);
        const QString saved = saveNew(dir, name, data);
        if (saved.isEmpty()) {
            std::fprintf(stderr, "save_attachments: cannot save part %s\n", qPrintable(index));
            return 1;
        }
        std::printf("%s\t%s\t%d bytes\t-> %s\n", qPrintable(index),
            part->contentType()->mimeType().constData(), int(data.size()),
            saved.toUtf8().constData());
    }
    return 0;
}
