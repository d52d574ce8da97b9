// SPDX-License-Identifier: LGPL-2.1-or-later
#include "charsets_p.h"
#include "headers_p.h"

#include "tessara/textcodecs_p.h"

#include <QString>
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

QByteArray internCharsetName(const QByteArray &given)
{
    // The name is written into encoded words and extended parameter values.
    const QByteArray name = upToLineBreak(given);
    if (const QByteArray *common = commonCharsetFor(name))
        return *common;
    GrownCharsets &table = grownCharsets();
    if (const QByteArray *grown = grownCharsetFor(table, name))
        return *grown;
    return appendCharset(table, name);
}

QTextCodec *codecForCharset(const QByteArray &name)
{
    return Tessara::Internal::cachedTextCodec(name);
}

QTextCodec *codecForCharset(const char *name)
{
    return name ? codecForCharset(QByteArray::fromRawData(name, int(std::strlen(name)))) : nullptr;
}

QByteArray fromUnicodeOrUtf8(
    QTextCodec *codec, const QString &text, QTextCodec::ConversionFlags flags, QByteArray &label)
{
    QTextCodec::ConverterState state(flags);
    const QByteArray converted = codec->fromUnicode(text.constData(), text.size(), &state);
    if (state.invalidChars == 0)
        return converted;
    label = QByteArrayLiteral("utf-8");
    return text.toUtf8();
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
        // US-ASCII eight bytes at a time: header text is mostly nothing else.
        if (end - p >= 8) {
            quint64 word;
            std::memcpy(&word, p, sizeof word);
            if ((word & 0x8080808080808080ULL) == 0) {
                p += 8;
                continue;
            }
        }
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
