// SPDX-License-Identifier: LGPL-2.1-or-later
// Guards against display names that reverse the text after them with bidi formatting.
#include <envolo/util.h>

#include "envolo_debug.h"

#include <algorithm>

namespace {

constexpr ushort LRE = 0x202A;
constexpr ushort RLE = 0x202B;
constexpr ushort PDF = 0x202C;
constexpr ushort LRO = 0x202D;
constexpr ushort RLO = 0x202E;

bool isOpener(ushort c)
{
    return c == LRE || c == RLE || c == LRO || c == RLO;
}

} // namespace

namespace Envolo {

QString balanceBidiState(const QString &text)
{
    // Stray PDFs are dropped by moving the rest down in one pass: removing each in place
    // would make a text of many of them quadratic.
    QString result = text;
    int open = 0;
    int kept = -1; // the write position once a PDF has been dropped
    for (int i = 0; i < text.size(); ++i) {
        const ushort c = text.at(i).unicode();
        if (isOpener(c)) {
            ++open;
        } else if (c == PDF) {
            if (open <= 0) {
                // A closer with nothing to close could end an embedding of the surrounding
                // text.
                qCWarning(ENVOLO_LOG).noquote()
                    << "Possible Unicode spoofing (unexpected PDF) detected in" << text;
                if (kept < 0)
                    kept = i;
                continue;
            }
            --open;
        }
        if (kept >= 0)
            result[kept++] = text.at(i);
    }
    if (kept >= 0)
        result.truncate(kept);

    if (open > 0) {
        qCWarning(ENVOLO_LOG).noquote() << "Possible Unicode spoofing detected in" << text;
        // Close inside a final double quote, so a quoted display name stays well-formed.
        for (; open > 0; --open) {
            if (result.endsWith(QLatin1Char('"')))
                result.insert(result.size() - 1, QChar(PDF));
            else
                result.append(QChar(PDF));
        }
    }
    return result;
}

QString removeBidiControlChars(const QString &text)
{
    // Most text holds none: one look over it, and the text itself is given back.
    if (std::none_of(text.cbegin(), text.cend(), [](QChar c) { return isOpener(c.unicode()); }))
        return text;
    QString result = text;
    result.remove(QChar(LRO));
    result.remove(QChar(RLO));
    result.remove(QChar(LRE));
    result.remove(QChar(RLE));
    return result;
}

} // namespace Envolo
