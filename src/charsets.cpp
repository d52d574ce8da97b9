// SPDX-License-Identifier: LGPL-2.1-or-later
#include "charsets_p.h"

#include <QTextCodec>

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

namespace {

// Interned names are static data (reference count -1, as QByteArrayLiteral makes them): copying
// one on any thread writes nothing shared, and the bytes stay where they are for good.
QByteArray permanentCopy(const QByteArray &name)
{
    const int size = name.size();
    constexpr qptrdiff offset = sizeof(QByteArrayData);
    char *const block = new char[offset + size + 1];
    QByteArrayData *const header = new (block)
        QByteArrayData Q_STATIC_BYTE_ARRAY_DATA_HEADER_INITIALIZER_WITH_OFFSET(size, offset);
    std::memcpy(block + offset, name.constData(), size_t(size));
    block[offset + size] = '\0';
    return QByteArray(QByteArrayDataPtr { header });
}

bool sameCharset(const QByteArray &entry, const QByteArray &name)
{
    // Compared with its length: name may be a view into a header that is not NUL-terminated.
    return entry.size() == name.size()
        && qstrnicmp(entry.constData(), name.constData(), uint(name.size())) == 0;
}

// The charsets of nearly every message, in the order they are most often met: found without a
// lock or a shared write.
const QByteArray *commonCharsetFor(const QByteArray &name)
{
    static const QByteArray common[] = {
        QByteArrayLiteral("UTF-8"),
        QByteArrayLiteral("ISO-8859-1"),
        QByteArrayLiteral("US-ASCII"),
        QByteArrayLiteral("WINDOWS-1252"),
        QByteArrayLiteral("ISO-8859-15"),
        QByteArrayLiteral("ISO-8859-2"),
        QByteArrayLiteral("WINDOWS-1250"),
        QByteArrayLiteral("WINDOWS-1251"),
        QByteArrayLiteral("KOI8-R"),
        QByteArrayLiteral("ISO-2022-JP"),
        QByteArrayLiteral("SHIFT_JIS"),
        QByteArrayLiteral("EUC-JP"),
        QByteArrayLiteral("GB2312"),
        QByteArrayLiteral("GBK"),
        QByteArrayLiteral("GB18030"),
        QByteArrayLiteral("BIG5"),
        QByteArrayLiteral("EUC-KR"),
        QByteArrayLiteral("ISO-8859-7"),
        QByteArrayLiteral("ISO-8859-9"),
        QByteArrayLiteral("WINDOWS-1256"),
        QByteArrayLiteral("UTF-16"),
        QByteArrayLiteral("UTF-7"),
    };
    for (const QByteArray &entry : common) {
        if (sameCharset(entry, name))
            return &entry;
    }
    return nullptr;
}

// The other names met so far, in the order they came. Readers walk the list without a lock;
// a writer appends under the lock, so a node is published whole and never moves.
struct GrownCharset
{
    QByteArray name;
    std::atomic<GrownCharset *> next { nullptr };
};

struct GrownCharsets
{
    std::atomic<GrownCharset *> first { nullptr };
    GrownCharset *last = nullptr; // guarded by lock
    std::mutex lock;
};

GrownCharsets &grownCharsets()
{
    // Never destroyed: names handed out stay valid while other threads still run at exit.
    static GrownCharsets *const table = new GrownCharsets;
    return *table;
}

const QByteArray *grownCharsetFor(const GrownCharsets &table, const QByteArray &name)
{
    for (const GrownCharset *entry = table.first.load(std::memory_order_acquire); entry;
         entry = entry->next.load(std::memory_order_acquire)) {
        if (sameCharset(entry->name, name))
            return &entry->name;
    }
    return nullptr;
}

QByteArray appendCharset(GrownCharsets &table, const QByteArray &name)
{
    const std::lock_guard<std::mutex> guard(table.lock);
    // Another thread may have appended it since the unlocked look.
    if (const QByteArray *found = grownCharsetFor(table, name))
        return *found;
    auto *const entry = new GrownCharset;
    // A deep copy: toUpper() hands back a view unchanged when the name is upper-case already.
    entry->name = permanentCopy(QByteArray(name.constData(), name.size()).toUpper());
    if (table.last)
        table.last->next.store(entry, std::memory_order_release);
    else
        table.first.store(entry, std::memory_order_release);
    table.last = entry;
    return entry->name;
}

} // namespace

namespace Envolo {

QByteArray internCharsetName(const QByteArray &name)
{
    if (const QByteArray *common = commonCharsetFor(name))
        return *common;
    GrownCharsets &table = grownCharsets();
    if (const QByteArray *grown = grownCharsetFor(table, name))
        return *grown;
    return appendCharset(table, name);
}

QTextCodec *codecForCharset(const QByteArray &name)
{
    struct Entry
    {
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
    return name ? codecForCharset(QByteArray::fromRawData(name, int(std::strlen(name)))) : nullptr;
}

QByteArray defaultCharsetName()
{
    static const QByteArray latin1 = internCharsetName(QByteArrayLiteral("ISO-8859-1"));
    return latin1;
}

} // namespace Envolo
