// SPDX-License-Identifier: LGPL-2.1-or-later
// Micro benchmarks of the body and header-text codecs: base64 (whole-buffer and through a
// codec's decoder, as bodies are read; and encoding), quoted-printable, uudecode and encoded
// words. GB/s is the input size over the time per iteration.
#include "benchdata.h"

#include <tessara/codecs.h>

#include <QByteArray>
#include <QRandomGenerator>
#include <QString>
#include <QTest>

#include <memory>

namespace {

// Quoted-printable made here, not by the code under test: words with a line end every dozen
// or so, every byte outside printable ASCII (and "=") escaped, soft line breaks at 75.
QByteArray quotedPrintableText(int size, double eightBitShare)
{
    // The bounded(5) and bounded(4) calls below must match the lengths of these two tables. The
    // first literal of eightBit is split because a hex escape takes every hex digit that follows,
    // so "\x9fe" would be read as one oversized escape.
    static const char *const ascii[] = { "the", "message", "report", "meeting", "budget" };
    static const char *const eightBit[] = { "Gr\xc3\xbc\xc3\x9f"
                                            "e",
        "caf\xc3\xa9", "\xe2\x82\xac", "M\xc3\xbcnchen" };
    // The fixed seed gives the same words on every run, so timings of different builds compare
    // equal input.
    QRandomGenerator generator(7);
    QByteArray text;
    while (text.size() < size) {
        // The share counts words, not bytes: at 0.05 about one word in twenty comes from eightBit.
        text += generator.generateDouble() < eightBitShare ? eightBit[generator.bounded(4)]
                                                           : ascii[generator.bounded(5)];
        // A word is followed by either a line end or a space, so no space stands right before a
        // line end, where it would have to be escaped.
        text += generator.bounded(12) == 0 ? '\n' : ' ';
    }
    QByteArray out;
    int column = 0;
    for (const char c : qAsConst(text)) {
        const auto u = uchar(c);
        // Real line ends are taken first and pass through raw. In the branch below they would
        // become "=0A", and the column would not start again.
        if (c == '\n') {
            out += '\n';
            column = 0;
            continue;
        }
        // The cast to uchar matters where char is signed: byte 0xC3 must give 195, which becomes
        // "c3" and then "=C3". Padding to two digits keeps an escape at three characters even for
        // values below 16.
        QByteArray piece = (u >= 33 && u <= 126 && c != '=') || c == ' '
            ? QByteArray(1, c)
            : '=' + QByteArray::number(u, 16).toUpper().rightJustified(2, '0');
        // A piece is placed whole, so a soft line break cannot cut an escape in two. At column 74
        // an escape would reach 77, so "=" and a line end go out first and the escape starts the
        // next line. With the "=" a line has at most 76 characters.
        if (column + piece.size() > 75) {
            out += "=\n";
            column = 0;
        }
        out += piece;
        column += piece.size();
    }
    return out;
}

} // namespace

// Qt Test pairs the slots by name: the one ending in _data fills a table, and the slot without the
// suffix runs once for each row. The column names and types given to addColumn() must agree with
// the QFETCH lines of its partner, or the test fails at run time.
class BenchCodecs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void base64Decode_data();
    void base64Decode();
    void base64Decoder_data();
    void base64Decoder();
    void base64Encode_data();
    void base64Encode();
    void quotedPrintableDecode_data();
    void quotedPrintableDecode();
    void uudecode_data();
    void uudecode();
    void decodeRFC2047String_data();
    void decodeRFC2047String();
};

void BenchCodecs::base64Decode_data()
{
    QTest::addColumn<QByteArray>("encoded");
    QTest::addColumn<int>("decodedSize");
    // 1 MiB is 1048576 bytes, which base64 turns into 1398104 characters with padding at the end.
    // In lines of 76 that makes 18397 line ends more, so the first two rows differ only in the
    // line ends the decoder has to skip.
    const QByteArray data = BenchData::pseudoRandomBytes(1 << 20);
    QTest::newRow("1MiB-76-char-lines") << BenchData::base64Lines(data, 76) << data.size();
    QTest::newRow("1MiB-one-line") << BenchData::base64Lines(data, 0) << data.size();
    // 3000 bytes divide evenly by three, so this row has 4000 characters and no padding. Its small
    // size makes the fixed cost of a call show.
    const QByteArray small = BenchData::pseudoRandomBytes(3000);
    QTest::newRow("3000-bytes-76-char-lines") << BenchData::base64Lines(small, 76) << small.size();
}

void BenchCodecs::base64Decode()
{
    QFETCH(QByteArray, encoded);
    QFETCH(int, decodedSize);
    // Declared outside the measured block, which Qt may repeat many times, so that the result of
    // the last pass can be checked without timing the check.
    QByteArray decoded;
    QBENCHMARK
    {
        decoded = Tessara::base64Decode(encoded);
    }
    QCOMPARE(decoded.size(), decodedSize);
}

void BenchCodecs::base64Decoder_data()
{
    // Sharing the rows lets the times of the two decoding paths be compared input by input.
    base64Decode_data();
}

// The way a body is read: size the buffer, one decode() over all input, cut at the cursor.
void BenchCodecs::base64Decoder()
{
    QFETCH(QByteArray, encoded);
    QFETCH(int, decodedSize);
    // The lookup stays outside the timed block. The codec is not deleted here, while each decoder
    // it creates belongs to the unique_ptr.
    const Tessara::Codec *codec = Tessara::Codec::codecForName("base64");
    // Ends the test before the loop would use a null pointer.
    QVERIFY(codec);
    QByteArray decoded;
    // Allocating the buffer and creating the decoder are part of the measured time. A new decoder
    // in each pass keeps state from one pass out of the next. The final cut relies on decode()
    // moving dcursor to the end of its output.
    QBENCHMARK
    {
        decoded = QByteArray(codec->maxDecodedSizeFor(encoded.size()), Qt::Uninitialized);
        const std::unique_ptr<Tessara::Decoder> decoder(codec->createDecoder());
        const char *scursor = encoded.constData();
        char *dcursor = decoded.data();
        decoder->decode(
            scursor, scursor + encoded.size(), dcursor, decoded.constData() + decoded.size());
        decoded.truncate(int(dcursor - decoded.constData()));
    }
    QCOMPARE(decoded.size(), decodedSize);
}

void BenchCodecs::base64Encode_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("lines");
    const QByteArray data = BenchData::pseudoRandomBytes(1 << 20);
    QTest::newRow("1MiB-76-char-lines") << data << true;
    QTest::newRow("1MiB-one-line") << data << false;
}

void BenchCodecs::base64Encode()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, lines);
    QByteArray encoded;
    QBENCHMARK
    {
        encoded = Tessara::base64Encode(data, lines);
    }
    // base64Lines() ends its last line with an LF and the encoder is expected not to, hence one
    // byte less when lines is true: 1416500 for the 1 MiB row. For one line neither side has an LF
    // and nothing is subtracted.
    QCOMPARE(encoded.size(), BenchData::base64Lines(data, lines ? 76 : 0).size() - int(lines));
}

void BenchCodecs::quotedPrintableDecode_data()
{
    QTest::addColumn<QByteArray>("encoded");
    // The size is that of the text before escaping. The encoded input is longer, most of all in
    // the 8-bit row, so a rate must be worked out from the encoded size.
    QTest::newRow("256KiB-mostly-ascii") << quotedPrintableText(256 * 1024, 0.05);
    QTest::newRow("256KiB-mostly-8bit") << quotedPrintableText(256 * 1024, 0.8);
    QTest::newRow("3000-bytes-mostly-ascii") << quotedPrintableText(3000, 0.05);
}

void BenchCodecs::quotedPrintableDecode()
{
    QFETCH(QByteArray, encoded);
    QByteArray decoded;
    QBENCHMARK
    {
        decoded = Tessara::quotedPrintableDecode(encoded);
    }
    QVERIFY(!decoded.isEmpty());
    // The generator does not report the exact text size, so only shrinking is checked: an escape
    // goes from three bytes to one and a soft line break disappears.
    QVERIFY(decoded.size() < encoded.size());
}

void BenchCodecs::uudecode_data()
{
    QTest::addColumn<QByteArray>("encoded");
    QTest::addColumn<int>("decodedSize");
    const QByteArray data = BenchData::pseudoRandomBytes(1 << 20);
    QTest::newRow("1MiB-file") << BenchData::uuencodeFile(data, "scan.jpg") << data.size();
}

void BenchCodecs::uudecode()
{
    QFETCH(QByteArray, encoded);
    QFETCH(int, decodedSize);
    QByteArray decoded;
    QBENCHMARK
    {
        decoded = Tessara::uudecode(encoded);
    }
    QCOMPARE(decoded.size(), decodedSize);
}

void BenchCodecs::decodeRFC2047String_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain-ascii") << QByteArray("Re: Budget review for the next quarter meeting")
                                 << QStringLiteral(
                                        "Re: Budget review for the next quarter meeting");
    // The last word has a raw 0xFC byte outside any encoded word. It can only become U+00FC
    // through the ISO-8859-1 fallback that the test passes in.
    QTest::newRow("q-utf8-word") << QByteArray(
        "Re: =?UTF-8?Q?Gr=C3=BC=C3=9Fe_aus_M=C3=BCnchen?= und Z\xfcrich")
                                 << QStringLiteral(
                                        "Re: Gr\u00fc\u00dfe aus M\u00fcnchen und Z\u00fcrich");
    // RFC 2047 drops white space between neighbouring encoded words, so the space in the expected
    // text has to come from inside one of them.
    QTest::newRow("b-utf8-two-words")
        << QByteArray("=?utf-8?B?0JjQstCw0L0g0J/QtdGC0YDQvtCy?= =?utf-8?B?INCc0L7RgdC60LLQsA==?=")
        << QStringLiteral("\u0418\u0432\u0430\u043d \u041f\u0435\u0442\u0440\u043e\u0432 "
                          "\u041c\u043e\u0441\u043a\u0432\u0430");
    QTest::newRow("q-latin1-words")
        << QByteArray("=?ISO-8859-1?Q?Fran=E7ois_Lef=E8vre?= <f@example.fr>")
        << QStringLiteral("Fran\u00e7ois Lef\u00e8vre <f@example.fr>");
}

void BenchCodecs::decodeRFC2047String()
{
    QFETCH(QByteArray, source);
    QFETCH(QString, expected);
    QString decoded;
    QByteArray charset;
    QBENCHMARK
    {
        decoded = Tessara::decodeRFC2047String(
            source, &charset, QByteArray("ISO-8859-1"), Tessara::NoOption);
    }
    QCOMPARE(decoded, expected);
}

// Runs the slots without a GUI application object, so no display is needed.
QTEST_GUILESS_MAIN(BenchCodecs)

#include "bench_codecs.moc"
