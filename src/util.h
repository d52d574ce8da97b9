// SPDX-License-Identifier: LGPL-2.1-or-later
// Free functions on header text, encodings, boundaries, content classes and bidirectional text.
#ifndef ENVOLO_UTIL_H
#define ENVOLO_UTIL_H

#include <envolo/envolo_export.h>
#include <envolo/headers.h>

#include <QByteArray>
#include <QString>
#include <QVector>

namespace Envolo {

// ---- Encodings, charsets and boundaries ----

/// Whether every UTF-16 unit of @p text lies in U+0001..U+007F; true for an empty string.
ENVOLO_EXPORT bool isUsAscii(const QString &text);

/// The display name of @p encoding ("7bit", "quoted-printable", ...); "unknown" for any
/// value outside the enumeration.
ENVOLO_EXPORT QString nameForEncoding(Headers::contentEncoding encoding);

/// The transfer encodings that can carry @p data, best first; data holding a NUL byte
/// gives base64 only.
ENVOLO_EXPORT QVector<Headers::contentEncoding> encodingsForData(const QByteArray &data);

/// Switches Outlook-style (RFC 2047 instead of RFC 2231) attachment file names on or off
/// for the whole process.
ENVOLO_EXPORT void setUseOutlookAttachmentEncoding(bool violateStandard);

/// Whether Outlook-style attachment file names are written; false unless switched on.
ENVOLO_EXPORT bool useOutlookAttachmentEncoding();

/// A string unique to this process and moment: a decimal number, a full stop and ten
/// random letters and digits. Draws on the C library's rand() without seeding it.
ENVOLO_EXPORT QByteArray uniqueIdString();

/// A fresh multipart boundary: "nextPart" followed by a unique string.
ENVOLO_EXPORT QByteArray multiPartBoundary();

// ---- Bidirectional-text guards ----

/// @p text with a PDF added for every embedding or override left open (inside a final
/// double quote, if there is one) and every PDF that closes nothing removed; each repair
/// is logged as possible spoofing.
ENVOLO_EXPORT QString balanceBidiState(const QString &text);

/// @p text without the characters that open embeddings and overrides (LRE, RLE, LRO, RLO);
/// PDF characters stay.
ENVOLO_EXPORT QString removeBidiControlChars(const QString &text);

} // namespace Envolo

#endif
