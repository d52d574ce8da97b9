// SPDX-License-Identifier: LGPL-2.1-or-later
#include "safename.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace EnvoloTool {

QString numberedFileName(const QString &name, int number)
{
    if (number == 0)
        return name;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // A leading dot does not start an extension: ".profile" becomes ".profile-2", and "a.tar.gz"
    // becomes "a.tar-2.gz".
    const int at = dot > 0 ? dot : name.size();
    return name.left(at) + QLatin1Char('-') + QString::number(number) + name.mid(at);
}

QString saveNewFile(const QString &dir, const QString &name, const QByteArray &data, QString *error)
{
    const QDir target(dir);
    for (int number = 0; number < 10000; ++number) {
        const QString path = target.filePath(numberedFileName(name, number));
        QFile file(path);
        // NewOnly creates with O_EXCL: neither a file nor a symbolic link is followed.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // The flush pushes buffered data out now, so that a write error such as a full disk is
            // reported instead of a path.
            if (file.write(data) != data.size() || !file.flush()) {
                *error = path + QStringLiteral(": ") + file.errorString();
                return QString();
            }
            return path;
        }
        // Only a taken name leads to the next number; other failures, such as a missing directory,
        // end the search at once. exists() follows links and is false for a dangling one, hence
        // the second test.
        const QFileInfo info(path);
        if (!info.exists() && !info.isSymLink()) {
            *error = path + QStringLiteral(": ") + file.errorString();
            return QString();
        }
    }
    *error = target.filePath(name) + QStringLiteral(": too many files of that name");
    return QString();
}

} // namespace EnvoloTool
