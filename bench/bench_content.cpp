// SPDX-License-Identifier: LGPL-2.1-or-later
// Micro benchmarks of the content node: parsing a head into header objects, parsing whole
// messages, decoding a body, and writing a parsed tree back.
#include "benchdata.h"

#include <envolo/content.h>
#include <envolo/headers.h>

#include <QByteArray>
#include <QTest>

namespace {

// 5 KB of text in quoted-printable lines, as a typical plain message body.
QByteArray textBody()
{
    // The soft line break falls inside "meeting", so a decoder has to join the two lines as well
    // as turn the escapes into bytes.
    QByteArray line = "Thanks for the update on the project. Gr=C3=BC=C3=9Fe, see you at the me=\n"
                      "eting tomorrow morning; the budget draft is attached to this message.\n";
    QByteArray out;
    // Whole copies are added, so the result has at least 5000 bytes and ends with an LF.
    // multipartMessage() needs that LF to have the next delimiter start a line.
    while (out.size() < 5000)
        out += line;
    return out;
}

QByteArray multipartMessage(int attachments, int attachmentSize)
{
    QByteArray head = BenchData::typicalHead();
    // The search text must match two neighbouring lines of typicalHead() exactly. If it did not,
    // replace() would change nothing, the message would stay text/plain, and the part counts in
    // parseMessage() would be wrong.
    head.replace("Content-Type: text/plain; charset=\"UTF-8\"; format=flowed\n"
                 "Content-Transfer-Encoding: quoted-printable\n",
        "Content-Type: multipart/mixed; boundary=\"nextPart1234\"\n");
    QByteArray body = BenchData::multipartBody("nextPart1234", attachments, attachmentSize);
    const QByteArray textPart = "--nextPart1234\nContent-Type: text/plain; charset=UTF-8\n"
                                "Content-Transfer-Encoding: quoted-printable\n\n"
        + textBody();
    // The first delimiter follows the preamble, so the text becomes the first part and the
    // attachments move back by one. The message then has attachments + 1 parts.
    body.insert(body.indexOf("--nextPart1234"), textPart);
    return head + '\n' + body;
}

} // namespace

class BenchContent : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parseHead();
    void parseMessage_data();
    void parseMessage();
    void decodedContent_data();
    void decodedContent();
    void assembleAndEncode();
};

// The header phase alone: a node with a head and no body.
void BenchContent::parseHead()
{
    const QByteArray head = BenchData::typicalHead();
    Envolo::Content node;
    QBENCHMARK
    {
        node.setHead(head);
        node.parse();
    }
    // typicalHead() has 25 fields; the check leaves room for a node that holds more.
    QVERIFY(node.headers().size() >= 25);
}

void BenchContent::parseMessage_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<int>("parts");
    // A message that is not multipart has no child nodes, hence 0. The other rows count the text
    // part too: 2 + 1 and 40 + 1. Few large parts weigh the scanning of bytes, many small ones the
    // cost of each node.
    QTest::newRow("text-plain-5KB")
        << QByteArray(BenchData::typicalHead() + '\n' + textBody()) << 0;
    QTest::newRow("mixed-text-and-2x128KB") << multipartMessage(2, 128 * 1024) << 3;
    QTest::newRow("mixed-text-and-40x2KB") << multipartMessage(40, 2048) << 41;
}

void BenchContent::parseMessage()
{
    QFETCH(QByteArray, message);
    QFETCH(int, parts);
    // One node serves all passes; setContent() gives it the whole message again before each
    // parse().
    Envolo::Content node;
    QBENCHMARK
    {
        node.setContent(message);
        node.parse();
    }
    QCOMPARE(node.contents().size(), parts);
}

void BenchContent::decodedContent_data()
{
    QTest::addColumn<QByteArray>("part");
    QTest::newRow("base64-1MiB") << QByteArray("Content-Type: application/octet-stream\n"
                                               "Content-Transfer-Encoding: base64\n\n"
        + BenchData::base64Lines(BenchData::pseudoRandomBytes(1 << 20), 76));
    QTest::newRow("quoted-printable-5KB")
        << QByteArray("Content-Type: text/plain; charset=UTF-8\n"
                      "Content-Transfer-Encoding: quoted-printable\n\n"
               + textBody());
}

void BenchContent::decodedContent()
{
    QFETCH(QByteArray, part);
    Envolo::Content node;
    node.setContent(part);
    // Parsing is done once before the timing, so the loop measures decoding alone.
    node.parse();
    QByteArray decoded;
    QBENCHMARK
    {
        decoded = node.decodedContent();
    }
    QVERIFY(!decoded.isEmpty());
    // Compares with body(), which must still hold the encoded form after decodedContent() has run.
    QVERIFY(decoded.size() < node.body().size());
}

void BenchContent::assembleAndEncode()
{
    Envolo::Content node;
    node.setContent(multipartMessage(2, 128 * 1024));
    // The tree is parsed once and untimed; each pass then assembles and writes the same tree.
    node.parse();
    QByteArray encoded;
    QBENCHMARK
    {
        node.assemble();
        encoded = node.encodedContent(false);
    }
    // The attachments alone pass this limit: each is filled up to whole lines, 131131 bytes for
    // the 131072 asked for.
    QVERIFY(encoded.size() > 2 * 128 * 1024);
}

QTEST_GUILESS_MAIN(BenchContent)

#include "bench_content.moc"
