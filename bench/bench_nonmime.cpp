// SPDX-License-Identifier: LGPL-2.1-or-later
// Micro benchmarks of the uuencode and yEnc recognisers that every plain-text body goes
// through.
#include "benchdata.h"

#include "parsers/nonmimeparser.h"

#include <QByteArray>
#include <QTest>

namespace {

QByteArray plainText(int size)
{
    const QByteArray line = "Thanks for the update on the project; see you at the meeting.\n";
    QByteArray out;
    // Whole lines of 62 bytes are added, so 5000 gives 81 lines or 5022 bytes, and 400 gives 7
    // lines or 434 bytes.
    while (out.size() < size)
        out += line;
    return out;
}

// uuencode made here, not by the code under test: 45 bytes a line, "`" for zero.
QByteArray uuencodeFile(const QByteArray &data, const QByteArray &name)
{
    // Values from 1 to 63 map to the characters from "!" to "_". Zero would map to a space, which
    // is easily lost at a line end, so it gets "`" instead.
    const auto digit = [](int v) { return char(v ? v + 32 : '`'); };
    QByteArray out = "begin 644 " + name + '\n';
    for (int i = 0; i < data.size(); i += 45) {
        const QByteArray chunk = data.mid(i, 45);
        // Each line opens with its count of real bytes: "M" for a full 45. A file of 100000 bytes
        // has 2222 full lines and a last one of 10 bytes, which starts with "*".
        out += digit(chunk.size());
        for (int j = 0; j < chunk.size(); j += 3) {
            const int a = uchar(chunk.at(j));
            // Bytes missing from the last group of three count as zero. Four characters are
            // written all the same, and the line's length character tells a reader how many bytes
            // are real.
            const int b = j + 1 < chunk.size() ? uchar(chunk.at(j + 1)) : 0;
            const int c = j + 2 < chunk.size() ? uchar(chunk.at(j + 2)) : 0;
            // Three bytes are cut into four 6-bit values. "Cat" (67, 97, 116) gives 16, 54, 5 and
            // 52, written as "0V%T".
            out += digit(a >> 2);
            out += digit(((a << 4) | (b >> 4)) & 63);
            out += digit(((b << 2) | (c >> 6)) & 63);
            out += digit(c & 63);
        }
        out += '\n';
    }
    // A line of length zero ends the data before the end marker.
    return out + "`\nend\n";
}

// yEnc made here: bytes shifted by 42, NUL, LF, CR and "=" escaped, lines of 128.
QByteArray yencodeFile(const QByteArray &data, const QByteArray &name)
{
    QByteArray out = "=ybegin line=128 size=" + QByteArray::number(data.size()) + " name=" + name
            + '\n';
    int column = 0;
    for (const char byte : data) {
        // The sum wraps at 256, so byte 214 becomes NUL and byte 19 becomes "=". Both then need
        // the escape below, which adds another 64: they are written as "=@" and "=}".
        const char c = char(uchar(byte) + 42);
        if (c == '\0' || c == '\n' || c == '\r' || c == '=') {
            out += '=';
            out += char(uchar(c) + 64);
            column += 2;
        } else {
            out += c;
            ++column;
        }
        // The length is tested after a whole byte or escape pair, so a pair is never split; one
        // that starts at column 127 makes a line of 129.
        if (column >= 128) {
            out += '\n';
            column = 0;
        }
    }
    // Data that ends exactly at a line break has its LF already, and a second one would leave an
    // empty line before the trailer.
    if (column)
        out += '\n';
    return out + "=yend size=" + QByteArray::number(data.size()) + '\n';
}

} // namespace

// Each recogniser gets one body with no file in it, where the cost is that of finding nothing, and
// one where text precedes an encoded file that has to be found and decoded.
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
    QTest::newRow("text-and-100KB-file")
            << QByteArray(plainText(400) + uuencodeFile(BenchData::pseudoRandomBytes(100000), "scan.jpg"))
            << 1;
}

void BenchNonMime::uuencoded()
{
    QFETCH(QByteArray, body);
    QFETCH(int, files);
    int found = 0;
    // Constructing the parser is timed along with parsing, and a parse() that returns false counts
    // as no files, which is what the text-only row expects.
    QBENCHMARK {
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
    QTest::newRow("text-and-100KB-file")
            << QByteArray(plainText(400) + yencodeFile(BenchData::pseudoRandomBytes(100000), "scan.jpg"))
            << 1;
}

void BenchNonMime::yencoded()
{
    QFETCH(QByteArray, body);
    QFETCH(int, files);
    int found = 0;
    // As with uuencode, a new parser per pass makes sure the file count comes from this pass
    // alone.
    QBENCHMARK {
        Envolo::Parser::YENCEncoded parser(body);
        found = parser.parse() ? parser.fileContents().size() : 0;
    }
    QCOMPARE(found, files);
}

QTEST_GUILESS_MAIN(BenchNonMime)

#include "bench_nonmime.moc"
