// SPDX-License-Identifier: LGPL-2.1-or-later
#include "filenames.h"

#include <envolo/content.h>
#include <envolo/headers.h>

namespace {

// Most file systems take 255 bytes per name; leave room for a "-N" suffix.
constexpr int maxNameBytes = 240;

bool isUnsafeChar(QChar c)
{
    // Works on single UTF-16 units; the second range takes in DEL (0x7f) as well as the C1
    // controls.
    const ushort u = c.unicode();
    if (u < 0x20 || (u >= 0x7f && u <= 0x9f))
        return true;
    // Bidirectional overrides and marks let "gpj.exe" read as "exe.jpg".
    return u == 0x061c || u == 0x200e || u == 0x200f || (u >= 0x202a && u <= 0x202e)
        || (u >= 0x2066 && u <= 0x2069);
}

// Cuts @p name to maxNameBytes of UTF-8, keeping a short extension.
QString truncated(const QString &name)
{
    // The limit counts encoded bytes, not characters: 100 characters of three bytes each make 300
    // and get cut.
    if (name.toUtf8().size() <= maxNameBytes)
        return name;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot at position 0 starts no extension, so ".profile" is all stem. The 16 includes the dot;
    // a longer tail is cut like the rest of the name.
    const QString extension = (dot > 0 && name.size() - dot <= 16) ? name.mid(dot) : QString();
    QString stem = name.left(name.size() - extension.size());
    while (!stem.isEmpty() && (stem + extension).toUtf8().size() > maxNameBytes) {
        stem.chop(1);
        // Chopping the low half of a surrogate pair leaves a lone high half, which has to go too.
        if (!stem.isEmpty() && stem.at(stem.size() - 1).isHighSurrogate())
            stem.chop(1);
    }
    return stem + extension;
}

} // namespace

namespace Envolo {

QString attachmentFileName(Content *attachment)
{
    if (!attachment)
        return QString();
    QString name;
    if (const auto *disposition = attachment->contentDisposition(/*create=*/false))
        name = disposition->filename();
    // An empty filename parameter counts as missing.
    if (name.isEmpty()) {
        if (const auto *type = attachment->contentType(/*create=*/false))
            name = type->name();
    }
    return name;
}

QString safeFileName(const QString &proposed, const QString &fallback)
{
    QString name = proposed;
    // An absent separator gives -1, so the later of the two wins: "a/b\c.txt" becomes "c.txt".
    const int slash = qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (slash >= 0)
        name = name.mid(slash + 1);
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':') && name.at(0).unicode() < 0x80
        && name.at(0).isLetter())
        name = name.mid(2);
    // Trimming comes before the dot checks so that " .. " is also caught.
    name = name.trimmed();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return fallback;
    for (const QChar c : qAsConst(name)) {
        if (isUnsafeChar(c))
            return fallback;
    }
    return truncated(name);
}

} // namespace Envolo
