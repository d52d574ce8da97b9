// SPDX-License-Identifier: LGPL-2.1-or-later
// Saving attachments under safe names (Envolo::safeFileName) without overwriting a file.
#ifndef ENVOLO_TOOL_SAFENAME_H
#define ENVOLO_TOOL_SAFENAME_H

#include <QByteArray>
#include <QString>

namespace EnvoloTool {

/// @p name with "-N" put before its extension ("a.txt" → "a-2.txt"); @p name itself for 0.
QString numberedFileName(const QString &name, int number);

/// Writes @p data into a new file in @p dir named @p name, or name-1, name-2, … when that
/// exists: an existing file (or symbolic link) is never opened. Gives the path written, or a
/// null string with @p error set.
QString saveNewFile(
    const QString &dir, const QString &name, const QByteArray &data, QString *error);

} // namespace EnvoloTool

#endif
