// SPDX-License-Identifier: LGPL-2.1-or-later
// Micro benchmarks of the multipart splitter.
#include "benchdata.h"

#include "parsers/multipartsplitter.h"

#include <QByteArray>
#include <QTest>

// Times the splitting of a multipart body at its boundary lines, with few large and many small
// parts. The data slot stores the part count it asked multipartBody() for, and the test compares
// it with what a new splitter finds in each pass. The preamble and epilogue must therefore not
// count as parts.
class BenchMultipart : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void multipartSplitter_data();
    void multipartSplitter();
};

void BenchMultipart::multipartSplitter_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("parts");
    QTest::newRow("2x128KB") << BenchData::multipartBody("nextPart1234", 2, 128 * 1024) << 2;
    QTest::newRow("40x2KB") << BenchData::multipartBody("nextPart1234", 40, 2048) << 40;
    QTest::newRow("4x1MiB") << BenchData::multipartBody("nextPart1234", 4, 1 << 20) << 4;
}

void BenchMultipart::multipartSplitter()
{
    QFETCH(QByteArray, body);
    QFETCH(int, parts);
    int found = 0;
    QBENCHMARK
    {
        Envolo::Parser::MultipartSplitter splitter(body, "nextPart1234");
        splitter.parse();
        found = splitter.parts().size();
    }
    QCOMPARE(found, parts);
}

QTEST_GUILESS_MAIN(BenchMultipart)

#include "bench_multipart.moc"
