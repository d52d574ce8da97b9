// SPDX-License-Identifier: LGPL-2.1-or-later
// Gets the files of a news article: uuencoded or yEnc files inside its text body become
// attachment parts when the article is parsed, and are written into a directory.
#include <envolo/content.h>
#include <envolo/contentindex.h>
#include <envolo/filenames.h>
#include <envolo/headers.h>
#include <envolo/newsarticle.h>
#include <envolo/util.h>

#include <QDir>
#include <QFile>

#include <cstdio>

using namespace Envolo;

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: news_files ARTICLE DIR\n");
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    const QDir dir(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::ReadOnly) || !QDir().mkpath(dir.path())) {
        std::fprintf(stderr, "news_files: cannot read the article or make the directory\n");
        return 2;
    }
    NewsArticle article;
    article.setContent(CRLFtoLF(file.readAll()));
    article.parse();
    const Headers::Newsgroups *groups = article.newsgroups();
    std::printf("groups: %s\n", groups ? groups->as7BitString(/*withName=*/false).constData() : "");
    std::printf("text: %s\n",
        qPrintable(article.textContent()
                       ->decodedText(/*trimText=*/true)
                       .section(QLatin1Char('\n'), 0, 0)));

    const Headers::ContentType *type = article.contentType();
    if (type && type->isPartial()) {
        std::printf("one piece (%d of %d) of a split file: join the pieces first\n",
            type->partialNumber(), type->partialCount());
        return 0;
    }
    for (Content *part : article.attachments()) {
        // The file name comes from the poster: safeFileName() keeps it inside the directory.
        const QString name = safeFileName(
            attachmentFileName(part), QStringLiteral("file-%1").arg(part->index().toString()));
        const QByteArray data = part->decodedContent();
        QFile out(dir.filePath(name));
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)
            || out.write(data) != data.size()) {
            std::fprintf(stderr, "news_files: cannot write %s\n", qPrintable(out.fileName()));
            return 1;
        }
        std::printf("%s\t%s\t%d bytes\n", qPrintable(name),
            part->contentType()->mimeType().constData(), int(data.size()));
    }
    return 0;
}
