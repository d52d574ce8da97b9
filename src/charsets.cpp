// SPDX-License-Identifier: LGPL-2.1-or-later
#include "charsets_p.h"
#include "headers_p.h"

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

QByteArray internCharsetName(const QByteArray &given)
{
    // The name is written into encoded words and extended parameter values.
    const QByteArray name = upToLineBreak(given);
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
    struct Entry {
        QByteArray name;
        QTextCodec *codec = nullptr;
    };
    constexpr int size = 8;
    static thread_local Entry entries[size];
    static thread_local int next = 0;
    for (const Entry &entry : entries) {
        if (entry.codec && entry.name == name)
            return entry.codec;
    }
    // A terminated deep copy: name may be a view into a header, and Qt reads up to a NUL.
    const QByteArray key(name.constData(), name.size());
    QTextCodec *const codec = QTextCodec::codecForName(key);
    // Names not found are not remembered: a codec made later may answer to them.
    if (codec) {
        entries[next] = Entry { key, codec };
        next = (next + 1) % size;
    }
    return codec;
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
