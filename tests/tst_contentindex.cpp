// SPDX-License-Identifier: LGPL-2.1-or-later
#include <envolo/content.h>
#include <envolo/contentindex.h>
#include <envolo/headers.h>
#include <envolo/message.h>

#include <QHash>
#include <QTest>

#include <memory>

using Envolo::ContentIndex;

// Checks ContentIndex both as a value (reading and writing dotted text, changes at either end,
// equality, hashing) and as the address of a node in a Content tree. The tree tests parse one of
// two constant messages, find a node with content() and ask for its position back through
// indexForContent() and index(), so the two directions must agree. Child positions count from 1,
// and the root's own index is empty and invalid. Further tests cover nodes outside the tree, a
// nested message that must not leave its carrier, and a chain too deep for recursion.
class tst_ContentIndex : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parseDottedText_data();
    void parseDottedText();
    void pushPopUp();
    void copiesDetach();
    void equalityAndHash();
    void nodesOfTree_data();
    void nodesOfTree();
    void nodeOutsideTree();
    void nestedMessageStaysPut_data();
    void nestedMessageStaysPut();
    void deepTree();
};

namespace {

// multipart/mixed [text, message/rfc822 carrying multipart/mixed [a, b]]
const QByteArray nestedTree = R"(Content-Type: multipart/mixed; boundary="outer"

--outer
Content-Type: text/plain

text
--outer
Content-Type: message/rfc822

Content-Type: multipart/mixed; boundary="inner"

--inner

a
--inner

b
--inner--
--outer--
)";

// multipart/mixed [text, multipart/alternative [a, b]]
const QByteArray multipartTree = R"(Content-Type: multipart/mixed; boundary="outer"

--outer
Content-Type: text/plain

text
--outer
Content-Type: multipart/alternative; boundary="inner"

--inner

a
--inner

b
--inner--
--outer--
)";

} // namespace

void tst_ContentIndex::parseDottedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("written");
    QTest::newRow("two-levels") << QStringLiteral("2.1") << true << QStringLiteral("2.1");
    QTest::newRow("single") << QStringLiteral("7") << true << QStringLiteral("7");
    // Zero is accepted as a number although no node sits at position 0; nodeOutsideTree() looks up
    // "0" and expects null.
    QTest::newRow("zero-kept") << QStringLiteral("0") << true << QStringLiteral("0");
    QTest::newRow("empty") << QString() << false << QString();
    // One bad piece spoils the whole text: the 1 and the 2 around the empty piece are not kept,
    // and the index writes as nothing.
    QTest::newRow("empty-piece") << QStringLiteral("1..2") << false << QString();
    QTest::newRow("trailing-dot") << QStringLiteral("1.2.") << false << QString();
    QTest::newRow("letter") << QStringLiteral("1.x") << false << QString();
    QTest::newRow("negative") << QStringLiteral("-1") << false << QString();
}

void tst_ContentIndex::parseDottedText()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QString, written);
    const ContentIndex index(text);
    QCOMPARE(index.isValid(), valid);
    QCOMPARE(index.toString(), written);
}

void tst_ContentIndex::pushPopUp()
{
    // push() and pop() work at the front, the level nearest the root, and up() at the back: 2.1
    // grows to 3.2.1, loses the 3, then the 1, then the 2.
    ContentIndex index(QStringLiteral("2.1"));
    index.push(3);
    QCOMPARE(index.toString(), QStringLiteral("3.2.1"));
    QCOMPARE(index.pop(), 3u);
    QCOMPARE(index.up(), 1u);
    QCOMPARE(index.toString(), QStringLiteral("2"));
    QCOMPARE(index.up(), 2u);
    QVERIFY(!index.isValid());
    // Emptied indexes stay empty rather than reading past the list.
    QCOMPARE(index.pop(), 0u);
    QCOMPARE(index.up(), 0u);
    QVERIFY(!index.isValid());
}

void tst_ContentIndex::copiesDetach()
{
    const ContentIndex original(QStringLiteral("1.2"));
    // Each copy is changed by a different operation. If copies shared one list without detaching,
    // the original would no longer read 1.2.
    ContentIndex pushed = original;
    pushed.push(9);
    ContentIndex popped = original;
    popped.pop();
    ContentIndex upped = original;
    upped.up();
    QCOMPARE(original.toString(), QStringLiteral("1.2"));
    QCOMPARE(pushed.toString(), QStringLiteral("9.1.2"));
    QCOMPARE(popped.toString(), QStringLiteral("2"));
    QCOMPARE(upped.toString(), QStringLiteral("1"));
    ContentIndex self = original;
    // Self-assignment must not drop the numbers before they are copied back.
    self = self;
    QCOMPARE(self, original);
}

void tst_ContentIndex::equalityAndHash()
{
    // The two are built separately, so equality has to come from the numbers and not from shared
    // data.
    const ContentIndex a(QStringLiteral("1.2"));
    const ContentIndex b(QStringLiteral("1.2"));
    // Starts with the same numbers as a, so a comparison that stopped at the shorter index would
    // wrongly call them equal.
    const ContentIndex c(QStringLiteral("1.2.1"));
    QVERIFY(a == b);
    QVERIFY(!(a != b));
    QVERIFY(a != c);
    QCOMPARE(qHash(a), qHash(b));
    // Ties the hash to that of the dotted text with seed 0; a change in how an index is hashed
    // shows up here.
    QCOMPARE(qHash(a), qHash(QStringLiteral("1.2"), 0));
    QHash<ContentIndex, int> table;
    table.insert(a, 1);
    QCOMPARE(table.value(b), 1);
    QVERIFY(!table.contains(c));
}

void tst_ContentIndex::nodesOfTree_data()
{
    QTest::addColumn<QByteArray>("tree");
    QTest::addColumn<QString>("index");
    QTest::addColumn<QByteArray>("body"); // of the node found; empty for a container
    QTest::newRow("text") << multipartTree << QStringLiteral("1") << QByteArray("text");
    QTest::newRow("inner-multipart") << multipartTree << QStringLiteral("2") << QByteArray();
    QTest::newRow("inner-a") << multipartTree << QStringLiteral("2.1") << QByteArray("a");
    QTest::newRow("inner-b") << multipartTree << QStringLiteral("2.2") << QByteArray("b");
    // The nested message takes a level of its own below the part that carries it. Its second part
    // is therefore 2.1.2, while in the plain multipart tree the same text sits at 2.2.
    QTest::newRow("carrier") << nestedTree << QStringLiteral("2") << QByteArray();
    QTest::newRow("nested-message") << nestedTree << QStringLiteral("2.1") << QByteArray();
    QTest::newRow("nested-b") << nestedTree << QStringLiteral("2.1.2") << QByteArray("b");
}

void tst_ContentIndex::nodesOfTree()
{
    QFETCH(QByteArray, tree);
    QFETCH(QString, index);
    QFETCH(QByteArray, body);
    Envolo::Message root;
    root.setContent(tree);
    root.parse();
    Envolo::Content *node = root.content(ContentIndex(index));
    QVERIFY(node);
    // Containers have an empty expected body and skip this check. Trimming keeps line breaks
    // beside the boundaries out of the comparison.
    if (!body.isEmpty())
        QCOMPARE(node->body().trimmed(), body);
    // The way back from node to position, searched once from the root and once starting at the
    // node itself.
    QCOMPARE(root.indexForContent(node).toString(), index);
    QCOMPARE(node->index().toString(), index);
}

void tst_ContentIndex::nodeOutsideTree()
{
    Envolo::Message root;
    root.setContent(multipartTree);
    root.parse();
    // An empty index names the node that is asked, here the root.
    QCOMPARE(root.content(ContentIndex()), &root);
    QVERIFY(!root.index().isValid());
    QCOMPARE(root.index().toString(), QString());
    // A miss gives null: 0 lies before the first child, 3 and 2.3 lie past the last one, and 1.1
    // asks a leaf for a child.
    QVERIFY(!root.content(ContentIndex(QStringLiteral("0"))));
    QVERIFY(!root.content(ContentIndex(QStringLiteral("3"))));
    QVERIFY(!root.content(ContentIndex(QStringLiteral("2.3"))));
    QVERIFY(!root.content(ContentIndex(QStringLiteral("1.1"))));
    // The root and a node that is not found both give an invalid index, so the result alone does
    // not tell the two apart.
    QVERIFY(!root.indexForContent(&root).isValid());

    // A parent pointer alone does not put a node into the tree.
    Envolo::Content stray(root.content(ContentIndex(QStringLiteral("2"))));
    // The stray node names part 2 as its parent but is not among that part's contents.
    QVERIFY(!stray.index().isValid());
    QVERIFY(!root.indexForContent(&stray).isValid());
}

void tst_ContentIndex::nestedMessageStaysPut_data()
{
    QTest::addColumn<QString>("move");
    QTest::addColumn<QString>("target");

    // An empty target stands for the root, "1" for the text leaf, and "none" for a null parent.
    QTest::newRow("set-parent-leaf") << QStringLiteral("setParent") << QStringLiteral("1");
    QTest::newRow("set-parent-root") << QStringLiteral("setParent") << QString();
    QTest::newRow("set-parent-none") << QStringLiteral("setParent") << QStringLiteral("none");
    QTest::newRow("add-to-leaf") << QStringLiteral("addContent") << QStringLiteral("1");
    QTest::newRow("add-to-root") << QStringLiteral("addContent") << QString();
    QTest::newRow("replace-in-root") << QStringLiteral("replaceContent") << QString();
}

// A nested message belongs to the node that carries it: no move takes it into another parent,
// so its index and every other node's stay as they were.
void tst_ContentIndex::nestedMessageStaysPut()
{
    QFETCH(QString, move);
    QFETCH(QString, target);
    Envolo::Message root;
    root.setContent(nestedTree);
    root.parse();
    Envolo::Content *carrier = root.content(ContentIndex(QStringLiteral("2")));
    Envolo::Content *message = root.content(ContentIndex(QStringLiteral("2.1")));
    QVERIFY(carrier && message);
    // The message found by position and the one the carrier hands out must be the same object, or
    // the pointer checks after the move would prove nothing.
    QCOMPARE(carrier->bodyAsMessage().data(), message);
    // "none" is picked out before the lookup because as index text it would be invalid, just like
    // the empty text that stands for the root.
    Envolo::Content *parent
        = target == QLatin1String("none") ? nullptr : root.content(ContentIndex(target));

    if (move == QLatin1String("setParent"))
        message->setParent(parent);
    else if (move == QLatin1String("addContent"))
        parent->addContent(message);
    else
        parent->replaceContent(root.content(ContentIndex(QStringLiteral("1"))), message);

    QCOMPARE(message->parent(), carrier);
    QCOMPARE(carrier->bodyAsMessage().data(), message);
    // Still two parts: nothing was added to the root.
    QCOMPARE(root.contents().size(), 2);
    // Part 1 is still the childless text leaf, neither replaced nor given the message as a child.
    QVERIFY(root.content(ContentIndex(QStringLiteral("1")))->contents().isEmpty());
    QCOMPARE(root.content(ContentIndex(QStringLiteral("2.1"))), message);
    QCOMPARE(message->index().toString(), QStringLiteral("2.1"));
    QCOMPARE(root.indexForContent(message).toString(), QStringLiteral("2.1"));
    QCOMPARE(
        root.content(ContentIndex(QStringLiteral("2.1.2")))->body().trimmed(), QByteArray("b"));
}

void tst_ContentIndex::deepTree()
{
    // A chain far deeper than parsing builds: finding a node must not exhaust the stack.
    const int depth = 200000;
    // The chain is built from the leaf upwards, each round wrapping what exists so far in a new
    // multipart node.
    auto *leaf = new Envolo::Content;
    Envolo::Content *top = leaf;
    for (int i = 0; i < depth; ++i) {
        auto *node = new Envolo::Content;
        node->contentType(/*create=*/true)->setMimeType("multipart/mixed");
        node->addContent(top);
        top = node;
    }
    // Takes ownership before the checks, because a failing QCOMPARE returns from the test at once.
    const std::unique_ptr<Envolo::Content> root(top);
    const ContentIndex index = root->indexForContent(leaf);
    // 200000 ones with 199999 dots between them make 399999 characters.
    QCOMPARE(index.toString().size(), 2 * depth - 1); // "1.1. ... .1"
    QCOMPARE(leaf->index(), index);
    QCOMPARE(root->content(index), leaf);
}

// Runs the slots under a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(tst_ContentIndex)
#include "tst_contentindex.moc"
