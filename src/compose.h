// SPDX-License-Identifier: LGPL-2.1-or-later
// Building new messages: text parts, attachments, multiparts and the headers of a reply.
#ifndef ENVOLO_COMPOSE_H
#define ENVOLO_COMPOSE_H

#include <envolo/envolo_export.h>

#include <QByteArray>
#include <QString>
#include <QVector>

namespace Envolo {

class Content;
class Message;

/// Makes @p node a text part holding @p text (LF line ends): Content-Type "text/SUBTYPE"
/// with the charset "us-ascii" for ASCII text and "utf-8" otherwise, the body in that charset
/// with one LF added at its end (decodedText() gives @p text back), and the first transfer
/// encoding encodingsForData() offers for those bytes (7bit, 8bit, quoted-printable or
/// base64; call changeEncoding() for a transport that takes 7-bit data only). Earlier body,
/// parts and Content-Type parameters of @p node are dropped; its other headers stay.
/// Nothing happens for a null @p node.
ENVOLO_EXPORT void setTextContent(
    Content *node, const QString &text, const QByteArray &subtype = QByteArrayLiteral("plain"));

/// A new text part holding @p text, made by setTextContent(); the caller owns it (or hands it
/// to addContent(), createMultipart() or setMultipartContent(), which take it over).
ENVOLO_EXPORT Content *createTextPart(
    const QString &text, const QByteArray &subtype = QByteArrayLiteral("plain"));

/// A new attachment holding @p data byte for byte: Content-Type @p mimeType (when empty, the
/// type mimeTypeForFileName() gives) with the parameter "name", Content-Disposition
/// "attachment" with the parameter "filename", both the last path component of @p fileName
/// (non-ASCII names are written in UTF-8), and base64 transfer encoding. The caller owns it.
ENVOLO_EXPORT Content *createAttachment(
    const QByteArray &data, const QString &fileName, const QByteArray &mimeType = QByteArray());

/// Makes @p node a "multipart/SUBTYPE" node (for example "mixed", "alternative", "related")
/// with a fresh boundary and @p parts as its children, in order; @p node takes them over
/// (null entries are skipped). Earlier body and parts of @p node are deleted, its
/// Content-Type parameters dropped; its other headers stay. Nothing happens for a null
/// @p node.
ENVOLO_EXPORT void setMultipartContent(
    Content *node, const QByteArray &subtype, const QVector<Content *> &parts);

/// A new multipart node made by setMultipartContent(); the caller owns it.
ENVOLO_EXPORT Content *createMultipart(const QByteArray &subtype, const QVector<Content *> &parts);

/// The media type for a file name, by its extension without regard to case (common image,
/// text, document, archive, audio and video types); "application/octet-stream" for an
/// unknown extension or a name without one.
ENVOLO_EXPORT QByteArray mimeTypeForFileName(const QString &fileName);

/// The subject of a reply to a message whose subject is @p subject: "Re: " in front of it,
/// unless it already starts with "Re:" (without regard to case, after leading blanks).
ENVOLO_EXPORT QString replySubject(const QString &subject);

/// @p text quoted for a reply: "> " before every line, ">" alone on an empty one (so
/// that quoting again gives ">> "). A final LF ends the last line rather than starting an
/// empty one; the result ends with an LF unless @p text is empty.
ENVOLO_EXPORT QString quotedText(const QString &text);

/// Sets the headers of @p reply that answer @p original: "To" the mailboxes of its
/// "Reply-To", else of its "From"; "Subject" replySubject() of its subject (in UTF-8 where
/// needed); "In-Reply-To" its Message-ID; "References" its References (or, without them, a
/// single In-Reply-To identifier) followed by its Message-ID. The four headers of @p reply
/// are emptied first, so a header whose source is missing stays empty and is not written.
/// Nothing happens when either is null.
ENVOLO_EXPORT void setReplyHeaders(Message *reply, Message *original);

} // namespace Envolo

#endif
