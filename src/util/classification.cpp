// SPDX-License-Identifier: LGPL-2.1-or-later
// Attachments, crypto parts and invitations in a content tree.
#include <envolo/util.h>

#include "classification_p.h"

#include <envolo/content.h>
#include <envolo/headers.h>
#include <envolo/message.h>

#include <initializer_list>

namespace Envolo {

// Only remembers the root of the tree that holds the node; the search itself waits until get() is
// first asked.
TopLevelTextPart::TopLevelTextPart(Content *node) : top(node->topLevel()) { }

Content *TopLevelTextPart::get()
{
    // The flag is separate from the result, so a tree in which no text part was found is not
    // searched again.
    if (!known) {
        // The node textContent() finds, without the headers it creates on the way: a node
        // without Content-Type counts as text, as the empty one made for it would.
        QVector<Content *> pending { top };
        // An explicit stack instead of recursion keeps deeply nested messages from exhausting the
        // call stack.
        while (!pending.isEmpty()) {
            Content *node = pending.takeLast();
            const Headers::ContentType *ct = node->contentType(/*create=*/false);
            if (!ct || ct->isText()) {
                part = node;
                break;
            }
            pushInVisitOrder(pending, node->contents());
        }
        known = true;
    }
    return part;
}

bool isCryptoPart(Content *content)
{
    // Asks without creating the header, so classifying a part leaves the tree unchanged.
    const Headers::ContentType *ct = content ? content->contentType(/*create=*/false) : nullptr;
    if (!ct || !ct->isMediatype("application"))
        return false;
    const QByteArray subType = ct->subType().toLower();
    if (subType == "pgp-encrypted" || subType == "pgp-signature" || subType == "pkcs7-mime"
        || subType == "x-pkcs7-mime" || subType == "pkcs7-signature"
        || subType == "x-pkcs7-signature")
        return true;
    // Here only the file name of the disposition decides; a name given in the Content-Type alone
    // is not looked at.
    if (subType == "octet-stream") {
        const Headers::ContentDisposition *cd = content->contentDisposition(/*create=*/false);
        if (!cd)
            return false;
        const QString name = cd->filename().toLower();
        return name == QLatin1String("msg.asc") || name == QLatin1String("encrypted.asc");
    }
    return false;
}

// The order of the tests matters: multiparts, embedded messages, the text part and crypto parts
// are settled before any name is looked at. So an "application/pgp-signature" part named
// "signature.asc" is no attachment, while a nested message is one even without a name.
bool isAttachment(Content *content, TopLevelTextPart &textPart)
{
    if (!content)
        return false;
    const Headers::ContentType *ct = content->contentType(/*create=*/false);
    if (ct) {
        if (ct->isMultipart())
            return false;
        if (ct->isMimeType("message/rfc822"))
            return true;
    }
    // A node without a parent is not excused as the text part, so a message that consists of one
    // named text body counts as an attachment. The parent test also spares such a node the search.
    if (content->parent() && textPart.get() == content)
        return false;
    if (isCryptoPart(content))
        return false;
    const Headers::ContentDisposition *cd = content->contentDisposition(/*create=*/false);
    if (cd && !cd->filename().isEmpty())
        return true;
    if (ct && !ct->name().isEmpty())
        return true;
    // Without any name, only an explicit "attachment" disposition is left to decide; "inline" or
    // no disposition gives false.
    return cd && cd->disposition() == Headers::DispositionAttachment;
}

bool isAttachment(Content *content)
{
    if (!content)
        return false;
    TopLevelTextPart textPart(content);
    return isAttachment(content, textPart);
}

bool hasAttachment(Content *content)
{
    if (!content)
        return false;
    // One finder serves the whole walk, so the tree is searched for its text part at most once,
    // not once per node.
    TopLevelTextPart textPart(content);
    QVector<Content *> pending { content };
    while (!pending.isEmpty()) {
        Content *node = pending.takeLast();
        if (isAttachment(node, textPart))
            return true;
        const Headers::ContentType *ct = node->contentType(/*create=*/false);
        // Other multiparts are opened, but the children of a "related" one stay unseen, so a named
        // inline image there does not count.
        if (ct && ct->isMultipart() && !ct->isSubtype("related"))
            pushInVisitOrder(pending, node->contents());
    }
    return false;
}

bool isInvitation(Content *content)
{
    const Headers::ContentType *ct = content ? content->contentType(/*create=*/false) : nullptr;
    return ct && ct->isMediatype("text") && ct->isSubtype("calendar");
}

bool hasInvitation(Content *content)
{
    if (!content)
        return false;
    QVector<Content *> pending { content };
    while (!pending.isEmpty()) {
        Content *node = pending.takeLast();
        if (isInvitation(node))
            return true;
        // Creating the header is what allows the call on the result without a null check. Unlike
        // hasAttachment(), this walk also enters "multipart/related".
        if (node->contentType(/*create=*/true)->isMultipart())
            pushInVisitOrder(pending, node->contents());
    }
    return false;
}

namespace {

// Whether @p message has one of @p subtypes, or a main body part of one of @p types (asked
// in their order).
bool hasCryptoShape(Message *message, std::initializer_list<const char *> subtypes,
    std::initializer_list<const char *> types)
{
    if (!message)
        return false;
    const Headers::ContentType *ct = message->contentType(/*create=*/true);
    for (const char *subtype : subtypes) {
        // Only the subtype is compared, so "signed" matches whatever the media type before it is.
        if (ct->isSubtype(subtype))
            return true;
    }
    for (const char *type : types) {
        if (message->mainBodyPart(QByteArray(type)))
            return true;
    }
    return false;
}

} // namespace

bool isSigned(Message *message)
{
    return hasCryptoShape(message,
        { "signed", "pgp-signature", "pkcs7-signature", "x-pkcs7-signature" },
        { "multipart/signed", "application/pgp-signature", "application/pkcs7-signature",
            "application/x-pkcs7-signature" });
}

// Judges by type names alone: any "pkcs7-mime" counts as encrypted, without a look at its
// parameters or body.
bool isEncrypted(Message *message)
{
    return hasCryptoShape(message, { "encrypted", "pgp-encrypted", "pkcs7-mime", "x-pkcs7-mime" },
        { "multipart/encrypted", "application/pgp-encrypted", "application/pkcs7-mime",
            "application/x-pkcs7-mime" });
}

} // namespace Envolo
