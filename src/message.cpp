// SPDX-License-Identifier: LGPL-2.1-or-later
#include <envolo/message.h>
#include <envolo/newsarticle.h>

#include "content_p.h"

namespace {

// "multipart" followed by "/" or nothing, without regard to case.
bool isMultipartType(const QByteArray &mimeType)
{
    // qstrnicmp() compares both lengths as well, so this first test holds only for the bare nine
    // letters. The second looks at a nine-byte prefix and then at byte 9: "Multipart/mixed"
    // passes, "multipartx/y" does not. The size check comes first because at(9) needs a tenth
    // byte.
    return qstrnicmp(mimeType.constData(), mimeType.size(), "multipart", 9) == 0
        || (mimeType.size() > 9 && qstrnicmp(mimeType.constData(), 9, "multipart", 9) == 0
            && mimeType.at(9) == '/');
}

QByteArray subtypeOf(const QByteArray &mimeType)
{
    // "multipart/alternative" has its slash at 9 and gives "alternative"; a bare "multipart" gives
    // an empty subtype. Letter case is kept.
    const int slash = mimeType.indexOf('/');
    return slash < 0 ? QByteArray() : mimeType.mid(slash + 1);
}

} // namespace

namespace Envolo {

Message::Message() : Content(nullptr) { }

Message::~Message() = default;

QByteArray Message::assembleHeaders()
{
    // The headers added here stay in the message after the call, so assembling again finds them
    // and adds no second set.
    if (!hasHeader(Headers::Date::staticType()))
        appendHeader(new Headers::Date);
    if (!hasHeader(Headers::From::staticType()))
        appendHeader(new Headers::From);
    // Whatever object carries the name gets the value, so the head never has two of them.
    Headers::Base *version = headerByType(Headers::MIMEVersion::staticType());
    if (!version) {
        version = new Headers::MIMEVersion;
        appendHeader(version);
    }
    // This runs for a header that was already there too, so a parsed value of "2.0" is replaced by
    // "1.0".
    version->from7BitString(QByteArrayLiteral("1.0"));
    // Must come last: it writes the head, and headers added after it would be left out of the
    // result.
    return Content::assembleHeaders();
}

Content *Message::mainBodyPart(const QByteArray &type)
{
    // Each round either returns or goes one level down. Asked for "text/html", a multipart/mixed
    // whose first part is a multipart/alternative of text/plain and text/html takes two rounds and
    // gives the second alternative.
    Content *c = this;
    while (c) {
        // Creating the header keeps the pointer usable for a node without a Content-Type, at the
        // price that a search can add headers to the tree.
        const QByteArray mimeType = c->contentType(/*create=*/true)->mimeType();
        if (!isMultipartType(mimeType))
            return (type.isEmpty() || type == mimeType) ? c : nullptr;
        const QVector<Content *> contents = c->contents();
        if (contents.isEmpty())
            return nullptr;
        if (subtypeOf(mimeType) == "alternative") {
            if (type.isEmpty())
                return contents.constFirst();
            // Only the direct children are compared, byte for byte; a match nested inside one of
            // them is not looked for.
            for (Content *part : contents) {
                if (part->contentType(/*create=*/true)->mimeType() == type)
                    return part;
            }
            return nullptr;
        }
        // For other multipart types the later siblings are never searched, so an attachment behind
        // the first part cannot be taken for the body.
        c = contents.constFirst();
    }
    return nullptr;
}

QString Message::mimeType()
{
    return QStringLiteral("message/rfc822");
}

Headers::Date *Message::date(bool create)
{
    return typedHeader<Headers::Date>(this, create);
}
Headers::From *Message::from(bool create)
{
    return typedHeader<Headers::From>(this, create);
}
Headers::MessageID *Message::messageID(bool create)
{
    return typedHeader<Headers::MessageID>(this, create);
}
Headers::Subject *Message::subject(bool create)
{
    return typedHeader<Headers::Subject>(this, create);
}
Headers::Organization *Message::organization(bool create)
{
    return typedHeader<Headers::Organization>(this, create);
}
Headers::ReplyTo *Message::replyTo(bool create)
{
    return typedHeader<Headers::ReplyTo>(this, create);
}
Headers::To *Message::to(bool create)
{
    return typedHeader<Headers::To>(this, create);
}
Headers::Cc *Message::cc(bool create)
{
    return typedHeader<Headers::Cc>(this, create);
}
Headers::Bcc *Message::bcc(bool create)
{
    return typedHeader<Headers::Bcc>(this, create);
}
Headers::References *Message::references(bool create)
{
    return typedHeader<Headers::References>(this, create);
}
Headers::UserAgent *Message::userAgent(bool create)
{
    return typedHeader<Headers::UserAgent>(this, create);
}
Headers::InReplyTo *Message::inReplyTo(bool create)
{
    return typedHeader<Headers::InReplyTo>(this, create);
}
Headers::Sender *Message::sender(bool create)
{
    return typedHeader<Headers::Sender>(this, create);
}

NewsArticle::NewsArticle() = default;
NewsArticle::~NewsArticle() = default;

QByteArray NewsArticle::assembleHeaders()
{
    // Has to precede the base call, which already writes the head. An existing Lines header keeps
    // its value.
    if (!hasHeader(Headers::Lines::staticType()))
        appendHeader(new Headers::Lines);
    return Message::assembleHeaders();
}

Headers::Lines *NewsArticle::lines(bool create)
{
    return typedHeader<Headers::Lines>(this, create);
}
Headers::Control *NewsArticle::control(bool create)
{
    return typedHeader<Headers::Control>(this, create);
}
Headers::Supersedes *NewsArticle::supersedes(bool create)
{
    return typedHeader<Headers::Supersedes>(this, create);
}
Headers::MailCopiesTo *NewsArticle::mailCopiesTo(bool create)
{
    return typedHeader<Headers::MailCopiesTo>(this, create);
}
Headers::Newsgroups *NewsArticle::newsgroups(bool create)
{
    return typedHeader<Headers::Newsgroups>(this, create);
}
Headers::FollowUpTo *NewsArticle::followUpTo(bool create)
{
    return typedHeader<Headers::FollowUpTo>(this, create);
}

} // namespace Envolo
