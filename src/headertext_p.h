// SPDX-License-Identifier: LGPL-2.1-or-later
// Header text writers shared by the header and address writers (not installed).
#ifndef ENVOLO_HEADERTEXT_P_H
#define ENVOLO_HEADERTEXT_P_H

#include <QByteArray>
#include <QString>

namespace Envolo {

/// Appends US-ASCII @p text as addQuotes(@p forceQuotes) leaves its Latin-1 bytes, without the
/// copies between.
void appendQuotedAscii(QByteArray &out, const QString &text, bool forceQuotes);

/// Appends encodeRFC2047Text(@p text, @p charset, @p addressMode), plain text without a copy
/// between.
void appendRFC2047Text(
    QByteArray &out, const QString &text, const QByteArray &charset, bool addressMode);

/// Folds the header line that starts at @p from and runs to the end of @p text as foldHeader()
/// would, in place.
void foldHeaderTail(QByteArray &text, int from);

} // namespace Envolo

#endif
