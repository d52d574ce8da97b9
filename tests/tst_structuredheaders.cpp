// SPDX-License-Identifier: LGPL-2.1-or-later
// Token, phrase-list, dot-atom and parameterised headers: parse, write back, malformed values.
#include <envolo/headers.h>

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTest>

#include <memory>

using namespace Envolo::Headers;

namespace {

QString warning(const char *text)
{
    return QStringLiteral("Tokenizer Warning: ") + QString::fromUtf8(text);
}

void expectMessages(const QStringList &messages)
{
    for (const QString &message : messages)
        QTest::ignoreMessage(QtDebugMsg, message.toUtf8().constData());
}

} // namespace

class StructuredHeadersTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void contentTransferEncoding_data();
    void contentTransferEncoding();
    void setEncoding_data();
    void setEncoding();
    void needToEncode();
    void keywords_data();
    void keywords();
    void keywordsHostile();
    void mimeVersion_data();
    void mimeVersion();
    void factoryRows_data();
    void factoryRows();
};

void StructuredHeadersTest::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("envolo.debug=true"));
}

void StructuredHeadersTest::contentTransferEncoding_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<bool>("decoded");
    QTest::addColumn<QByteArray>("written"); // as7BitString(true)
    QTest::addColumn<QStringList>("messages");

    const QByteArray intro("Content-Transfer-Encoding: ");
    const QStringList none;
    QTest::newRow("case-kept") << QByteArray("Base64") << int(EncBase64) << false
                               << intro + "Base64" << none;
    QTest::newRow("comment-ignored") << QByteArray(" quoted-printable (comment)")
                                     << int(EncQuotedPrintable) << false
                                     << intro + "quoted-printable" << none;
    QTest::newRow("8bit-decoded") << QByteArray("8bit") << int(Enc8Bit) << true << intro + "8bit"
                                  << none;
    QTest::newRow("7bit-upper") << QByteArray("7BIT") << int(Enc7Bit) << true << intro + "7BIT"
                                << none;
    QTest::newRow("x-uuencode") << QByteArray("X-UUENCODE") << int(EncUuencode) << false
                                << intro + "X-UUENCODE" << none;
    QTest::newRow("binary") << QByteArray("binary") << int(EncBinary) << false
                            << intro + "binary" << none;
    QTest::newRow("unknown-kept") << QByteArray("x-foo") << int(Enc7Bit) << true
                                  << intro + "x-foo" << none;
    QTest::newRow("uuencode-without-prefix") << QByteArray("uuencode") << int(Enc7Bit) << true
                                             << intro + "uuencode" << none;
    QTest::newRow("trailing-garbage")
        << QByteArray("base64 garbage") << int(EncBase64) << false << intro + "base64"
        << QStringList{warning(
               "trailing garbage after token in header allowing only a single token!")};
    QTest::newRow("empty") << QByteArray() << int(Enc7Bit) << true << QByteArray() << none;
    QTest::newRow("blank") << QByteArray(" \t ") << int(Enc7Bit) << true << QByteArray() << none;
    QTest::newRow("no-token") << QByteArray("/x") << int(Enc7Bit) << true << QByteArray() << none;
}

void StructuredHeadersTest::contentTransferEncoding()
{
    QFETCH(QByteArray, value);
    QFETCH(int, encoding);
    QFETCH(bool, decoded);
    QFETCH(QByteArray, written);
    QFETCH(QStringList, messages);

    ContentTransferEncoding header;
    header.setEncoding(EncBase64); // parsing starts from a cleared header
    header.setDecoded(false);
    expectMessages(messages);
    header.from7BitString(value);
    QCOMPARE(int(header.encoding()), encoding);
    QCOMPARE(header.isDecoded(), decoded);
    QCOMPARE(header.as7BitString(true), written);
    QCOMPARE(header.as7BitString(true).isNull(), written.isNull());
    QCOMPARE(header.isEmpty(), written.isNull());
    if (!written.isNull())
        QCOMPARE(header.as7BitString(false), written.mid(27));
}

void StructuredHeadersTest::setEncoding_data()
{
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QByteArray>("token");

    QTest::newRow("7bit") << int(Enc7Bit) << QByteArray("7Bit");
    QTest::newRow("8bit") << int(Enc8Bit) << QByteArray("8Bit");
    QTest::newRow("qp") << int(EncQuotedPrintable) << QByteArray("quoted-printable");
    QTest::newRow("base64") << int(EncBase64) << QByteArray("base64");
    QTest::newRow("uuencode") << int(EncUuencode) << QByteArray("x-uuencode");
    QTest::newRow("binary") << int(EncBinary) << QByteArray("binary");
    QTest::newRow("out-of-range-keeps-token") << 9 << QByteArray("x-old");
}

void StructuredHeadersTest::setEncoding()
{
    QFETCH(int, encoding);
    QFETCH(QByteArray, token);

    ContentTransferEncoding header;
    QVERIFY(header.isEmpty()); // 7bit and decoded, but nothing to write yet
    QCOMPARE(int(header.encoding()), int(Enc7Bit));
    QVERIFY(header.isDecoded());
    QVERIFY(header.as7BitString(true).isNull());

    header.setToken("x-old");
    header.setDecoded(false);
    header.setEncoding(contentEncoding(encoding));
    QCOMPARE(int(header.encoding()), encoding);
    QCOMPARE(header.token(), token);
    QVERIFY(!header.isDecoded()); // the flag is not touched
    QCOMPARE(header.as7BitString(true), "Content-Transfer-Encoding: " + token);

    header.clear();
    QVERIFY(header.isEmpty());
    QCOMPARE(int(header.encoding()), int(Enc7Bit));
    QVERIFY(header.isDecoded());
}

void StructuredHeadersTest::needToEncode()
{
    const struct {
        contentEncoding encoding;
        bool decoded;
        bool expected;
    } rows[] = {
        {EncQuotedPrintable, true, true}, {EncBase64, true, true},
        {EncQuotedPrintable, false, false}, {EncBase64, false, false},
        {Enc7Bit, true, false}, {Enc8Bit, true, false},
        {EncUuencode, true, false}, {EncBinary, true, false},
    };
    for (const auto &row : rows) {
        ContentTransferEncoding header;
        header.setEncoding(row.encoding);
        header.setDecoded(row.decoded);
        QCOMPARE(header.needToEncode(), row.expected);
    }
}

void StructuredHeadersTest::keywords_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QStringList>("phrases");
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("two") << QByteArray("foo, bar") << QStringList{"foo", "bar"}
                         << QByteArray("Keywords: foo, bar");
    QTest::newRow("empty-elements") << QByteArray(",foo,,bar,") << QStringList{"foo", "bar"}
                                    << QByteArray("Keywords: foo, bar");
    QTest::newRow("words-joined") << QByteArray("\"a b\" c") << QStringList{"a b c"}
                                  << QByteArray("Keywords: a b c");
    QTest::newRow("comments-skipped") << QByteArray("(x) foo (y), (z) bar")
                                      << QStringList{"foo", "bar"}
                                      << QByteArray("Keywords: foo, bar");
    QTest::newRow("stops-at-angle") << QByteArray("foo, <bar>") << QStringList{"foo"}
                                    << QByteArray("Keywords: foo");
    QTest::newRow("encoded-word-reencoded")
        << QByteArray("=?utf-8?q?K=C3=B6ln?=") << QStringList{QStringLiteral("K\u00f6ln")}
        << QByteArray("Keywords: =?ISO-8859-1?Q?K=F6ln?=");
    QTest::newRow("only-commas") << QByteArray(" , ,") << QStringList() << QByteArray();
}

void StructuredHeadersTest::keywords()
{
    QFETCH(QByteArray, value);
    QFETCH(QStringList, phrases);
    QFETCH(QByteArray, written);

    Keywords header;
    header.from7BitString(value);
    QCOMPARE(header.phrases(), phrases);
    QCOMPARE(header.as7BitString(true), written);
    QCOMPARE(header.isEmpty(), phrases.isEmpty());
    QCOMPARE(header.asUnicodeString(), phrases.join(QStringLiteral(", ")));

    // The way back: what was written reads as the same phrases.
    if (!written.isEmpty()) {
        Keywords again;
        again.from7BitString(written.mid(10));
        QCOMPARE(again.phrases(), phrases);
    }
}

void StructuredHeadersTest::keywordsHostile()
{
    // Thousands of unclosed encoded words: each must not send a scan to the end of the value.
    const QByteArray value = QByteArray("=?a?b?c,").repeated(20000);
    QLoggingCategory::setFilterRules(QStringLiteral("envolo.debug=false"));
    QElapsedTimer timer;
    timer.start();
    Keywords header;
    header.from7BitString(value);
    const qint64 elapsed = timer.elapsed();
    QLoggingCategory::setFilterRules(QStringLiteral("envolo.debug=true"));
    QCOMPARE(header.phrases().size(), 20000);
    QCOMPARE(header.phrases().constLast(), QStringLiteral("=?a?b?c"));
    QVERIFY2(elapsed < 1000, qPrintable(QString::number(elapsed)));
}

void StructuredHeadersTest::mimeVersion_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QStringList>("messages");

    QTest::newRow("comment-ignored") << QByteArray("1.0 (generated)")
                                     << QByteArray("MIME-Version: 1.0") << QStringList();
    QTest::newRow("trailing-garbage")
        << QByteArray("1.0 x") << QByteArray("MIME-Version: 1.0")
        << QStringList{
               warning("trailing garbage after dot-atom in header allowing only a single dot-atom!")};
    QTest::newRow("comment-first") << QByteArray("(c) 2.1") << QByteArray("MIME-Version: 2.1")
                                   << QStringList();
    QTest::newRow("failed-parse-keeps-value") << QByteArray("@") << QByteArray("MIME-Version: 9")
                                              << QStringList();
}

void StructuredHeadersTest::mimeVersion()
{
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, written);
    QFETCH(QStringList, messages);

    MIMEVersion header;
    QVERIFY(header.isEmpty());
    QVERIFY(header.as7BitString(true).isNull());
    QVERIFY(header.asUnicodeString().isNull());
    header.from7BitString(QByteArray("9"));
    expectMessages(messages);
    header.from7BitString(value);
    QCOMPARE(header.as7BitString(true), written);
    QCOMPARE(header.asUnicodeString(), QString::fromLatin1(written.mid(14)));
}

void StructuredHeadersTest::factoryRows_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("type");

    QTest::newRow("cte") << QByteArray("content-transfer-encoding")
                         << QByteArray("Content-Transfer-Encoding");
    QTest::newRow("keywords") << QByteArray("KEYWORDS") << QByteArray("Keywords");
    QTest::newRow("mime-version") << QByteArray("Mime-Version") << QByteArray("MIME-Version");
}

void StructuredHeadersTest::factoryRows()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, type);

    std::unique_ptr<Base> header(createHeader(name));
    QVERIFY(header);
    QCOMPARE(QByteArray(header->type()), type);
    QVERIFY(header->isEmpty());
    QVERIFY(dynamic_cast<Generics::Structured *>(header.get()));
}

QTEST_GUILESS_MAIN(StructuredHeadersTest)

#include "tst_structuredheaders.moc"
