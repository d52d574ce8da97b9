// SPDX-License-Identifier: LGPL-2.1-or-later
// Micro benchmarks of the uuencode and yEnc recognisers that every plain-text body goes
// through.
#include "benchdata.h"

#include "parsers/nonmimeparser.h"

#include <QByteArray>
#include <QTest>

namespace {

// Times the search for uuencoded and yEnc files in message bodies, both where there is none and
// where a file follows some text. The helper here supplies the text, and the shared generators
// supply the files made from reproducible bytes. Each row stores how many files must be found, and
// each pass builds a new parser over the whole body.
QByteArray plainText(int size)
{
    const QByteArray line = "Thanks for the update on the project; see you at the meeting.\n";
    QByteArray out;
    while (out.size() < size)
        out += line;
    return out;
}

} // namespace

class BenchNonMime : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void uuencoded_data();
    void uuencoded();
    void yencoded_data();
    void yencoded();
};

void BenchNonMime::uuencoded_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("files");
    QTest::newRow("text-5KB-no-file") << plainText(5000) << 0;
    QTest::newRow("text-and-100KB-file") << QByteArray(
        plainText(400) + BenchData::uuencodeFile(BenchData::pseudoRandomBytes(100000), "scan.jpg"))
                                         << 1;
}

void BenchNonMime::uuencoded()
{
    QFETCH(QByteArray, body);
    QFETCH(int, files);
    // Stays 0 when parse() returns false, which is how the row without a file reaches its expected
    // count.
    int found = 0;
    QBENCHMARK
    {
        Envolo::Parser::UUEncoded parser(body, QByteArray("holiday pictures"));
        found = parser.parse() ? parser.fileContents().size() : 0;
    }
    QCOMPARE(found, files);
}

void BenchNonMime::yencoded_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("files");
    QTest::newRow("text-5KB-no-file") << plainText(5000) << 0;
    QTest::newRow("text-and-100KB-file") << QByteArray(
        plainText(400) + BenchData::yencodeFile(BenchData::pseudoRandomBytes(100000), "scan.jpg"))
                                         << 1;
    // Here the "=ybegin" line is the very first line, with no text before it, and almost all the
    // time goes into decoding.
    QTest::newRow("1MiB-file") << BenchData::yencodeFile(BenchData::pseudoRandomBytes(1 << 20),
        "scan.jpg") << 1;
}

void BenchNonMime::yencoded()
{
    QFETCH(QByteArray, body);
    QFETCH(int, files);
    int found = 0;
    QBENCHMARK
    {
        Envolo::Parser::YENCEncoded parser(body);
        found = parser.parse() ? parser.fileContents().size() : 0;
    }
    QCOMPARE(found, files);
}

QTEST_GUILESS_MAIN(BenchNonMime)

#include "bench_nonmime.moc"
