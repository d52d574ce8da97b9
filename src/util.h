// SPDX-License-Identifier: LGPL-2.1-or-later
// Free functions on header text, encodings, boundaries, content classes and bidirectional text.
#ifndef ENVOLO_UTIL_H
#define ENVOLO_UTIL_H

#include <envolo/envolo_export.h>

#include <QByteArray>
#include <QString>
#include <QVector>

#include <cstddef>

namespace Envolo {

namespace Headers {
enum contentEncoding : int; // the transfer encodings, in envolo/headers.h
} // namespace Headers

// ---- Header text --------------------------------------------------------------------------

/// The header value on one line: every line break and the white space around it become one
/// space, none at the very start or end.
ENVOLO_EXPORT QByteArray unfoldHeader(const QByteArray &header);
/// unfoldHeader() of the @p len bytes at @p header.
ENVOLO_EXPORT QByteArray unfoldHeader(const char *header, size_t len);
/// The complete header line @p header (name and colon included) broken with LFs before spaces
/// so that lines stay within 78 bytes where possible; shorter lines are returned as they are.
ENVOLO_EXPORT QByteArray foldHeader(const QByteArray &header);
/// The index of the LF that ends the header field whose value starts at @p dataBegin of the
/// header block @p src, or the block's size when no LF ends it; -1 for a negative start.
/// @p dataBegin moves past a line break that directly follows the colon; @p folded (may be
/// null) tells whether continuation lines were met.
ENVOLO_EXPORT int headerFieldEnd(const QByteArray &src, int &dataBegin, bool *folded);
/// The unfolded value of the first header called @p name in the header block @p src; a null
/// array when there is no such header, an empty one for an empty value.
ENVOLO_EXPORT QByteArray extractHeader(const QByteArray &src, const QByteArray &name);
/// @p s with every CR LF turned into LF; @p s itself when it has none.
ENVOLO_EXPORT QByteArray CRLFtoLF(const QByteArray &s);
/// CRLFtoLF() of the NUL-terminated @p s.
ENVOLO_EXPORT QByteArray CRLFtoLF(const char *s);
/// @p s with every LF turned into CR LF; @p s itself when it has no LF or its first LF already
/// follows a CR.
ENVOLO_EXPORT QByteArray LFtoCRLF(const QByteArray &s);
/// @p s with every CR turned into LF; @p s itself when it has no CR or its first CR is followed
/// by an LF.
ENVOLO_EXPORT QByteArray CRtoLF(const QByteArray &s);
/// CRtoLF() of the NUL-terminated @p s.
ENVOLO_EXPORT QByteArray CRtoLF(const char *s);
/// Drops the double quotes of @p str and, inside them, the backslashes of escaped characters.
ENVOLO_EXPORT void removeQuotes(QByteArray &str);
/// Drops the double quotes of @p str and, inside them, the backslashes of escaped characters.
ENVOLO_EXPORT void removeQuotes(QString &str);
/// Escapes double quotes and backslashes of @p str with a backslash and encloses it in double
/// quotes when it holds a special character or @p forceQuotes is set.
ENVOLO_EXPORT void addQuotes(QByteArray &str, bool forceQuotes);
/// Escapes double quotes and backslashes of @p str with a backslash and encloses it in double
/// quotes when it holds a special character or @p forceQuotes is set.
ENVOLO_EXPORT void addQuotes(QString &str, bool forceQuotes);

// ---- Encoded words ------------------------------------------------------------------------

/// The wire form of @p text in @p charset (the locale's codec when Qt does not know it, UTF-8
/// when it cannot hold the text): plain 7-bit text as it is, otherwise the span of words that
/// need encoding as one encoded word, Q form for ISO-8859 charsets and B form for the rest.
/// Line breaks are always encoded; with @p addressMode so are the address specials.
ENVOLO_EXPORT QByteArray encodeRFC2047Text(
    const QString &text, const QByteArray &charset, bool addressMode);

// ---- Encodings, charsets and boundaries ----

/// Whether every UTF-16 unit of @p text lies in U+0001..U+007F; true for an empty string.
ENVOLO_EXPORT bool isUsAscii(const QString &text);

/// The display name of @p encoding ("7bit", "quoted-printable", ...); "unknown" for any
/// value outside the enumeration.
ENVOLO_EXPORT QString nameForEncoding(Headers::contentEncoding encoding);

/// The transfer encodings that can carry @p data, best first; data holding a NUL byte
/// gives base64 only.
ENVOLO_EXPORT QVector<Headers::contentEncoding> encodingsForData(const QByteArray &data);

/// Switches Outlook-style attachment file names (non-ASCII values as an encoded word in a quoted
/// string instead of the extended "*=" form) on or off for the whole process. Any thread may
/// switch it; trees being written on other threads at that moment may see either setting.
ENVOLO_EXPORT void setUseOutlookAttachmentEncoding(bool violateStandard);

/// Whether Outlook-style attachment file names are written; false unless switched on.
ENVOLO_EXPORT bool useOutlookAttachmentEncoding();

/// A string unique to this process and moment: a decimal number, a full stop and ten
/// random letters and digits, drawn from a generator seeded once per process from the system's
/// entropy. Safe to call from several threads at once.
ENVOLO_EXPORT QByteArray uniqueIdString();

/// A fresh multipart boundary: "nextPart" followed by a unique string.
ENVOLO_EXPORT QByteArray multiPartBoundary();

// ---- Content classification ----

class Content;
class Message;

/// Whether @p content is part of a signature or an encryption: an OpenPGP or S/MIME
/// application type, or "application/octet-stream" named "msg.asc" or "encrypted.asc".
ENVOLO_EXPORT bool isCryptoPart(Content *content);
/// Whether @p content is an attachment: a "message/rfc822" part, or a part with a file name,
/// a name or the disposition "attachment" that is neither the text part of its message nor
/// a crypto part. False for a multipart node and for null.
ENVOLO_EXPORT bool isAttachment(Content *content);
/// Whether @p content or a node below it is an attachment; "multipart/related" nodes are not
/// searched. False for null.
ENVOLO_EXPORT bool hasAttachment(Content *content);
/// Whether @p content is "text/calendar"; false without a Content-Type and for null.
ENVOLO_EXPORT bool isInvitation(Content *content);
/// Whether @p content or a node below a multipart is an invitation; nodes without a
/// Content-Type get an empty one on the way. False for null.
ENVOLO_EXPORT bool hasInvitation(Content *content);

/// Whether @p message is signed, by its own type or that of its main body part (a missing
/// Content-Type is created). False for null.
ENVOLO_EXPORT bool isSigned(Message *message);
/// Whether @p message is encrypted, by its own type or that of its main body part (a missing
/// Content-Type is created). False for null.
ENVOLO_EXPORT bool isEncrypted(Message *message);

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
