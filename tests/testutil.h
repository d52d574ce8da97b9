// SPDX-License-Identifier: LGPL-2.1-or-later
// Shared helpers of the unit tests.
#ifndef ENVOLO_TESTUTIL_H
#define ENVOLO_TESTUTIL_H

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

namespace TestUtil {

/// The shared message corpus: $ENVOLO_CORPUS_DIR, else ../shared/corpus beside the project;
/// empty when neither exists (corpus tests then QSKIP).
inline QString corpusDir()
{
    const QByteArray fromEnv = qgetenv("ENVOLO_CORPUS_DIR");
    const QString dir = fromEnv.isEmpty() ? QStringLiteral(ENVOLO_TEST_CORPUS_DIR)
                                          : QString::fromLocal8Bit(fromEnv);
    return QDir(dir).exists() ? dir : QString();
}

/// Every message file of the corpus (role "message" or "split" in INDEX.tsv), sorted.
inline QStringList corpusMessages()
{
    QStringList result;
    const QString dir = corpusDir();
    if (dir.isEmpty())
        return result;
    QFile index(dir + QStringLiteral("/INDEX.tsv"));
    if (!index.open(QIODevice::ReadOnly))
        return result;
    while (!index.atEnd()) {
        const QList<QByteArray> columns = index.readLine().split('\t');
        if (columns.size() > 2 && (columns.at(2) == "message" || columns.at(2) == "split"))
            result << dir + QLatin1Char('/') + QString::fromUtf8(columns.at(0));
    }
    result.sort();
    return result;
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// CRLF and lone CR-before-LF pairs to LF, as callers must do before handing bytes over.
inline QByteArray toLf(QByteArray data)
{
    return data.replace("\r\n", "\n");
}

} // namespace TestUtil

#endif
