// SPDX-License-Identifier: LGPL-2.1-or-later
// Micro benchmarks of the header grammar: address lists, and the split of a raw message
// into head and body.
#include "benchdata.h"

#include <envolo/headerparsing.h>
#include <envolo/types.h>

#include <QByteArray>
#include <QTest>
#include <QVector>

class BenchHeaderParsing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parseAddressList_data();
    void parseAddressList();
    void extractHeaderAndBody_data();
    void extractHeaderAndBody();
};

void BenchHeaderParsing::parseAddressList_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("count");
    QTest::newRow("one-angle-addr") << QByteArray("John Smith <john.smith@example.org>") << 1;
    QTest::newRow("one-encoded-name")
            << QByteArray("=?UTF-8?Q?Jane_M=C3=BCller?= <jane.miller@example.com>") << 1;
    QTest::newRow("mixed-6") << BenchData::addressList(6) << 6;
    QTest::newRow("mixed-100") << BenchData::addressList(100) << 100;
    QTest::newRow("group-3")
            << QByteArray("Team: a@example.com, \"B, b\" <b@example.com>, c@example.com;") << 1;
}

void BenchHeaderParsing::parseAddressList()
{
    QFETCH(QByteArray, input);
    QFETCH(int, count);
    QVector<Envolo::Types::Address> addresses;
    QBENCHMARK {
        addresses.clear();
        const char *scursor = input.constData();
        Envolo::HeaderParsing::parseAddressList(scursor, input.constData() + input.size(),
                                                addresses, false);
    }
    QCOMPARE(addresses.size(), count);
}

void BenchHeaderParsing::extractHeaderAndBody_data()
{
    QTest::addColumn<QByteArray>("message");
    const QByteArray head = BenchData::typicalHead();
    QTest::newRow("small-body") << QByteArray(head + "\nHello,\nsee you tomorrow.\n");
    QTest::newRow("1MiB-body")
            << QByteArray(head + '\n' + BenchData::multipartBody("nextPart1234", 4, 256 * 1024));
}

void BenchHeaderParsing::extractHeaderAndBody()
{
    QFETCH(QByteArray, message);
    QByteArray head;
    QByteArray body;
    QBENCHMARK {
        Envolo::HeaderParsing::extractHeaderAndBody(message, head, body);
    }
    QCOMPARE(head, BenchData::typicalHead());
}

QTEST_GUILESS_MAIN(BenchHeaderParsing)

#include "bench_headerparsing.moc"
