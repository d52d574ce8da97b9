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

/// Appends unfoldHeader() of the @p len bytes at @p header.
void appendUnfolded(QByteArray &out, const char *header, size_t len);

/// Whether the @p len bytes at @p text read (in ISO-8859-1, holding no encoded word) as free
/// text that appendRFC2047Text() writes back as the same bytes: US-ASCII without NUL, ESC, CR,
/// LF and "=?".
bool isPlainFreeText(const char *text, int len);

/// Folds the header line that starts at @p from and runs to the end of @p text as foldHeader()
/// would, in place.
void foldHeaderTail(QByteArray &text, int from);

} // namespace Envolo

#endif
