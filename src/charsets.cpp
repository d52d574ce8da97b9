// SPDX-License-Identifier: LGPL-2.1-or-later
#include "charsets_p.h"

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

namespace {

// The length of the well-formed UTF-8 sequence at @p p, or 0.
int utf8SequenceLength(const uchar *p, const uchar *const end)
{
    const uchar lead = *p;
    int length = 0;
    uint lowest = 0; // the smallest code point of that length: shorter forms are overlong
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        lowest = 0x80;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        lowest = 0x800;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        lowest = 0x10000;
    } else {
        return 0;
    }
    if (end - p < length)
        return 0;
    uint code = lead & (0x3fu >> (length - 1));
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xc0) != 0x80)
            return 0;
        code = (code << 6) | (p[i] & 0x3fu);
    }
    if (code < lowest || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        return 0;
    return length;
}

} // namespace

bool isEightBitUtf8(const char *data, int size)
{
    const auto *p = reinterpret_cast<const uchar *>(data);
    const uchar *const end = p + size;
    bool eightBit = false;
    while (p != end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const int length = utf8SequenceLength(p, end);
        if (length == 0)
            return false;
        p += length;
        eightBit = true;
    }
    return eightBit;
}

QByteArray rawTextCharset(const QByteArray &raw, const QByteArray &fallback)
{
    static const QByteArray utf8 = internCharsetName(QByteArrayLiteral("UTF-8"));
    return isEightBitUtf8(raw.constData(), raw.size()) ? utf8 : fallback;
}

QString eightBitText(const char *data, int size)
{
    return isEightBitUtf8(data, size) ? QString::fromUtf8(data, size)
                                      : QString::fromLatin1(data, size);
}

} // namespace Envolo
