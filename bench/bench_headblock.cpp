// SPDX-License-Identifier: LGPL-2.1-or-later
// Micro benchmarks of head parsing: a head into header objects, and the split of a raw
// message into head and body.
#include "benchdata.h"

#include <envolo/headerparsing.h>
#include <envolo/headers.h>

#include <QByteArray>
#include <QTest>

class BenchHeadBlock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void extractFirstHeader();
    void extractHeaderAndBody_data();
    void extractHeaderAndBody();
};

// Header by header through the public entry point; the removal of each header's bytes from
// the front is small next to making the header objects.
void BenchHeadBlock::extractFirstHeader()
{
    const QByteArray head = BenchData::typicalHead();
    int count = 0;
    QBENCHMARK
    {
        QByteArray rest = head;
        count = 0;
        while (Envolo::Headers::Base *header = Envolo::HeaderParsing::extractFirstHeader(rest)) {
            ++count;
            delete header;
        }
    }
    QCOMPARE(count, 25);
}

void BenchHeadBlock::extractHeaderAndBody_data()
{
    QTest::addColumn<QByteArray>("message");
    const QByteArray head = BenchData::typicalHead();
    QTest::newRow("small-body") << QByteArray(head + "\nHello,\nsee you tomorrow.\n");
    QTest::newRow("1MiB-body") << QByteArray(
        head + '\n' + BenchData::multipartBody("nextPart1234", 4, 256 * 1024));
}

void BenchHeadBlock::extractHeaderAndBody()
{
    QFETCH(QByteArray, message);
    QByteArray head;
    QByteArray body;
    QBENCHMARK
    {
        Envolo::HeaderParsing::extractHeaderAndBody(message, head, body);
    }
    QCOMPARE(head, BenchData::typicalHead());
}

QTEST_GUILESS_MAIN(BenchHeadBlock)

#include "bench_headblock.moc"
