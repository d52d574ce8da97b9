// SPDX-License-Identifier: LGPL-2.1-or-later
// Charset names shared by every header (not installed).
#ifndef ENVOLO_CHARSETS_P_H
#define ENVOLO_CHARSETS_P_H

#include <QByteArray>
#include <QString>
#include <QTextCodec>

namespace Envolo {

/// The one shared, upper-case copy of the charset @p name (compared without regard to case),
/// cut at its first CR or LF. Safe from any thread; the result is static data, so copies of it
/// write nothing shared.
QByteArray internCharsetName(const QByteArray &name);
/// The charset assumed wherever none is given: "ISO-8859-1", static data like every interned name.
QByteArray defaultCharsetName();
/// QTextCodec::codecForName(@p name), remembered per thread for names that were found: Qt
/// resolves every name through ICU on each call, and a codec it found stays for good.
QTextCodec *codecForCharset(const QByteArray &name);
QTextCodec *codecForCharset(const char *name);
/// @p text converted by @p codec, or to UTF-8 when @p codec cannot hold every character of it
/// (then @p label, the charset name to declare, becomes "utf-8"): no character is ever turned
/// into a replacement silently.
QByteArray fromUnicodeOrUtf8(
    QTextCodec *codec, const QString &text, QTextCodec::ConversionFlags flags, QByteArray &label);

/// Whether the @p size bytes at @p data hold bytes above 0x7F and read as UTF-8 throughout.
bool isEightBitUtf8(const char *data, int size);
/// The charset of unencoded header text @p raw: "UTF-8" when its 8-bit bytes read as UTF-8,
/// otherwise @p fallback.
QByteArray rawTextCharset(const QByteArray &raw, const QByteArray &fallback);
/// Unencoded header bytes as text: UTF-8 when they read so, otherwise ISO-8859-1.
QString eightBitText(const char *data, int size);

} // namespace Envolo

#endif
