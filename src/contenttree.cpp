// SPDX-License-Identifier: LGPL-2.1-or-later
// Tree editing of the content node: adding, removing and moving parts, and finding the text
// part and the attachments.
#include "content.h"
#include "content_p.h"

#include "classification_p.h"
#include "message.h"

#include <envolo/headers.h>
#include <envolo/util.h>

#include <algorithm>
#include <utility>

namespace Envolo {

// ---- Record ---------------------------------------------------------------------------------

bool ContentPrivate::holds(const Content *node) const
{
    // A retyped carrier may hold children beside its message; both are owned.
    if (nestedMessage && nestedMessage.data() == node)
        return true;
    // A node just added sits at one end; look there before scanning.
    if (children.isEmpty())
        return false;
    if (children.constLast() == node || children.constFirst() == node)
        return true;
    return std::find(children.cbegin(), children.cend(), node) != children.cend();
}

bool ContentPrivate::canAdopt(const Content *q, const Content *node)
{
    if (!node)
        return false;
    for (const Content *p = q; p; p = p->parent()) {
        if (p == node)
            return false;
    }
    // A nested message is owned through a shared pointer; a second owner would delete it twice.
    const Content *parent = node->parent();
    return !(parent && parent->d_func()->nestedMessage.data() == node);
}

void ContentPrivate::setMixedContainerHeaders(Content *q)
{
    Headers::ContentType *ct = q->contentType(/*create=*/true);
    ct->setMimeType("multipart/mixed");
    ct->setBoundary(multiPartBoundary());
    ct->setCategory(Headers::CategoryContainer);
    Headers::ContentTransferEncoding *cte = q->contentTransferEncoding(/*create=*/true);
    cte->setEncoding(Headers::Enc7Bit);
    cte->setDecoded(true);
}

void ContentPrivate::convertToMultipart(Content *q)
{
    auto *first = new Content(q);
    ContentPrivate *fd = first->d_func();
    QVector<Headers::Base *> kept;
    for (Headers::Base *h : qAsConst(headers)) {
        if (!h->isMimeHeader()) {
            kept.append(h);
            continue;
        }
        first->removeHeader(h->type());
        fd->headers.append(h);
    }
    headers = kept;
    first->contentType(/*create=*/true)->setCategory(Headers::CategoryMixedPart);
    fd->takeBodyFrom(*this);
    // The carried message belongs with the headers that describe it.
    if (nestedMessage) {
        fd->nestedMessage = std::exchange(nestedMessage, QSharedPointer<Message>());
        fd->nestedMessage->d_func()->parent = first;
    }
    children.append(first);
    setMixedContainerHeaders(q);
}

void ContentPrivate::collapseIntoChild(Content *q)
{
    Content *child = children.constFirst();
    ContentPrivate *cd = child->d_func();
    for (Headers::Base *h : qAsConst(cd->headers)) {
        q->removeHeader(h->type());
        headers.append(h);
    }
    cd->headers.clear();
    takeBodyFrom(*cd);
    // The child's own parts move up with it, so that no part is lost.
    QVector<Content *> grandChildren = std::exchange(cd->children, QVector<Content *>());
    for (Content *node : qAsConst(grandChildren))
        node->d_func()->parent = q;
    if (!grandChildren.isEmpty()) {
        preamble = cd->preamble;
        epilogue = cd->epilogue;
    }
    if (cd->nestedMessage) {
        dropNestedMessage();
        nestedMessage = std::exchange(cd->nestedMessage, QSharedPointer<Message>());
        nestedMessage->d_func()->parent = q;
    }
    delete child;
    children = grandChildren;
}

// ---- Editing --------------------------------------------------------------------------------

void Content::addContent(Content *c, bool prepend)
{
    Q_D(Content);
    if (!ContentPrivate::canAdopt(this, c))
        return;
    if (c->parent() == this && d->holds(c)) {
        d->children.removeOne(c);
    } else if (d->children.isEmpty() && !contentType(/*create=*/true)->isMultipart()) {
        d->convertToMultipart(this);
    }
    if (prepend)
        d->children.prepend(c);
    else
        d->children.append(c);
    // This node may be merged away here (see setParent); nothing of it is touched afterwards.
    if (c->parent() != this)
        c->setParent(this);
}

void Content::removeContent(Content *c, bool del)
{
    Q_D(Content);
    const int i = c ? d->children.indexOf(c) : -1;
    if (i < 0)
        return;
    d->children.remove(i);
    if (del)
        delete c;
    else
        c->d_func()->parent = nullptr;
    if (d->children.size() == 1)
        d->collapseIntoChild(this);
}

void Content::replaceContent(Content *oldContent, Content *newContent)
{
    Q_D(Content);
    if (d->children.isEmpty() || !oldContent || !d->children.contains(oldContent)
        || !ContentPrivate::canAdopt(this, newContent))
        return;
    // Deleting the old part must not take the new one with it.
    for (const Content *p = newContent; p; p = p->parent()) {
        if (p == oldContent)
            return;
    }
    d->children.removeOne(oldContent);
    delete oldContent;
    d->children.removeOne(newContent);
    d->children.append(newContent);
    if (newContent->parent() != this)
        newContent->setParent(this);
}

void Content::setParent(Content *parent)
{
    Q_D(Content);
    Content *old = d->parent;
    const bool heldByOld = old && old->d_func()->holds(this);
    // Already in place: taking the node out and back would collapse the parent around it.
    if (parent == old && (heldByOld || !parent))
        return;
    if (parent && !ContentPrivate::canAdopt(parent, this))
        return;
    if (heldByOld && old->d_func()->nestedMessage.data() == this)
        return;

    Content *target = parent;
    if (heldByOld) {
        // Leaving a parent of two children merges the other child into that parent and
        // deletes it; when that child is the new parent, the merged parent takes its place.
        const QVector<Content *> &siblings = old->d_func()->children;
        if (parent && siblings.size() == 2 && siblings.contains(parent))
            target = old;
        old->removeContent(this, /*del=*/false);
    }
    d->parent = target;
    if (target) {
        ContentPrivate *td = target->d_func();
        const bool empty = !td->nestedMessage && td->children.isEmpty();
        if (!empty && !td->holds(this))
            target->addContent(this, /*prepend=*/false);
    }
}

// ---- Finding parts --------------------------------------------------------------------------

QVector<Content *> Content::attachments()
{
    QVector<Content *> result;
    Headers::ContentType *ct = contentType(/*create=*/false);
    if (!ct || !ct->isMultipart() || ct->isSubtype("related"))
        return result;
    TopLevelTextPart textPart(this);
    QVector<Content *> pending;
    pushInVisitOrder(pending, contents());
    while (!pending.isEmpty()) {
        Content *node = pending.takeLast();
        if (isAttachment(node, textPart)) {
            result.append(node);
            continue;
        }
        Headers::ContentType *nct = node->contentType(/*create=*/false);
        if (nct && nct->isMultipart() && !nct->isSubtype("related"))
            pushInVisitOrder(pending, node->contents());
    }
    return result;
}

Content *Content::textContent()
{
    QVector<Content *> pending { this };
    while (!pending.isEmpty()) {
        Content *node = pending.takeLast();
        if (node->contentType(/*create=*/true)->isText())
            return node;
        pushInVisitOrder(pending, node->contents());
    }
    return nullptr;
}

QSharedPointer<Message> Content::bodyAsMessage() const
{
    Q_D(const Content);
    if (bodyIsMessage() && d->nestedMessage)
        return d->nestedMessage;
    return {};
}

} // namespace Envolo
