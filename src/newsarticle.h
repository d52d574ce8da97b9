// SPDX-License-Identifier: LGPL-2.1-or-later
// A Usenet news article: a message with typed access to the news headers.
#ifndef ENVOLO_NEWSARTICLE_H
#define ENVOLO_NEWSARTICLE_H

#include <envolo/envolo_export.h>
#include <envolo/headers.h>
#include <envolo/message.h>

namespace Envolo {

/// The root node of a news article. Assembling adds an empty Lines header when there is none
/// (written only once a line count is set), then completes the head as a Message does.
class ENVOLO_EXPORT NewsArticle : public Message
{
public:
    NewsArticle();
    ~NewsArticle() override;

    /// Adds an empty Lines header when there is none, then assembles as a Message.
    QByteArray assembleHeaders() override;

    /// The "Lines" header. The typed getters follow the rule of Message's.
    Headers::Lines *lines(bool create = false);
    /// The "Control" header of a control message.
    Headers::Control *control(bool create = false);
    /// The "Supersedes" header: the article this one replaces.
    Headers::Supersedes *supersedes(bool create = false);
    /// The "Mail-Copies-To" header.
    Headers::MailCopiesTo *mailCopiesTo(bool create = false);
    /// The "Newsgroups" header: the groups the article is posted to.
    Headers::Newsgroups *newsgroups(bool create = false);
    /// The "Followup-To" header.
    Headers::FollowUpTo *followUpTo(bool create = false);

private:
    Q_DISABLE_COPY(NewsArticle)
};

} // namespace Envolo

#endif
