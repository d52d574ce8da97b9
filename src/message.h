// SPDX-License-Identifier: LGPL-2.1-or-later
// A whole mail message: the root of a content tree, with typed access to its headers.
#ifndef ENVOLO_MESSAGE_H
#define ENVOLO_MESSAGE_H

#include <envolo/content.h>
#include <envolo/envolo_export.h>
#include <envolo/headers.h>

#include <QByteArray>
#include <QString>

namespace Envolo {

/// The root node of a mail message. Assembling completes its head with Date, From (written
/// only once filled) and "MIME-Version: 1.0". A "message/rfc822" body anywhere in a tree is
/// parsed into a Message too.
class ENVOLO_EXPORT Message : public Content
{
public:
    Message();
    ~Message() override;

    /// Completes the head (see the class), then writes every non-empty header.
    QByteArray assembleHeaders() override;

    /// The node holding the main body: the message itself when it is not multipart, else
    /// searched in the first part, or chosen by exact @p type below multipart/alternative.
    /// Null when there is none of that type.
    Content *mainBodyPart(const QByteArray &type = QByteArray());
    /// "message/rfc822".
    static QString mimeType();

    /// The "Date" header. The typed getters return the first header of their name, or, when
    /// there is none and @p create is true, a new empty one appended to the head; otherwise
    /// null. The header stays owned by the message.
    Headers::Date *date(bool create = false);
    /// The "From" header: the authors.
    Headers::From *from(bool create = false);
    /// The "Message-ID" header.
    Headers::MessageID *messageID(bool create = false);
    /// The "Subject" header.
    Headers::Subject *subject(bool create = false);
    /// The "Organization" header.
    Headers::Organization *organization(bool create = false);
    /// The "Reply-To" header.
    Headers::ReplyTo *replyTo(bool create = false);
    /// The "To" header.
    Headers::To *to(bool create = false);
    /// The "Cc" header.
    Headers::Cc *cc(bool create = false);
    /// The "Bcc" header.
    Headers::Bcc *bcc(bool create = false);
    /// The "References" header: the message identifiers of the thread.
    Headers::References *references(bool create = false);
    /// The "User-Agent" header.
    Headers::UserAgent *userAgent(bool create = false);
    /// The "In-Reply-To" header.
    Headers::InReplyTo *inReplyTo(bool create = false);
    /// The "Sender" header.
    Headers::Sender *sender(bool create = false);

private:
    Q_DISABLE_COPY(Message)
};

} // namespace Envolo

#endif
