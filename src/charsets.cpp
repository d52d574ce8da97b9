// SPDX-License-Identifier: LGPL-2.1-or-later
#include "charsets_p.h"

#include <QVector>

namespace {

// Process-wide, grows only; unlocked like the rest of the library's header operations.
QVector<QByteArray> &charsetTable()
{
    static QVector<QByteArray> table;
    return table;
}

} // namespace

namespace Envolo {

QByteArray internCharsetName(const QByteArray &name)
{
    QVector<QByteArray> &table = charsetTable();
    for (const QByteArray &entry : qAsConst(table)) {
        if (qstricmp(entry.constData(), name.constData()) == 0)
            return entry;
    }
    table.append(name.toUpper());
    return table.constLast();
}

QByteArray defaultCharsetName()
{
    static const QByteArray latin1 = internCharsetName(QByteArrayLiteral("ISO-8859-1"));
    return latin1;
}

} // namespace Envolo
