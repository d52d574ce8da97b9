// SPDX-License-Identifier: LGPL-2.1-or-later
#include <envolo/content.h>
#include <envolo/headers.h>

#include <QTest>

using Envolo::Content;
namespace Headers = Envolo::Headers;

class tst_Content : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // storage, parse and assemble
    void writtenBack_data();
    void writtenBack();
    void crlfOutput();
    void setHead_data();
    void setHead();
    void headerList();
    void setHeaderWithOwnObject();
    void appendSameObjectTwice();
    void typedGetters();
    void frozenNode();
    void defaultCharset();
};

namespace {

// A node holding @p raw, parsed.
std::unique_ptr<Content> parsed(const QByteArray &raw)
{
    auto node = std::make_unique<Content>();
    node->setContent(raw);
    node->parse();
    return node;
}

QByteArrayList headerNames(const Content &node)
{
    QByteArrayList names;
    for (const Headers::Base *h : node.headers())
        names << QByteArray(h->type());
    return names;
}

} // namespace

void tst_Content::writtenBack_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");
    QTest::newRow("head-and-body") << QByteArray("A: b\n\nbody\n") << QByteArray("A: b\n\nbody\n");
    QTest::newRow("extra-empty-line") << QByteArray("A: b\n\n\nbody") << QByteArray("A: b\n\n\nbody");
    QTest::newRow("two-extra-empty-lines")
        << QByteArray("A: b\n\n\n\nbody") << QByteArray("A: b\n\n\n\nbody");
    QTest::newRow("empty-head") << QByteArray("\nx") << QByteArray("\nx");
    QTest::newRow("nothing") << QByteArray() << QByteArray("\n");
    QTest::newRow("head-without-empty-line") << QByteArray("A: b\n") << QByteArray("A: b\n\n");
    QTest::newRow("empty-body") << QByteArray("A: b\n\n") << QByteArray("A: b\n\n");
}

void tst_Content::writtenBack()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    Content raw;
    raw.setContent(input);
    QCOMPARE(raw.encodedContent(), output);
    QCOMPARE(parsed(input)->encodedContent(false), output);
}

void tst_Content::crlfOutput()
{
    QCOMPARE(parsed("A: b\n\nx\n")->encodedContent(true), QByteArray("A: b\r\n\r\nx\r\n"));
}

void tst_Content::setHead_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("stored");
    QTest::newRow("lf-added") << QByteArray("A: b") << QByteArray("A: b\n");
    QTest::newRow("lf-kept") << QByteArray("A: b\n") << QByteArray("A: b\n");
    QTest::newRow("empty") << QByteArray("") << QByteArray("\n");
}

void tst_Content::setHead()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, stored);
    Content node;
    node.setHead(head);
    QCOMPARE(node.head(), stored);
}


void tst_Content::headerList()
{
    auto node = parsed("Received: one\nX-A: a\nreceived: two\n\nbody\n");
    QCOMPARE(node->headersByType("RECEIVED").size(), 2);
    QCOMPARE(node->headersByType("Received").at(0)->asUnicodeString(), QStringLiteral("one"));
    QVERIFY(node->hasHeader("x-a"));
    QVERIFY(!node->hasHeader("X-B"));
    QVERIFY(!node->headerByType("X-B"));
    QVERIFY(node->headersByType("X-B").isEmpty());

    QVERIFY(node->removeHeader("received"));
    QCOMPARE(node->headersByType("Received").size(), 1);
    QCOMPARE(node->headerByType("Received")->asUnicodeString(), QStringLiteral("two"));
    QVERIFY(node->removeHeader("Received"));
    QVERIFY(!node->removeHeader("Received"));
    QCOMPARE(headerNames(*node), QByteArrayList({"X-A"}));
}


void tst_Content::setHeaderWithOwnObject()
{
    // Handing back a header the node already owns moves it; nothing is deleted under it.
    auto node = parsed("X-A: a\nContent-Description: first\nContent-Description: second\n\nb\n");
    const QVector<Headers::Base *> descriptions = node->headersByType("Content-Description");
    node->setHeader(descriptions.at(0));
    QCOMPARE(headerNames(*node),
             QByteArrayList({"X-A", "Content-Description", "Content-Description"}));
    QCOMPARE(node->headers().last()->asUnicodeString(), QStringLiteral("first"));

    // The second of two is kept, the first (which setHeader replaces) is deleted.
    node->setHeader(node->headersByType("Content-Description").at(0));
    QCOMPARE(node->headersByType("Content-Description").size(), 2);
    node->setHeader(node->headersByType("Content-Description").at(1));
    QCOMPARE(node->headersByType("Content-Description").size(), 1);
}

void tst_Content::appendSameObjectTwice()
{
    Content node;
    auto *h = new Headers::ContentDescription;
    node.appendHeader(h);
    node.appendHeader(h);
    node.appendHeader(nullptr);
    QCOMPARE(node.headers().size(), 1);
}

void tst_Content::typedGetters()
{
    auto node = parsed("content-description: here\n\nbody\n");
    QVERIFY(node->contentDescription(false));
    QCOMPARE(node->contentDescription(false)->asUnicodeString(), QStringLiteral("here"));
    QVERIFY(!node->contentLocation(false));
    QCOMPARE(node->headers().size(), 1);
    Headers::ContentLocation *location = node->contentLocation(true);
    QVERIFY(location);
    QVERIFY(location->isEmpty());
    QCOMPARE(node->headers().last(), location);
    QCOMPARE(node->contentLocation(true), location);
    QCOMPARE(node->headers().size(), 2);
    // An empty header made on demand is not written.
    node->assemble();
    QCOMPARE(node->head(), QByteArray("Content-Description: here\n"));
}


void tst_Content::frozenNode()
{
    const QByteArray raw = "Content-Type: text/plain\nX-A:   spaced\n\nbody\n";
    Content node;
    node.setFrozen(true);
    node.setContent(raw);
    node.parse();
    node.contentDescription(true)->fromUnicodeString(QStringLiteral("added"), "us-ascii");
    node.assemble();
    QCOMPARE(node.head(), QByteArray("Content-Type: text/plain\nX-A:   spaced\n"));
    QCOMPARE(node.encodedContent(), raw);
}


void tst_Content::defaultCharset()
{
    QCOMPARE(Content::defaultCharset(), QByteArray("ISO-8859-1"));
}













QTEST_GUILESS_MAIN(tst_Content)
#include "tst_content.moc"
