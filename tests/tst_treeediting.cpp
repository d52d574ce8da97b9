// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testutil.h"

#include <envolo/content.h>
#include <envolo/contentindex.h>
#include <envolo/headers.h>
#include <envolo/message.h>
#include <envolo/util.h>

#include <QTest>

#include <memory>

using namespace Envolo;

namespace {

// A node whose header objects are read from @p head.
Content *nodeWithHead(const QByteArray &head, const QByteArray &body = QByteArray())
{
    // The raw head becomes header objects in parse(), so both byte strings have to be set before
    // it runs. The caller owns the node until it is added to a parent.
    auto *node = new Content;
    node->setHead(head);
    node->setBody(body);
    node->parse();
    return node;
}

// A node with only a Content-Type of @p mimeType; containers are made this way because they
// have no body to split.
Content *typed(const QByteArray &mimeType)
{
    // Passing true creates the header when it is missing, which it is on a fresh node; without it
    // there would be no object to set the type on.
    auto *node = new Content;
    node->contentType(true)->setMimeType(mimeType);
    return node;
}

// A multipart node holding @p parts.
Content *multipart(const QByteArray &mimeType, const QVector<Content *> &parts)
{
    // The multipart type has to be in place before the first addContent(). On a node of another
    // type that call would turn the node's own content into a first part, and the result would
    // hold one part too many.
    Content *node = typed(mimeType);
    for (Content *part : parts)
        node->addContent(part);
    return node;
}

// Keeps the order of the headers and any repeated ones, so one comparison with a list checks
// sequence and count as well as presence.
QByteArrayList headerNames(const Content *node)
{
    QByteArrayList names;
    for (const Headers::Base *h : node->headers())
        names << QByteArray(h->type());
    return names;
}

} // namespace

// Qt Test runs the private slots in the order they are declared and feeds a slot from the rows of
// the function with the same name plus "_data". Each test builds its own tree: a unique_ptr holds
// the root, while the raw pointers to parts only serve for comparison, since the parent owns its
// parts. A raw pointer must not be read once its part was deleted or merged into the parent.
class tst_TreeEditing : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void addConvertsSinglePart_data();
    void addConvertsSinglePart();
    void addKeepsLastOfRepeatedMimeHeaders();
    void addToMultipartOnlyInserts();
    void addTakesNodeFromFormerParent();
    void addRefusesCycles();
    void moveIntoSiblingMergesParent();
    void removeCollapses_data();
    void removeCollapses();
    void removeCollapseKeepsGrandChildren();
    void removeUnknownChildDoesNothing();
    void replaceContent();
    void setParent();
    void attachments();
    void textContent_data();
    void textContent();
    void bodyAsMessageNullWithoutMessage();
    void bodyAsMessageOutlivesNode();
    void addMovesNestedMessage();
    void removeCollapseKeepsNestedMessage();
    void collapseKeepsCarriedMessage();
    void manyParts();
    void corpusIndexes();
};

// The same checks run for both insert positions, because the position decides where the converted
// old content ends up.
void tst_TreeEditing::addConvertsSinglePart_data()
{
    QTest::addColumn<bool>("prepend");
    QTest::newRow("append") << false;
    QTest::newRow("prepend") << true;
}

// Adding to a node that is not multipart turns it into one: its body and MIME headers go to a new
// first part, other headers such as Subject stay, and the added node becomes the second part.
void tst_TreeEditing::addConvertsSinglePart()
{
    QFETCH(bool, prepend);
    std::unique_ptr<Content> root(nodeWithHead("Subject: s\nContent-Type: text/plain\n"
                                               "Content-Transfer-Encoding: quoted-printable\n",
        "hi"));
    // Taken before the conversion, so that the checks below can compare object identity and not
    // just equal values.
    Headers::Base *oldType = root->contentType();
    Headers::Base *oldEncoding = root->contentTransferEncoding();
    auto *c = new Content;
    root->addContent(c, prepend);

    QCOMPARE(root->contents().size(), 2);
    // With prepend the list is { c, old content }, so the old content is at 1 and c at 0; with
    // append it is the other way round.
    Content *first = root->contents().at(prepend ? 1 : 0);
    QCOMPARE(root->contents().at(prepend ? 0 : 1), c);
    QCOMPARE(c->parent(), root.get());
    QCOMPARE(first->parent(), root.get());

    // The root lists both MIME headers again, after Subject, but these are new objects that
    // describe the container.
    QCOMPARE(headerNames(root.get()),
        QByteArrayList({ "Subject", "Content-Type", "Content-Transfer-Encoding" }));
    QCOMPARE(root->contentType()->mimeType(), QByteArray("multipart/mixed"));
    // Only the start of the boundary is compared, since the test does not fix the rest of it.
    QVERIFY(root->contentType()->boundary().startsWith("nextPart"));
    QCOMPARE(root->contentType()->category(), Headers::CategoryContainer);
    // The quoted-printable encoding belonged to "hi" and must not stay on the container, whose own
    // body is now empty.
    QCOMPARE(root->contentTransferEncoding()->encoding(), Headers::Enc7Bit);
    QVERIFY(root->contentTransferEncoding()->isDecoded());
    QVERIFY(root->body().isEmpty());

    // The very header objects move, with the encoding state that belongs to the body.
    QCOMPARE(first->contentType(), oldType);
    QCOMPARE(first->contentTransferEncoding(), oldEncoding);
    QCOMPARE(first->contentType()->category(), Headers::CategoryMixedPart);
    QCOMPARE(first->contentTransferEncoding()->encoding(), Headers::EncQuotedPrintable);
    // The body "hi" has not been decoded yet. If the move lost this state, the bytes would pass
    // for decoded text while the header still says quoted-printable.
    QVERIFY(!first->contentTransferEncoding()->isDecoded());
    QCOMPARE(first->body(), QByteArray("hi"));
    QCOMPARE(headerNames(first), QByteArrayList({ "Content-Type", "Content-Transfer-Encoding" }));
}

// Three headers go in, with two of the same type around X-Other. The new first part gets a single
// Content-Description with the later value "two", and the root keeps neither of them. X-Other is
// no MIME header and stays on the root. The node has no Content-Type, so this also covers
// converting an untyped node.
void tst_TreeEditing::addKeepsLastOfRepeatedMimeHeaders()
{
    std::unique_ptr<Content> root(
        nodeWithHead("Content-Description: one\nX-Other: x\nContent-Description: two\n"));
    root->addContent(new Content);
    Content *first = root->contents().at(0);
    QCOMPARE(first->headersByType("Content-Description").size(), 1);
    QCOMPARE(first->contentDescription()->asUnicodeString(), QStringLiteral("two"));
    QVERIFY(root->hasHeader("X-Other"));
    QVERIFY(!root->hasHeader("Content-Description"));
}

// A node that is already multipart keeps its type, and its list of parts changes only by the node
// put in at the front or the end.
void tst_TreeEditing::addToMultipartOnlyInserts()
{
    Content *a = typed("text/plain");
    Content *b = typed("image/png");
    std::unique_ptr<Content> root(multipart("multipart/alternative", { a }));
    // A multipart node without children is not converted either.
    QCOMPARE(root->contents(), QVector<Content *>({ a }));
    root->addContent(b, true);
    QCOMPARE(root->contents(), QVector<Content *>({ b, a }));
    QCOMPARE(root->contentType()->mimeType(), QByteArray("multipart/alternative"));
    auto *c = new Content;
    root->addContent(c);
    QCOMPARE(root->contents(), QVector<Content *>({ b, a, c }));
    // Adding a child again moves it instead of holding it twice.
    root->addContent(b);
    // The child leaves its old place before it is appended: { b, a, c } becomes { a, c, b }.
    QCOMPARE(root->contents(), QVector<Content *>({ a, c, b }));
}

// A node has one parent at a time, so adding it elsewhere also takes it out of the former parent's
// list.
void tst_TreeEditing::addTakesNodeFromFormerParent()
{
    Content *x = typed("text/plain");
    Content *y = typed("text/html");
    Content *z = typed("image/gif");
    // Three parts are needed here: after x leaves, y and z remain and the parent does not collapse
    // yet.
    std::unique_ptr<Content> from(multipart("multipart/mixed", { x, y, z }));
    std::unique_ptr<Content> to(multipart("multipart/mixed", { typed("text/plain") }));
    to->addContent(x);
    QCOMPARE(x->parent(), to.get());
    QCOMPARE(to->contents().size(), 2);
    QCOMPARE(to->contents().last(), x);
    QCOMPARE(from->contents(), QVector<Content *>({ y, z }));

    // Leaving a single part behind, the former parent collapses into it.
    to->addContent(y);
    // Only z was left, so its type now belongs to the former parent itself, which has no parts any
    // more. The type is therefore read from that node and not through z.
    QVERIFY(from->contents().isEmpty());
    QCOMPARE(from->contentType()->mimeType(), QByteArray("image/gif"));
}

// The tree is root, inner, leaf from top to bottom. Adding an ancestor, the node itself or null to
// the leaf has to leave the tree as it was; a cycle would make a node its own owner and send any
// walk down the tree round for ever.
void tst_TreeEditing::addRefusesCycles()
{
    Content *leaf = typed("text/plain");
    Content *inner = multipart("multipart/mixed", { leaf });
    std::unique_ptr<Content> root(multipart("multipart/mixed", { inner }));
    leaf->addContent(root.get());
    leaf->addContent(inner);
    leaf->addContent(leaf);
    leaf->addContent(nullptr);
    QCOMPARE(root->contents(), QVector<Content *>({ inner }));
    QCOMPARE(inner->contents(), QVector<Content *>({ leaf }));
    // The leaf is text/plain, so an accepted node would have converted it. The empty list shows
    // that the refusal comes before a conversion adds parts.
    QVERIFY(leaf->contents().isEmpty());
    // The same rule holds when the link is made from the child's side: leaf lies below inner and
    // cannot become its parent.
    inner->setParent(leaf);
    QCOMPARE(inner->parent(), root.get());
    QCOMPARE(root->contents(), QVector<Content *>({ inner }));
}

// Moving a part into its only sibling merges the parent with that sibling: the parent then
// stands in for it and holds the moved part.
void tst_TreeEditing::moveIntoSiblingMergesParent()
{
    // Both parts have a body, so the text can be followed from b into the node that replaces it.
    Content *a = nodeWithHead("Content-Type: image/png\n", "png");
    Content *b = nodeWithHead("Content-Type: text/plain\n", "text");
    std::unique_ptr<Content> root(multipart("multipart/mixed", { a, b }));
    // Taking a out leaves b alone, so root takes over b's type and body. Adding a then converts
    // root again, which gives { "text", a }. That is why a ends up below root and not below b, and
    // why b is not read after this call.
    b->addContent(a);
    QCOMPARE(a->parent(), root.get());
    QCOMPARE(root->contents().size(), 2);
    Content *first = root->contents().at(0);
    QCOMPARE(first->parent(), root.get());
    QCOMPARE(first->body(), QByteArray("text"));
    QCOMPARE(first->contentType()->mimeType(), QByteArray("text/plain"));
    QCOMPARE(root->contents().at(1), a);
    QCOMPARE(root->contentType()->mimeType(), QByteArray("multipart/mixed"));
}

// The flag says whether the removed part is deleted or handed back to the caller.
void tst_TreeEditing::removeCollapses_data()
{
    QTest::addColumn<bool>("del");
    QTest::newRow("keep") << false;
    QTest::newRow("delete") << true;
}

// This is the way back from addConvertsSinglePart(): once one of two parts is removed, the root
// takes over the MIME headers and body of the other and is a single part again.
void tst_TreeEditing::removeCollapses()
{
    QFETCH(bool, del);
    std::unique_ptr<Content> root(nodeWithHead("Subject: s\nContent-Type: text/plain\n", "one"));
    Content *second = nodeWithHead("Content-Type: image/png\nContent-ID: <id@x>\n", "png");
    root->addContent(second);
    Content *first = root->contents().at(0);
    // Set on the part after the conversion, so finding Base64 on the root later shows that the
    // header came up from the part and is no leftover from before.
    first->contentTransferEncoding(true)->setEncoding(Headers::EncBase64);

    root->removeContent(second, del);
    // With del false the part belongs to the test again and has to be freed here. With del true it
    // is already gone, so the pointer stays null and second must not be read.
    std::unique_ptr<Content> kept(del ? nullptr : second);
    if (!del)
        QCOMPARE(second->parent(), nullptr);
    QVERIFY(root->contents().isEmpty());
    QCOMPARE(root->body(), QByteArray("one"));
    QCOMPARE(root->contentType()->mimeType(), QByteArray("text/plain"));
    QCOMPARE(root->contentTransferEncoding()->encoding(), Headers::EncBase64);
    QVERIFY(root->hasHeader("Subject"));
    // The part's Content-Type takes the place of the multipart one. A second header of that type
    // would leave two conflicting descriptions of the same body.
    QCOMPARE(root->headersByType("Content-Type").size(), 1);
    // The Content-ID described the removed part, so it must not turn up on the root.
    QVERIFY(!root->hasHeader("Content-ID"));
}

// The part left over may itself be a container. The root then takes over its type, preamble and
// parts, and those parts must name the root as their parent, because inner no longer stands
// between them.
void tst_TreeEditing::removeCollapseKeepsGrandChildren()
{
    Content *a = typed("text/plain");
    Content *x = typed("text/plain");
    Content *y = typed("image/png");
    Content *inner = multipart("multipart/alternative", { x, y });
    inner->setPreamble("inner preamble");
    std::unique_ptr<Content> root(multipart("multipart/mixed", { a, inner }));
    // The tree { a, { x, y } } becomes { x, y }: inner is the only part left and is merged into
    // root.
    root->removeContent(a, true);
    QCOMPARE(root->contents(), QVector<Content *>({ x, y }));
    QCOMPARE(x->parent(), root.get());
    QCOMPARE(y->parent(), root.get());
    QCOMPARE(root->contentType()->mimeType(), QByteArray("multipart/alternative"));
    QCOMPARE(root->preamble(), QByteArray("inner preamble"));
}

// The stranger is passed with the delete flag set, but it is not a part of root and must survive:
// its unique_ptr still owns it and would otherwise free it a second time.
void tst_TreeEditing::removeUnknownChildDoesNothing()
{
    Content *a = typed("text/plain");
    Content *b = typed("text/html");
    std::unique_ptr<Content> root(multipart("multipart/mixed", { a, b }));
    std::unique_ptr<Content> stranger(typed("text/plain"));
    root->removeContent(stranger.get(), true);
    root->removeContent(nullptr);
    QCOMPARE(root->contents(), QVector<Content *>({ a, b }));
}

// The new node does not take the place of the old one but goes to the end: replacing a in { a, x }
// gives { x, b }. Although x is the only old part left, root does not collapse into it.
void tst_TreeEditing::replaceContent()
{
    Content *a = typed("text/plain");
    Content *x = typed("text/html");
    std::unique_ptr<Content> root(multipart("multipart/mixed", { a, x }));
    auto *b = new Content;
    root->replaceContent(a, b);
    QCOMPARE(root->contents(), QVector<Content *>({ x, b }));
    QCOMPARE(b->parent(), root.get());

    std::unique_ptr<Content> outsider(new Content);
    std::unique_ptr<Content> stranger(new Content);
    // The node to replace is not in the list, so the new one must not be adopted either; both
    // still belong to their unique_ptr.
    root->replaceContent(stranger.get(), outsider.get());
    QCOMPARE(root->contents(), QVector<Content *>({ x, b }));
    QCOMPARE(outsider->parent(), nullptr);
    // A part cannot be replaced by itself or by a node it holds.
    root->replaceContent(x, x);
    QCOMPARE(root->contents(), QVector<Content *>({ x, b }));
}

void tst_TreeEditing::setParent()
{
    std::unique_ptr<Content> empty(typed("text/plain"));
    std::unique_ptr<Content> node(new Content);
    // The parent is not multipart, so only the link is set: the node is not listed as a part, and
    // the parent is not converted as addContent() would do.
    node->setParent(empty.get());
    QCOMPARE(node->parent(), empty.get());
    QVERIFY(empty->contents().isEmpty());
    QCOMPARE(empty->contentType()->mimeType(), QByteArray("text/plain"));
    node->setParent(nullptr);

    Content *a = typed("text/plain");
    Content *b = typed("text/html");
    Content *c = typed("image/png");
    // With three parts, losing b still leaves two, so the former parent keeps its list and does
    // not collapse.
    std::unique_ptr<Content> from(multipart("multipart/mixed", { a, b, c }));
    std::unique_ptr<Content> to(multipart("multipart/mixed", { typed("text/plain") }));
    // With a multipart parent the call does move the node: it leaves its old list and goes to the
    // end of the new one.
    b->setParent(to.get());
    QCOMPARE(from->contents(), QVector<Content *>({ a, c }));
    QCOMPARE(to->contents().last(), b);
    QCOMPARE(b->parent(), to.get());

    // Setting the parent a node already has changes nothing.
    a->setParent(from.get());
    // Adding a again would have moved it behind c, so the unchanged order shows that nothing was
    // taken out and put back.
    QCOMPARE(from->contents(), QVector<Content *>({ a, c }));
    QCOMPARE(a->parent(), from.get());
}

void tst_TreeEditing::attachments()
{
    // The first contentDisposition(true) creates the header, and the second returns the same one
    // to take the file name.
    auto attachment = [](const QByteArray &name) {
        Content *node = typed("application/octet-stream");
        node->contentDisposition(true)->setDisposition(Headers::DispositionAttachment);
        node->contentDisposition(true)->setFilename(QString::fromLatin1(name));
        return node;
    };
    Content *text = typed("text/plain");
    Content *a = attachment("a.bin");
    Content *c = attachment("c.bin");
    Content *d = typed("text/plain");
    Content *b = multipart("multipart/mixed", { c, d });
    std::unique_ptr<Content> root(multipart("multipart/mixed", { text, a, b }));
    // The search goes down into nested containers and keeps the order of the tree. Neither text
    // part is listed, nor is the container b, but c inside it is.
    QCOMPARE(root->attachments(), QVector<Content *>({ a, c }));
    QCOMPARE(b->attachments(), QVector<Content *>({ c }));
    // A node does not report itself, only what lies below it.
    QVERIFY(a->attachments().isEmpty());

    std::unique_ptr<Content> related(
        multipart("multipart/related", { typed("text/html"), attachment("i.png") }));
    // The image has the same attachment disposition as a.bin, but inside multipart/related it
    // belongs to the page that shows it and is not listed.
    QVERIFY(related->attachments().isEmpty());
    // Nothing below a related part is found either.
    std::unique_ptr<Content> outer(multipart("multipart/mixed", { typed("text/plain") }));
    // release() gives up ownership, since outer now owns the node; a unique_ptr that still held it
    // would free it twice.
    outer->addContent(related.release());
    QVERIFY(outer->attachments().isEmpty());
}

void tst_TreeEditing::textContent_data()
{
    QTest::addColumn<QByteArrayList>("types"); // root type, then its parts
    QTest::addColumn<int>("expected"); // -1 null, 0 the root, n the n-th part
    QTest::newRow("alternative") << QByteArrayList({ "multipart/alternative", "text/plain",
        "text/html" }) << 1;
    // The order of the parts decides, not the subtype: HTML is found here because it comes first.
    QTest::newRow("html-first") << QByteArrayList({ "multipart/alternative", "text/html",
        "text/plain" }) << 1;
    // Any text subtype will do, even an unknown one, and parts of other types are passed over.
    QTest::newRow("image-first") << QByteArrayList({ "multipart/mixed", "image/png", "text/x-x" })
                                 << 2;
    QTest::newRow("image-root") << QByteArrayList({ "image/png" }) << -1;
    QTest::newRow("no-text") << QByteArrayList({ "multipart/mixed", "image/png", "audio/x" }) << -1;
    // The media type is matched without regard to case, and a text root is its own answer.
    QTest::newRow("text-root") << QByteArrayList({ "TEXT/enriched" }) << 0;
}

void tst_TreeEditing::textContent()
{
    QFETCH(QByteArrayList, types);
    QFETCH(int, expected);
    std::unique_ptr<Content> root(typed(types.at(0)));
    // Starts at 1 because entry 0 is the root's type. The rows with a lone type add nothing, so a
    // root that is not multipart is never converted here.
    for (int i = 1; i < types.size(); ++i)
        root->addContent(typed(types.at(i)));
    // The parts count from 1 in the table but from 0 in the list: for image-first the expected 2
    // means contents().at(1), the text/x-x part.
    Content *want = expected < 0 ? nullptr
        : expected == 0          ? root.get()
                                 : root->contents().at(expected - 1);
    QCOMPARE(root->textContent(), want);
}

// The type alone does not make a message: nothing was parsed here, so there is none to return.
void tst_TreeEditing::bodyAsMessageNullWithoutMessage()
{
    std::unique_ptr<Content> node(typed("message/rfc822"));
    QVERIFY(node->bodyAsMessage().isNull());
    std::unique_ptr<Content> plain(new Content);
    QVERIFY(plain->bodyAsMessage().isNull());
    // Asking must not change the node, so no Content-Type may be created along the way.
    QVERIFY(!plain->hasHeader("Content-Type"));
}

void tst_TreeEditing::bodyAsMessageOutlivesNode()
{
    std::unique_ptr<Content> node(
        nodeWithHead("Content-Type: message/rfc822\n", "Subject: inner\n\nhello\n"));
    // The message is shared between the node and this pointer, and the node also lists it as its
    // only child.
    QSharedPointer<Message> message = node->bodyAsMessage();
    QVERIFY(message);
    QCOMPARE(message->parent(), node.get());
    QCOMPARE(node->contents(), QVector<Content *>({ message.data() }));
    // The node goes first, while the message lives on through the shared pointer. The node must
    // clear the parent link as it goes, or the message would point to freed memory.
    node.reset();
    QCOMPARE(message->parent(), nullptr);
    QCOMPARE(message->subject()->asUnicodeString(), QStringLiteral("inner"));
}

// The message moves with the headers that say what it is, so it is still written.
void tst_TreeEditing::addMovesNestedMessage()
{
    std::unique_ptr<Content> node(nodeWithHead(
        "Subject: outer\nContent-Type: message/rfc822\n", "Subject: inner\n\nhello\n"));
    // The shared pointer is gone at the end of this statement, so from here on the message lives
    // only because the tree holds it.
    Message *message = node->bodyAsMessage().data();
    auto *c = nodeWithHead("Content-Type: text/plain\n", "note\n");
    node->addContent(c);
    // The outer node is now a multipart and no longer carries the message itself; its new first
    // part does.
    QVERIFY(!node->bodyAsMessage());
    QCOMPARE(node->contents().size(), 2);
    Content *first = node->contents().at(0);
    QCOMPARE(first->contents(), QVector<Content *>({ message }));
    QCOMPARE(message->parent(), first);
    QCOMPARE(node->contents().at(1), c);

    // The tree is written and read back into a fresh node, which shows that the moved message
    // reaches the output and not just the tree in memory.
    node->assemble();
    std::unique_ptr<Content> again(new Content);
    again->setContent(node->encodedContent());
    again->parse();
    QCOMPARE(again->contents().size(), 2);
    QSharedPointer<Message> inner = again->contents().at(0)->bodyAsMessage();
    QVERIFY(inner);
    QCOMPARE(inner->subject()->asUnicodeString(), QStringLiteral("inner"));
}

void tst_TreeEditing::removeCollapseKeepsNestedMessage()
{
    // The first part has an empty head and the body "text"; the second is a message whose own head
    // starts after the blank line.
    std::unique_ptr<Content> root(nodeWithHead("Content-Type: multipart/mixed; boundary=b\n",
        "--b\n\ntext\n--b\nContent-Type: message/rfc822\n\nSubject: inner\n\nhi\n--b--\n"));
    QCOMPARE(root->contents().size(), 2);
    Message *message = root->contents().at(1)->bodyAsMessage().data();
    QVERIFY(message);
    // The message part is left alone and merged into root, which becomes the carrier. It has to
    // hold the very same Message object, not one parsed again from the bytes.
    root->removeContent(root->contents().at(0), true);
    QCOMPARE(root->bodyAsMessage().data(), message);
    QCOMPARE(message->parent(), root.get());
    QCOMPARE(root->contents(), QVector<Content *>({ message }));
}

// A carrier retyped as multipart before parts were added still owns its message after a
// collapse, and detaches it when it goes.
void tst_TreeEditing::collapseKeepsCarriedMessage()
{
    std::unique_ptr<Content> node(
        nodeWithHead("Content-Type: message/rfc822\n", "Subject: inner\n\nhello\n"));
    QSharedPointer<Message> message = node->bodyAsMessage();
    QVERIFY(message);
    // Being multipart now, the node is not converted by the addContent() below, so the message
    // stays with it instead of moving to a first part.
    node->contentType()->setMimeType("multipart/mixed");
    auto *a = new Content;
    node->addContent(a);
    node->addContent(new Content);
    // One empty part is left and merged into the node. After that the list holds just the message
    // the node has carried since bodyAsMessage().
    node->removeContent(a, true);
    QCOMPARE(node->contents(), QVector<Content *>({ message.data() }));
    node.reset();
    QCOMPARE(message->parent(), nullptr);
}

// The size makes extra work per part show: walking the whole list on each insert would take about
// 100000 * 100000 / 2, or five thousand million, steps.
void tst_TreeEditing::manyParts()
{
    const int count = 100000;
    std::unique_ptr<Content> root(typed("multipart/mixed"));
    for (int i = 0; i < count; ++i) {
        Content *part = typed("image/png");
        // No Content-Disposition is set, yet the check below counts each of these named images as
        // an attachment.
        part->contentType()->setName(QStringLiteral("p.png"), QByteArray());
        root->addContent(part);
    }
    QCOMPARE(root->contents().size(), count);
    QCOMPARE(root->attachments().size(), count);
    QVERIFY(hasAttachment(root.get()));
    QCOMPARE(root->textContent(), nullptr);
    // Removes from the middle, at 50000. The 99999 parts left are far from the single one that
    // would make the root collapse.
    root->removeContent(root->contents().at(count / 2), true);
    QCOMPARE(root->contents().size(), count - 1);
}

// Every node of every corpus message is found again from the root by its own index.
void tst_TreeEditing::corpusIndexes()
{
    const QStringList files = TestUtil::corpusMessages();
    if (files.isEmpty())
        QSKIP("corpus not available");
    int nodes = 0;
    for (const QString &file : files) {
        Message root;
        root.setContent(TestUtil::toLf(TestUtil::readFile(file)));
        root.parse();
        // Works as a stack in place of recursion, so deep nesting costs no call depth. The order
        // of the visits does not matter, as each node is checked on its own.
        QVector<Content *> pending = root.contents();
        while (!pending.isEmpty()) {
            Content *node = pending.takeLast();
            ++nodes;
            // index() describes the way from the root to the node, and content() follows it back
            // down; the two must undo each other.
            const ContentIndex index = node->index();
            if (!index.isValid() || root.content(index) != node)
                QFAIL(qPrintable(file + QStringLiteral(": node ") + index.toString()));
            pending += node->contents();
        }
        // The root has no place in a parent, so its index is invalid, and an empty index leads
        // back to the root.
        QVERIFY(!root.index().isValid());
        QCOMPARE(root.content(ContentIndex()), &root);
    }
    // Messages without parts would let the loop pass without checking anything, so at least one
    // node must have been seen.
    QVERIFY(nodes > 0);
}

// Runs on a QCoreApplication, without a GUI. The .moc include that follows is needed because the
// Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(tst_TreeEditing)

#include "tst_treeediting.moc"
