// SPDX-License-Identifier: LGPL-2.1-or-later
#include "charsets_p.h"

#include "tessara/textcodecs_p.h"

#include <QTextCodec>
#include <QVector>

#include <cstring>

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
    // Compared with its length: name may be a view into a header that is not NUL-terminated.
    for (const QByteArray &entry : qAsConst(table)) {
        if (entry.size() == name.size()
            && qstrnicmp(entry.constData(), name.constData(), uint(name.size())) == 0)
            return entry;
    }
    // A deep copy: toUpper() hands back a view unchanged when the name is upper-case already,
    // and the table outlives any caller's buffer.
    table.append(QByteArray(name.constData(), name.size()).toUpper());
    return table.constLast();
}

QTextCodec *codecForCharset(const QByteArray &name)
{
    return Tessara::Internal::cachedTextCodec(name);
}

QTextCodec *codecForCharset(const char *name)
{
    return name ? codecForCharset(QByteArray::fromRawData(name, int(std::strlen(name))))
                : nullptr;
}

QByteArray defaultCharsetName()
{
    static const QByteArray latin1 = internCharsetName(QByteArrayLiteral("ISO-8859-1"));
    return latin1;
}

} // namespace Envolo
