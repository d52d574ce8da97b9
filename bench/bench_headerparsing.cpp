// SPDX-License-Identifier: LGPL-2.1-or-later
// Micro benchmarks of the header grammar: address lists and dates.
#include "benchdata.h"

#include <envolo/headerparsing.h>
#include <envolo/types.h>

#include <QByteArray>
#include <QDateTime>
#include <QTest>
#include <QVector>

// Times the parsing of address lists and dates on fixed inputs, from one mailbox to a list of 100
// and from a plain date to one with a comment or a named zone. Each _data slot fills the rows that
// its partner runs through. The parsers get a cursor, an end pointer and a result to fill, so
// every pass sets a new cursor to the start of the input. Afterwards only the address count or the
// validity of the date is checked.
class BenchHeaderParsing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parseAddressList_data();
    void parseAddressList();
    void parseDateTime_data();
    void parseDateTime();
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
    // A group counts as one address however many mailboxes it holds. The comma inside the quotes
    // belongs to the name and must not separate mailboxes.
    QTest::newRow("group-3") << QByteArray(
        "Team: a@example.com, \"B, b\" <b@example.com>, c@example.com;")
                             << 1;
}

void BenchHeaderParsing::parseAddressList()
{
    QFETCH(QByteArray, input);
    QFETCH(int, count);
    // Cleared in each pass, so the count checked below is that of a single pass.
    QVector<Envolo::Types::Address> addresses;
    QBENCHMARK
    {
        addresses.clear();
        const char *scursor = input.constData();
        Envolo::HeaderParsing::parseAddressList(
            scursor, input.constData() + input.size(), addresses, false);
    }
    QCOMPARE(addresses.size(), count);
}

void BenchHeaderParsing::parseDateTime_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::newRow("rfc2822") << QByteArray("Tue, 12 Mar 2024 09:14:09 +0100");
    QTest::newRow("zone-comment") << QByteArray("Tue, 12 Mar 2024 09:14:09 +0100 (CET)");
    QTest::newRow("obsolete-zone-name") << QByteArray("12 Mar 2024 01:14:09 PDT");
}

void BenchHeaderParsing::parseDateTime()
{
    QFETCH(QByteArray, input);
    QDateTime result;
    QBENCHMARK
    {
        const char *scursor = input.constData();
        Envolo::HeaderParsing::parseDateTime(
            scursor, input.constData() + input.size(), result, false);
    }
    QVERIFY(result.isValid());
}

QTEST_GUILESS_MAIN(BenchHeaderParsing)

#include "bench_headerparsing.moc"
