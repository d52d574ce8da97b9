// SPDX-License-Identifier: LGPL-2.1-or-later
#include <envolo/contentindex.h>

#include <QHash>
#include <QTest>

using Envolo::ContentIndex;

class tst_ContentIndex : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parseDottedText_data();
    void parseDottedText();
    void pushPopUp();
    void copiesDetach();
    void equalityAndHash();
};

void tst_ContentIndex::parseDottedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("written");
    QTest::newRow("two-levels") << QStringLiteral("2.1") << true << QStringLiteral("2.1");
    QTest::newRow("single") << QStringLiteral("7") << true << QStringLiteral("7");
    QTest::newRow("zero-kept") << QStringLiteral("0") << true << QStringLiteral("0");
    QTest::newRow("empty") << QString() << false << QString();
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
    self = self;
    QCOMPARE(self, original);
}

void tst_ContentIndex::equalityAndHash()
{
    const ContentIndex a(QStringLiteral("1.2"));
    const ContentIndex b(QStringLiteral("1.2"));
    const ContentIndex c(QStringLiteral("1.2.1"));
    QVERIFY(a == b);
    QVERIFY(!(a != b));
    QVERIFY(a != c);
    QCOMPARE(qHash(a), qHash(b));
    QCOMPARE(qHash(a), qHash(QStringLiteral("1.2"), 0));
    QHash<ContentIndex, int> table;
    table.insert(a, 1);
    QCOMPARE(table.value(b), 1);
    QVERIFY(!table.contains(c));
}

QTEST_GUILESS_MAIN(tst_ContentIndex)
#include "tst_contentindex.moc"
