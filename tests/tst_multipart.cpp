// SPDX-License-Identifier: LGPL-2.1-or-later
#include "parsers/multipartsplitter.h"

#include <QTest>

class tst_Multipart : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void splitter_data();
    void splitter();
};

void tst_Multipart::splitter_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("boundary");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("preamble");
    QTest::addColumn<QByteArrayList>("parts");
    QTest::addColumn<QByteArray>("epilogue");

    QTest::newRow("preamble-parts-epilogue")
        << QByteArray("pre\n--b\nA: 1\n\nx\n--b\n\ny\n--b--\nepi\n") << QByteArray("b") << true
        << QByteArray("pre") << QByteArrayList({"A: 1\n\nx", "\ny"}) << QByteArray("epi\n");
    QTest::newRow("starts-with-delimiter")
        << QByteArray("--b\nx\n--b--\n") << QByteArray("b") << true << QByteArray()
        << QByteArrayList({"x"}) << QByteArray();
    QTest::newRow("lf-before-first-delimiter")
        << QByteArray("\n--b\nx\n--b--\n") << QByteArray("b") << true << QByteArray()
        << QByteArrayList({"x"}) << QByteArray();
    QTest::newRow("prefix-counts")
        << QByteArray("--bx\nx\n--b--") << QByteArray("b") << true << QByteArray()
        << QByteArrayList({"x"}) << QByteArray();
    QTest::newRow("delimiter-inside-line")
        << QByteArray("--b\nsee text --b here\n--b--\n") << QByteArray("b") << true << QByteArray()
        << QByteArrayList({"see text --b here"}) << QByteArray();
    QTest::newRow("first-delimiter-inside-line")
        << QByteArray("x--a\n--a\n1\n--a--\n") << QByteArray("a") << true
        << QByteArray("x--a") << QByteArrayList({"1"}) << QByteArray();
    QTest::newRow("no-closing-delimiter")
        << QByteArray("--b\nx\n--b\ny\nz\n") << QByteArray("b") << true << QByteArray()
        << QByteArrayList({"x", "y\nz\n"}) << QByteArray();
    QTest::newRow("empty-part-between-delimiters")
        << QByteArray("--b\n--b\nx\n--b--\n") << QByteArray("b") << true << QByteArray()
        << QByteArrayList({"", "x"}) << QByteArray();
    QTest::newRow("cr-stays-in-part")
        << QByteArray("--b\r\nx\r\n--b--\r\nepi") << QByteArray("b") << true << QByteArray()
        << QByteArrayList({"x\r"}) << QByteArray("epi");
    QTest::newRow("rest-of-delimiter-lines-skipped")
        << QByteArray("--b  junk\nx\n--b-- trailing\nepi") << QByteArray("b") << true
        << QByteArray() << QByteArrayList({"x"}) << QByteArray("epi");
    QTest::newRow("closing-without-lf")
        << QByteArray("--b\nx\n--b--epi") << QByteArray("b") << true << QByteArray()
        << QByteArrayList({"x"}) << QByteArray();
    QTest::newRow("case-sensitive")
        << QByteArray("--B\nx\n--b\ny\n--b--\n") << QByteArray("b") << true << QByteArray("--B\nx")
        << QByteArrayList({"y"}) << QByteArray();
    QTest::newRow("opens-with-closing-delimiter")
        << QByteArray("--b--\n--b\nx\n") << QByteArray("b") << false << QByteArray()
        << QByteArrayList() << QByteArray();
    QTest::newRow("no-delimiter")
        << QByteArray("text\n-- b\n") << QByteArray("b") << false << QByteArray()
        << QByteArrayList() << QByteArray();
    QTest::newRow("delimiter-line-without-lf")
        << QByteArray("pre\n--b") << QByteArray("b") << false << QByteArray("pre")
        << QByteArrayList() << QByteArray();
}

void tst_Multipart::splitter()
{
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, boundary);
    QFETCH(bool, ok);
    QFETCH(QByteArray, preamble);
    QFETCH(QByteArrayList, parts);
    QFETCH(QByteArray, epilogue);
    Envolo::Parser::MultipartSplitter splitter(source, boundary);
    QCOMPARE(splitter.parse(), ok);
    QCOMPARE(splitter.preamble(), preamble);
    QCOMPARE(QByteArrayList(splitter.parts().toList()), parts);
    QCOMPARE(splitter.epilogue(), epilogue);
}

QTEST_GUILESS_MAIN(tst_Multipart)
#include "tst_multipart.moc"
