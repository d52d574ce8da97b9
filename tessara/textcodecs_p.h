// SPDX-License-Identifier: LGPL-2.1-or-later
// Text-codec helpers that Tessara and Envolo both compile (not installed; each library keeps
// its own copy of the per-thread cache).
#ifndef TESSARA_TEXTCODECS_P_H
#define TESSARA_TEXTCODECS_P_H

#include <tessara/tessara_export.h>

#include <QByteArray>
#include <QString>
#include <QTextCodec>
#include <QVector>

namespace Tessara {
namespace Internal {

/// QTextCodec::codecForName(@p name) under one lock for the whole process, both libraries'
/// caches included. Qt guards its codec list with a lock of its own, which ThreadSanitizer
/// cannot see; ours orders the codec one thread creates before the threads that then use it,
/// and costs nothing on this cold path.
TESSARA_EXPORT QTextCodec *lockedCodecForName(const QByteArray &name);

/// QTextCodec::codecForName(@p name), remembered per thread for names that were found: Qt
/// resolves every name through ICU on each call, and a codec it found stays for good.
inline QTextCodec *cachedTextCodec(const QByteArray &name)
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
    // A terminated deep copy: the name may be a view, and Qt reads up to a NUL.
    const QByteArray key(name.constData(), name.size());
    QTextCodec *const codec = lockedCodecForName(key);
    // Names not found are not remembered: a codec made later may answer to them.
    if (codec) {
        entries[next] = Entry { key, codec };
        next = (next + 1) % size;
    }
    return codec;
}

inline int replacementCount(const QString &text)
{
    return int(text.count(QChar(QChar::ReplacementCharacter)));
}

/// @p bytes, which are pieces ending at @p pieceEnds, in @p codec. They are converted together,
/// so that a character split between two pieces comes out whole. Stateful charsets such as
/// ISO-2022-JP shift back to ASCII at every piece end, and a converter can choke on that shift
/// meeting the next piece's opening one: when converting piece by piece gives fewer
/// replacement characters, that conversion is taken instead.
inline QString toUnicodeTogetherOrByPiece(
    QTextCodec *codec, const QByteArray &bytes, const QVector<int> &pieceEnds)
{
    QString joined = codec->toUnicode(bytes);
    if (pieceEnds.size() < 2 || replacementCount(joined) == 0)
        return joined;
    QString separate;
    int from = 0;
    for (const int end : pieceEnds) {
        separate += codec->toUnicode(bytes.constData() + from, end - from);
        from = end;
    }
    return replacementCount(separate) < replacementCount(joined) ? separate : joined;
}

} // namespace Internal
} // namespace Tessara

#endif
