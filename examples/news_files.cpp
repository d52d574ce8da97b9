// SPDX-License-Identifier: LGPL-2.1-or-later
// Gets the files of news articles: uuencoded or yEnc files inside a text body become
// attachment parts when an article is parsed; the pieces of a file split over several
// articles are joined. The files are written into a directory.
#include <envolo/content.h>
#include <envolo/contentindex.h>
#include <envolo/filenames.h>
#include <envolo/headers.h>
#include <envolo/newsarticle.h>
#include <envolo/partjoiner.h>
#include <envolo/util.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

using namespace Envolo;

namespace {

// Writes @p data as @p name into @p dir, never over an existing file; false when it fails.
bool saveFile(const QDir &dir, const QString &name, const QByteArray &data)
{
    QFile out(dir.filePath(name));
    return out.open(QIODevice::WriteOnly | QIODevice::NewOnly) && out.write(data) == data.size();
}

// The files of a whole article; false when one cannot be written.
bool saveFiles(NewsArticle &article, const QDir &dir)
{
    for (Content *part : article.attachments()) {
        // The file name comes from the poster: safeFileName() keeps it inside the directory.
        const QString name = safeFileName(
            attachmentFileName(part), QStringLiteral("file-%1").arg(part->index().toString()));
        const QByteArray data = part->decodedContent();
        if (!saveFile(dir, name, data))
            return false;
        std::printf("%s\t%s\t%d bytes\n", qPrintable(name),
            part->contentType()->mimeType().constData(), int(data.size()));
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: news_files DIR ARTICLE...\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(dir.path())) {
        std::fprintf(stderr, "news_files: cannot make the directory\n");
        return 2;
    }
    PartJoiner joiner; // one split file at most, in this example
    for (int i = 2; i < argc; ++i) {
        QFile file(QString::fromLocal8Bit(argv[i]));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "news_files: %s\n", qPrintable(file.errorString()));
            return 2;
        }
        const QByteArray bytes = CRLFtoLF(file.readAll());
        NewsArticle article;
        article.setContent(bytes);
        article.parse();
        const Headers::Subject *subject = article.subject();
        std::printf("%s: %s\n", qPrintable(QFileInfo(file).fileName()),
            subject ? qPrintable(subject->asUnicodeString()) : "");
        // One piece of a split file: its bytes are whole only with the other pieces.
        if (article.contentType()->isPartial()) {
            if (!joiner.addPiece(bytes))
                std::printf("  piece refused: %s\n", qPrintable(joiner.errorString()));
            continue;
        }
        if (!saveFiles(article, dir)) {
            std::fprintf(stderr, "news_files: cannot write into %s\n", qPrintable(dir.path()));
            return 1;
        }
    }
    if (joiner.kind() == PartJoiner::Unknown)
        return 0;
    if (!joiner.isComplete()) {
        std::printf(
            "split file incomplete: %d of %d pieces\n", joiner.pieceCount(), joiner.total());
        return 1;
    }
    const QString name = safeFileName(joiner.fileName(), QStringLiteral("joined"));
    if (!saveFile(dir, name, joiner.joined())) {
        std::fprintf(stderr, "news_files: cannot write %s\n", qPrintable(name));
        return 1;
    }
    std::printf("%s\tjoined from %d pieces\t%d bytes\n", qPrintable(name), joiner.pieceCount(),
        int(joiner.joined().size()));
    return 0;
}
