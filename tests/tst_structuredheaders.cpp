// SPDX-License-Identifier: LGPL-2.1-or-later
// Token, phrase-list, dot-atom and parameterised headers: parse, write back, malformed values.
#include <envolo/content.h>
#include <envolo/headers.h>
#include <envolo/util.h>

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTest>
#include <QTextCodec>

#include "testutil.h"

#include <memory>

using namespace Envolo::Headers;

namespace {

// Checks how structured headers read a raw value, what their accessors then report and what
// as7BitString() writes. Most tests walk a table whose written column holds the expected output;
// several feed that output to a second header, so that reading and writing have to agree.
// initTestCase() sets up the state they share: debug output of the library switched on, which the
// expected tokenizer warnings need, and UTF-8 as the locale's codec. Tests that change the logging
// rules or the Outlook switch put them back for those that run later.
QString warning(const char *text)
{
    return QStringLiteral("Tokenizer Warning: ") + QString::fromUtf8(text);
}

// parameterWriter() uses this to tell which values are kept out of the Outlook form, since those
// print no message to expect.
bool holdsLineBreakRow(const QString &value)
{
    return value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r'));
}

// Has to be called before the parse that prints the messages. An expected message that does not
// arrive fails the test, so a row's list states exactly which warnings must come.
void expectMessages(const QStringList &messages)
{
    for (const QString &message : messages)
        QTest::ignoreMessage(QtDebugMsg, message.toUtf8().constData());
}

} // namespace

// The test functions run in the order of their declaration, after initTestCase(). Each builds its
// own headers, so only the process-wide settings carry over from one to the next.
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

    void contentType_data();
    void contentType();
    void contentTypeAccessors();
    void undecodableValueSetAgain();
    void parameterWriter_data();
    void parameterWriter();
    void contentDisposition_data();
    void contentDisposition();
    void dispositionWriting();
    void typedGetters();
    void corpusRoundTrip();
};

using ParameterMap = QMap<QString, QString>;

void StructuredHeadersTest::initTestCase()
{
    // Without this rule the tokenizer warnings could be filtered out, and each ignoreMessage()
    // waiting for one would fail.
    QLoggingCategory::setFilterRules(QStringLiteral("envolo.debug=true"));
    // Values of headers without a charset of their own are written in the locale's.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
}

// The encoding column is an int so that the enum needs no metatype. A null written value means
// that the header has nothing to write, which is different from an empty line.
void StructuredHeadersTest::contentTransferEncoding_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<bool>("decoded");
    QTest::addColumn<QByteArray>("written"); // as7BitString(true)
    QTest::addColumn<QStringList>("messages");

    const QByteArray intro("Content-Transfer-Encoding: ");
    const QStringList none;
    // The name is matched without regard to case, but the token is written back as it was read.
    QTest::newRow("case-kept") << QByteArray("Base64") << int(EncBase64) << false
                               << intro + "Base64" << none;
    QTest::newRow("comment-ignored")
        << QByteArray(" quoted-printable (comment)") << int(EncQuotedPrintable) << false
        << intro + "quoted-printable" << none;
    // Of the known encodings only 7bit and 8bit mark the content as decoded on reading; the row
    // for binary further down expects false.
    QTest::newRow("8bit-decoded") << QByteArray("8bit") << int(Enc8Bit) << true << intro + "8bit"
                                  << none;
    QTest::newRow("7bit-upper") << QByteArray("7BIT") << int(Enc7Bit) << true << intro + "7BIT"
                                << none;
    QTest::newRow("x-uuencode") << QByteArray("X-UUENCODE") << int(EncUuencode) << false
                                << intro + "X-UUENCODE" << none;
    QTest::newRow("binary") << QByteArray("binary") << int(EncBinary) << false << intro + "binary"
                            << none;
    // An unknown token is treated as 7bit, yet kept for writing, so a rewrite does not change what
    // the message said.
    QTest::newRow("unknown-kept") << QByteArray("x-foo") << int(Enc7Bit) << true << intro + "x-foo"
                                  << none;
    // Only the form with "x-" is recognised as uuencode. The bare word falls under the rule for
    // unknown tokens.
    QTest::newRow("uuencode-without-prefix")
        << QByteArray("uuencode") << int(Enc7Bit) << true << intro + "uuencode" << none;
    // The first token counts and the rest is dropped with a warning, so "garbage" is gone from the
    // written line.
    QTest::newRow("trailing-garbage")
        << QByteArray("base64 garbage") << int(EncBase64) << false << intro + "base64"
        << QStringList { warning(
               "trailing garbage after token in header allowing only a single token!") };
    // In this row and the two after it no token is found: the header goes back to 7bit and
    // decoded, and writes nothing.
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
    // Registered before parsing, because the warnings are printed from within from7BitString().
    expectMessages(messages);
    header.from7BitString(value);
    QCOMPARE(int(header.encoding()), encoding);
    QCOMPARE(header.isDecoded(), decoded);
    QCOMPARE(header.as7BitString(true), written);
    // QCOMPARE takes a null and an empty byte array as equal, so nullness is compared on its own.
    QCOMPARE(header.as7BitString(true).isNull(), written.isNull());
    QCOMPARE(header.isEmpty(), written.isNull());
    // The prefix "Content-Transfer-Encoding: " is 27 characters long; without the name only the
    // token remains.
    if (!written.isNull())
        QCOMPARE(header.as7BitString(false), written.mid(27));
}

// The tokens are those setEncoding() puts in by itself, with the spelling "7Bit" and "8Bit", in
// place of the one set before.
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
    // The value 9 has no token of its own. The number is stored all the same, and the token set
    // earlier stays.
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

    // A token and a flag that differ from the defaults are set first, so that it shows which of
    // them setEncoding() replaces and which it leaves.
    header.setToken("x-old");
    header.setDecoded(false);
    header.setEncoding(contentEncoding(encoding));
    QCOMPARE(int(header.encoding()), encoding);
    QCOMPARE(header.token(), token);
    QVERIFY(!header.isDecoded()); // the flag is not touched
    QCOMPARE(header.as7BitString(true), "Content-Transfer-Encoding: " + token);

    // Clearing has to bring back the state of a new header: nothing to write, 7bit, decoded.
    header.clear();
    QVERIFY(header.isEmpty());
    QCOMPARE(int(header.encoding()), int(Enc7Bit));
    QVERIFY(header.isDecoded());
}

// Encoding is due only when the content is held decoded and its transfer encoding changes the
// bytes: quoted-printable, base64 or uuencode. For 7bit, 8bit and binary the content goes out as
// it is, and content that is still encoded must not be encoded a second time.
void StructuredHeadersTest::needToEncode()
{
    const struct
    {
        contentEncoding encoding;
        bool decoded;
        bool expected;
    } rows[] = {
        { EncQuotedPrintable, true, true },
        { EncBase64, true, true },
        { EncQuotedPrintable, false, false },
        { EncBase64, false, false },
        { Enc7Bit, true, false },
        { Enc8Bit, true, false },
        { EncUuencode, true, true },
        { EncUuencode, false, false },
        { EncBinary, true, false },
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

    QTest::newRow("two") << QByteArray("foo, bar") << QStringList { "foo", "bar" }
                         << QByteArray("Keywords: foo, bar");
    // Empty elements between, before and after commas are dropped, and the written list has none.
    QTest::newRow("empty-elements") << QByteArray(",foo,,bar,") << QStringList { "foo", "bar" }
                                    << QByteArray("Keywords: foo, bar");
    // A quoted string and an atom next to each other form one phrase, joined by a space. The
    // quotes are not written again, because the three plain words read back as the same phrase.
    QTest::newRow("words-joined") << QByteArray("\"a b\" c") << QStringList { "a b c" }
                                  << QByteArray("Keywords: a b c");
    QTest::newRow("comments-skipped")
        << QByteArray("(x) foo (y), (z) bar") << QStringList { "foo", "bar" }
        << QByteArray("Keywords: foo, bar");
    // An angle bracket cannot start a phrase. Parsing ends there, but the phrases found so far are
    // kept.
    QTest::newRow("stops-at-angle")
        << QByteArray("foo, <bar>") << QStringList { "foo" } << QByteArray("Keywords: foo");
    // The word is read as UTF-8, where the umlaut takes the two bytes C3 B6, and written as
    // Latin-1, where it is the single byte F6. The text stays the same although the encoded form
    // does not.
    QTest::newRow("encoded-word-reencoded")
        << QByteArray("=?utf-8?q?K=C3=B6ln?=") << QStringList { QStringLiteral("K\u00f6ln") }
        << QByteArray("Keywords: =?ISO-8859-1?Q?K=F6ln?=");
    // Commas alone give no phrase, so the header is empty and writes nothing.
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
        // Ten characters are the length of "Keywords: ", which from7BitString() does not expect in
        // its input.
        again.from7BitString(written.mid(10));
        QCOMPARE(again.phrases(), phrases);
    }
}

// The value is 20000 times 8 bytes long. If every opening "=?" were searched up to the end, that
// would be about 20000 times 80000, or 1.6 billion, steps instead of a few per word.
void StructuredHeadersTest::keywordsHostile()
{
    // Thousands of unclosed encoded words: each must not send a scan to the end of the value.
    const QByteArray value = QByteArray("=?a?b?c,").repeated(20000);
    // The debug output is switched off around the parse so that a value this long cannot flood the
    // log, and switched on again at once because later tests wait for messages.
    QLoggingCategory::setFilterRules(QStringLiteral("envolo.debug=false"));
    Keywords header;
    header.from7BitString(value);
    QLoggingCategory::setFilterRules(QStringLiteral("envolo.debug=true"));
    // Each unclosed word stays as literal text, and the comma at the very end adds no empty
    // phrase.
    QCOMPARE(header.phrases().size(), 20000);
    QCOMPARE(header.phrases().constLast(), QStringLiteral("=?a?b?c"));
}

void StructuredHeadersTest::mimeVersion_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QStringList>("messages");

    QTest::newRow("comment-ignored")
        << QByteArray("1.0 (generated)") << QByteArray("MIME-Version: 1.0") << QStringList();
    QTest::newRow("trailing-garbage")
        << QByteArray("1.0 x") << QByteArray("MIME-Version: 1.0")
        << QStringList { warning(
               "trailing garbage after dot-atom in header allowing only a single dot-atom!") };
    // A comment may stand before the version as well as after it.
    QTest::newRow("comment-first")
        << QByteArray("(c) 2.1") << QByteArray("MIME-Version: 2.1") << QStringList();
    // "@" is no dot-atom. Unlike the transfer encoding, which is cleared before parsing, this
    // header keeps the "9" that the test read into it first.
    QTest::newRow("failed-parse-keeps-value")
        << QByteArray("@") << QByteArray("MIME-Version: 9") << QStringList();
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
    // Gives the header a known value, so that a failed parse can be told from one that stored
    // something.
    header.from7BitString(QByteArray("9"));
    expectMessages(messages);
    header.from7BitString(value);
    QCOMPARE(header.as7BitString(true), written);
    // "MIME-Version: " is 14 characters long, so the rest is the bare version.
    QCOMPARE(header.asUnicodeString(), QString::fromLatin1(written.mid(14)));
}

// Names are looked up without regard to case, and type() gives the canonical spelling whatever the
// caller wrote.
void StructuredHeadersTest::factoryRows_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("type");

    QTest::newRow("cte") << QByteArray("content-transfer-encoding")
                         << QByteArray("Content-Transfer-Encoding");
    QTest::newRow("keywords") << QByteArray("KEYWORDS") << QByteArray("Keywords");
    QTest::newRow("mime-version") << QByteArray("Mime-Version") << QByteArray("MIME-Version");
    QTest::newRow("content-type") << QByteArray("content-type") << QByteArray("Content-Type");
    QTest::newRow("content-disposition")
        << QByteArray("CONTENT-DISPOSITION") << QByteArray("Content-Disposition");
}

void StructuredHeadersTest::factoryRows()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, type);

    // The caller owns the header that createHeader() returns, so it is put into a unique_ptr
    // straight away.
    std::unique_ptr<Base> header(createHeader(name));
    QVERIFY(header);
    QCOMPARE(QByteArray(header->type()), type);
    QVERIFY(header->isEmpty());
    // The cast gives null unless the factory made a structured header; a fallback to some generic
    // unstructured class would be caught here.
    QVERIFY(dynamic_cast<Generics::Structured *>(header.get()));
}

// The parameters column lists what must be found under each name. The written column shows how the
// header puts it back: plain values quoted, other values in the extended form with a charset and
// percent escapes.
void StructuredHeadersTest::contentType_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("mimeType");
    QTest::addColumn<int>("category");
    QTest::addColumn<ParameterMap>("parameters");
    QTest::addColumn<QByteArray>("written");

    const int single = CategorySingle;
    const int container = CategoryContainer;
    // Type and subtype are lower-cased on reading, and so is the parameter name, but the value
    // keeps its case.
    QTest::newRow("lower-cased-and-quoted")
        << QByteArray("TEXT/Plain; Charset=UTF-8") << QByteArray("text/plain") << single
        << ParameterMap { { "charset", "UTF-8" } }
        << QByteArray("Content-Type: text/plain; charset=\"UTF-8\"");
    QTest::newRow("multipart") << QByteArray("multipart/mixed; boundary=abc")
                               << QByteArray("multipart/mixed") << container
                               << ParameterMap { { "boundary", "abc" } }
                               << QByteArray("Content-Type: multipart/mixed; boundary=\"abc\"");
    // The media type has to be "multipart" as a whole; a longer word that merely begins with it is
    // no container.
    QTest::newRow("not-multipart")
        << QByteArray("multipartx/y") << QByteArray("multipartx/y") << single << ParameterMap()
        << QByteArray("Content-Type: multipartx/y");
    // Comments and blanks may stand between any two tokens, around the slash and the equals sign
    // too, and are not written back.
    QTest::newRow("cfws-everywhere")
        << QByteArray(" (a) text (b) / (c) plain (d) ; (e) format = \"flowed\" ")
        << QByteArray("text/plain") << single << ParameterMap { { "format", "flowed" } }
        << QByteArray("Content-Type: text/plain; format=\"flowed\"");
    QTest::newRow("extended-parameter")
        << QByteArray("application/x; title*=utf-8''%C3%A4") << QByteArray("application/x")
        << single << ParameterMap { { "title", QStringLiteral("\u00e4") } }
        << QByteArray("Content-Type: application/x; title*=utf-8''%C3%A4");
    // Read from the wire no charset is stored: the bytes are the locale's, and named so.
    QTest::newRow("raw-8bit-value")
        << QByteArray("application/x; name=\"\xE4.txt\"") << QByteArray("application/x") << single
        << ParameterMap { { "name", QStringLiteral("\u00e4.txt") } }
        << QByteArray("Content-Type: application/x; "
                      "name*=UTF-8''%C3%A4%2Etxt");
    // The bytes C3 AB are valid UTF-8 and give one character, while the lone E4 of the row above
    // is not and is read as Latin-1. Both are written in UTF-8, with the dot escaped as %2E.
    QTest::newRow("unquoted-8bit-value")
        << QByteArray("text/plain; name=ci\xC3\xABle.txt") << QByteArray("text/plain") << single
        << ParameterMap { { "name", QStringLiteral("ci\u00eble.txt") } }
        << QByteArray("Content-Type: text/plain; name*=UTF-8''ci%C3%ABle%2Etxt");
    // Extended values should not be quoted, but one that is quoted is still decoded. The result is
    // plain ASCII, so it is written as an ordinary quoted value.
    QTest::newRow("quoted-extended-boundary")
        << QByteArray("multipart/signed; boundary*=\"ansi-x3.4-1968''EeQfGwPcQSOJBaQU\"")
        << QByteArray("multipart/signed") << container
        << ParameterMap { { "boundary", "EeQfGwPcQSOJBaQU" } }
        << QByteArray("Content-Type: multipart/signed; boundary=\"EeQfGwPcQSOJBaQU\"");
    QTest::newRow("garbage-keeps-type")
        << QByteArray("text/plain garbage") << QByteArray("text/plain") << single << ParameterMap()
        << QByteArray("Content-Type: text/plain");
    // The type is kept, but parsing ends at the garbage and the category remains single. Code that
    // looks for children must not conclude from the mime type alone that the category is
    // container.
    QTest::newRow("garbage-leaves-category-single")
        << QByteArray("multipart/mixed garbage") << QByteArray("multipart/mixed") << single
        << ParameterMap() << QByteArray("Content-Type: multipart/mixed");
    // Only the parameter without a value is skipped; reading goes on at the next semicolon, so c
    // is found after the damaged b.
    QTest::newRow("damaged-parameter-skipped")
        << QByteArray("multipart/mixed; a=1; b; c=2") << QByteArray("multipart/mixed") << container
        << ParameterMap { { "a", "1" }, { "c", "2" } }
        << QByteArray("Content-Type: multipart/mixed; a=\"1\"; c=\"2\"");
    QTest::newRow("flag-keeps-charset")
        << QByteArray("text/plain; charset=utf-8; flag") << QByteArray("text/plain") << single
        << ParameterMap { { "charset", "utf-8" } }
        << QByteArray("Content-Type: text/plain; charset=\"utf-8\"");
    // No parameter is left here, and the category remains single, unlike in the row above with a
    // damaged parameter among good ones.
    QTest::newRow("only-damaged-parameters")
        << QByteArray("multipart/mixed; flag") << QByteArray("multipart/mixed") << single
        << ParameterMap() << QByteArray("Content-Type: multipart/mixed");
    // An equals sign should only appear in a quoted value. The unquoted boundary is taken whole
    // all the same, since a shortened one would not match the lines in the body, and it is written
    // with quotes.
    QTest::newRow("boundary-with-tspecials")
        << QByteArray("multipart/alternative; boundary=----=_Part_12_3.45")
        << QByteArray("multipart/alternative") << container
        << ParameterMap { { "boundary", "----=_Part_12_3.45" } }
        << QByteArray("Content-Type: multipart/alternative; boundary=\"----=_Part_12_3.45\"");
    // The first equals sign separates name and value, the second opens the encoded word. Its
    // base64 text stands for the bytes C3 A4 and ".txt".
    QTest::newRow("unquoted-encoded-word")
        << QByteArray("text/plain; name==?utf-8?B?w6QudHh0?=") << QByteArray("text/plain") << single
        << ParameterMap { { "name", QStringLiteral("\u00e4.txt") } }
        << QByteArray("Content-Type: text/plain; name*=UTF-8''%C3%A4%2Etxt");
    // A name the reader stored with a "*" at its end is not written as the name without it: a
    // rewrite must not rename the attachment.
    QTest::newRow("starred-name-stays-apart")
        << QByteArray("application/pdf; name=\"real.pdf\"; name**=evil.exe")
        << QByteArray("application/pdf") << single
        << ParameterMap { { "name", "real.pdf" }, { "name*", "evil.exe" } }
        << QByteArray("Content-Type: application/pdf; name=\"real.pdf\"; name**0=\"evil.exe\"");
    // Only the last "*0" is read as a section number, so the name is "a*1". Written as a*1="2" it
    // would read back as section 1 of a, hence the added "*0".
    QTest::newRow("section-like-name-stays-apart")
        << QByteArray("application/x; a=1; a*1*0=2") << QByteArray("application/x") << single
        << ParameterMap { { "a", "1" }, { "a*1", "2" } }
        << QByteArray("Content-Type: application/x; a=\"1\"; a*1*0=\"2\"");
    // The encoded text of a charset without codec is written back as it was read, not escaped
    // once more on every rewrite.
    QTest::newRow("undecodable-written-as-read")
        << QByteArray("application/x; name*=x-unknown'en'a%20b%E4") << QByteArray("application/x")
        << single << ParameterMap { { "name", "a%20b%E4" } }
        << QByteArray("Content-Type: application/x; name*=x-unknown''a%20b%E4");
    // The sections are joined in their encoded form, and the charset named in the first one holds
    // for all. The result is written as one parameter.
    QTest::newRow("undecodable-sections-joined")
        << QByteArray("application/x; name*0*=x-unknown''a%20; name*1*=b")
        << QByteArray("application/x") << single << ParameterMap { { "name", "a%20b" } }
        << QByteArray("Content-Type: application/x; name*=x-unknown''a%20b");
    // The header stays empty, but what the parameters say is not lost.
    QTest::newRow("no-subtype-keeps-parameters")
        << QByteArray("application-x-gzip; name=\"document.xml.gz\"") << QByteArray() << single
        << ParameterMap { { "name", "document.xml.gz" } } << QByteArray();
    // Even when the type cannot be read at all, the parameters after the semicolon are looked at.
    // They can be asked for, but with no type nothing is written.
    QTest::newRow("no-type-keeps-parameters")
        << QByteArray(": ; name=a.gz") << QByteArray() << single
        << ParameterMap { { "name", "a.gz" } } << QByteArray();
    QTest::newRow("no-subtype") << QByteArray("text") << QByteArray() << single << ParameterMap()
                                << QByteArray();
    QTest::newRow("slash-at-end") << QByteArray("text/ ") << QByteArray() << single
                                  << ParameterMap() << QByteArray();
    QTest::newRow("no-media-type")
        << QByteArray("/plain") << QByteArray() << single << ParameterMap() << QByteArray();
    QTest::newRow("empty") << QByteArray() << QByteArray() << single << ParameterMap()
                           << QByteArray();
}

void StructuredHeadersTest::contentType()
{
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, mimeType);
    QFETCH(int, category);
    // The alias is needed in this macro: the comma in QMap<QString, QString> would be taken as the
    // end of the argument.
    QFETCH(ParameterMap, parameters);
    QFETCH(QByteArray, written);

    // Only the row with the raw byte E4 matches; the rows that hold the text "%E4" do not. The
    // warning shows the byte as a Latin-1 character.
    if (value.contains('\xE4'))
        QTest::ignoreMessage(QtDebugMsg, "Tokenizer Warning: 8Bit character ' \u00e4 '");
    // The tokenizer warns for each byte, so the two bytes of this one character give two messages.
    if (value.contains("\xC3\xAB")) {
        QTest::ignoreMessage(QtDebugMsg, "Tokenizer Warning: 8Bit character ' \u00c3 '");
        QTest::ignoreMessage(QtDebugMsg, "Tokenizer Warning: 8Bit character ' \u00ab '");
    }
    ContentType header;
    header.setParameter(QStringLiteral("stale"), QStringLiteral("x")); // parsing clears first
    header.from7BitString(value);
    QCOMPARE(header.mimeType(), mimeType);
    QCOMPARE(int(header.category()), category);
    QCOMPARE(header.hasParameter(QStringLiteral("stale")), false);
    for (auto it = parameters.constBegin(); it != parameters.constEnd(); ++it)
        QCOMPARE(header.parameter(it.key()), it.value());
    // The written line also shows the order of the parameters and any that the map does not list.
    QCOMPARE(header.as7BitString(true), written);
    QCOMPARE(header.isEmpty(), written.isNull());

    if (!written.isNull()) {
        ContentType again; // the way back
        // The name and its separator, "Content-Type: ", are 14 characters. Writing the second
        // header must give the same line, so repeated rewrites cannot drift.
        again.from7BitString(written.mid(14));
        QCOMPARE(again.as7BitString(true), written);
    }
}

// A value set again is the caller's text: it is escaped as any other.
void StructuredHeadersTest::undecodableValueSetAgain()
{
    // Both values have a charset without codec, so both are kept in their encoded form. Only name
    // is set again, with the very text it already shows, and only name may change its written
    // form; title must still come out as it was read.
    ContentType header;
    header.from7BitString("application/x; name*=x-unknown''a%20b; title*=x-unknown''c");
    header.setParameter(QStringLiteral("name"), QStringLiteral("a%20b"));
    QCOMPARE(header.as7BitString(false),
        QByteArray("application/x; name=\"a%20b\"; title*=x-unknown''c"));
    header.from7BitString("application/x; name*=x-unknown''a%20b");
    // Clearing must also forget that name was held in encoded form. Otherwise the new value would
    // be written as if it were already escaped.
    header.clear();
    header.setMimeType("application/x");
    header.setParameter(QStringLiteral("name"), QStringLiteral("a%20b"));
    QCOMPARE(header.as7BitString(false), QByteArray("application/x; name=\"a%20b\""));
}

void StructuredHeadersTest::contentTypeAccessors()
{
    // A header without a type counts as plain text in ISO-8859-1, the defaults for a message that
    // says nothing about its content, while isEmpty() and as7BitString() still treat it as absent.
    ContentType header;
    QVERIFY(header.isText());
    QVERIFY(header.isPlainText());
    QVERIFY(!header.isHTMLText());
    QCOMPARE(header.charset(), QByteArray("ISO-8859-1"));
    QCOMPARE(header.partialNumber(), -1);
    QVERIFY(header.as7BitString(true).isNull());

    header.setParameter(QStringLiteral("x"), QStringLiteral("y"));
    QVERIFY(header.isEmpty()); // parameters alone do not count
    QVERIFY(header.as7BitString(true).isNull());

    // Without a slash the whole string is the media type and the subtype is null. The category is
    // set from it without regard to case.
    header.setMimeType("Multipart");
    QCOMPARE(int(header.category()), int(CategoryContainer));
    QVERIFY(header.subType().isNull());
    QCOMPARE(header.mediaType(), QByteArray("Multipart"));
    QVERIFY(header.isMultipart());

    header.setMimeType("Text/Plain");
    QCOMPARE(int(header.category()), int(CategorySingle));
    QCOMPARE(header.mimeType(), QByteArray("Text/Plain")); // stored as given
    // These comparisons ignore case but need the whole word: "tex" is not "text", and "plai" is
    // not "plain".
    QVERIFY(header.isMediatype("text"));
    QVERIFY(!header.isMediatype("tex"));
    QVERIFY(header.isSubtype("PLAIN"));
    QVERIFY(!header.isSubtype("plai"));
    QVERIFY(header.isMimeType("text/plain"));
    QVERIFY(header.isText() && header.isPlainText() && !header.isHTMLText() && !header.isImage());
    header.setMimeType("textual/plain");
    QVERIFY(!header.isText());
    header.setMimeType("image/png");
    QVERIFY(header.isImage());
    header.setMimeType("message/PARTIAL");
    QVERIFY(header.isPartial());

    header.setCharset("utf-8");
    QCOMPARE(header.charset(), QByteArray("utf-8")); // not upper-cased
    // The parameter stays in place with an empty value, and charset() answers with the default
    // instead. The lookup with "CHARSET" shows that parameter names are compared without regard to
    // case.
    header.setCharset(QByteArray());
    QVERIFY(header.hasParameter(QStringLiteral("CHARSET")));
    QCOMPARE(header.charset(), QByteArray("ISO-8859-1"));
    header.setBoundary("b1");
    QCOMPARE(header.boundary(), QByteArray("b1"));
    header.setId("id@x");
    QCOMPARE(header.id(), QByteArray("id@x"));

    // The total comes first and the number second: this is piece 2 of 3.
    header.setPartialParams(3, 2);
    QCOMPARE(header.partialNumber(), 2);
    QCOMPARE(header.partialCount(), 3);
    // "Number" replaces the existing number. Text that is no number gives 0, whereas -1 is kept
    // for a parameter that is not there.
    header.setParameter(QStringLiteral("Number"), QStringLiteral("x"));
    QCOMPARE(header.partialNumber(), 0);
    // Setting a null value makes the parameter count as absent again.
    header.setParameter(QStringLiteral("number"), QString());
    QCOMPARE(header.partialNumber(), -1);

    header.setName(QStringLiteral("n\u00e4me"), "utf-8");
    QCOMPARE(header.name(), QStringLiteral("n\u00e4me"));
    QCOMPARE(header.rfc2047Charset(), QByteArray("utf-8")); // stored as given, not interned
    header.clear();
    // Clearing drops the type and the parameters, but the charset chosen for writing outlives it.
    QVERIFY(header.isEmpty());
    QVERIFY(!header.hasParameter(QStringLiteral("name")));
    QCOMPARE(header.rfc2047Charset(), QByteArray("utf-8"));

    // A name holding a line break is not written: it would end the header line.
    header.setMimeType("text/plain");
    header.setParameter(QStringLiteral("x\nBcc: evil@example.com"), QStringLiteral("y"));
    QCOMPARE(header.as7BitString(false), QByteArray("text/plain"));
    // Only the parameter with the unusable name is left out; the ones beside it are still written.
    header.setParameter(QStringLiteral("a"), QStringLiteral("b"));
    QCOMPARE(header.as7BitString(false), QByteArray("text/plain; a=\"b\""));
}

// A parameter can take three forms: a quoted string for plain ASCII, the extended form with
// charset and percent escapes, and, with the Outlook switch on, an encoded word inside quotes. The
// rows settle which form is chosen and what is escaped in it.
void StructuredHeadersTest::parameterWriter_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<bool>("outlook");
    QTest::addColumn<QByteArray>("written"); // the parameter as written

    const QString gruesse = QStringLiteral("Gr\u00fc\u00dfe.txt");
    // In a quoted string the quote and the backslash each get a backslash in front, and nothing
    // else changes.
    QTest::newRow("ascii-quoted") << QStringLiteral("a \"b\" \\c") << QByteArray("UTF-8") << false
                                  << QByteArray("name=\"a \\\"b\\\" \\\\c\"");
    QTest::newRow("empty-quoted") << QString() << QByteArray("UTF-8") << false
                                  << QByteArray("name=\"\"");
    // A tab does not force the extended form as a line break does. Inside an extended value it is
    // escaped as %09, as the last row shows.
    QTest::newRow("tab-stays-quoted")
        << QStringLiteral("a\tb") << QByteArray("UTF-8") << false << QByteArray("name=\"a\tb\"");
    QTest::newRow("extended") << gruesse << QByteArray("UTF-8") << false
                              << QByteArray("name*=UTF-8''Gr%C3%BC%C3%9Fe%2Etxt");
    QTest::newRow("outlook") << gruesse << QByteArray("UTF-8") << true
                             << QByteArray("name=\"=?UTF-8?B?R3LDvMOfZS50eHQ=?=\"");
    // Only the word with the umlaut is encoded. The plain words around it still stand inside the
    // quotes, so their quote and backslash need the usual escapes.
    QTest::newRow("outlook-plain-words-escaped")
        << QStringLiteral("a\"b \u00e4 c\\d") << QByteArray("UTF-8") << true
        << QByteArray("name=\"a\\\"b =?UTF-8?B?w6Q=?= c\\\\d\"");
    // A charset that cannot hold the value gives way to UTF-8, declared: no silent "?".
    QTest::newRow("us-ascii-cannot-hold-umlaut")
        << QStringLiteral("\u00e4") << QByteArray("us-ascii") << false
        << QByteArray("name*=utf-8''%C3%A4");
    // The euro sign is not in ISO-8859-1, so it is written as its three UTF-8 bytes E2 82 AC and
    // the prefix names utf-8 instead of the charset asked for.
    QTest::newRow("latin1-cannot-hold-euro") << QStringLiteral("\u20ac") << QByteArray("ISO-8859-1")
                                             << false << QByteArray("name*=utf-8''%E2%82%AC");
    QTest::newRow("latin1-cannot-hold-cyrillic")
        << QStringLiteral("\u0444\u0430\u0439\u043b.txt") << QByteArray("ISO-8859-1") << false
        << QByteArray("name*=utf-8''%D1%84%D0%B0%D0%B9%D0%BB%2Etxt");
    // The counterpart to the rows above: a value that fits keeps the charset asked for, and the
    // umlaut is the single byte E4.
    QTest::newRow("latin1-holds-umlaut") << QStringLiteral("\u00e4") << QByteArray("ISO-8859-1")
                                         << false << QByteArray("name*=ISO-8859-1''%E4");
    // The umlaut is there to bring about the extended form; with it every special, the blank and
    // the escape character become percent codes.
    QTest::newRow("specials-encoded")
        << QStringLiteral("\u00e4%()<>@,;:\"/[]?.= \x1b") << QByteArray("UTF-8") << false
        << QByteArray("name*=UTF-8''%C3%A4%25%28%29%3C%3E%40%2C%3B%3A%22%2F%5B%5D%3F%2E%3D%20%1B");
    // Backslash, apostrophe and asterisk are no attribute characters: left raw, the value read
    // back as nothing.
    QTest::newRow("backslash-apostrophe-star-encoded") << QStringLiteral(
        "\u00e4\\'*") << QByteArray("UTF-8") << false << QByteArray("name*=UTF-8''%C3%A4%5C%27%2A");
    QTest::newRow("windows-path") << QString::fromUtf8("C:\\Users\\Jörg\\a.txt")
                                  << QByteArray("UTF-8") << false
                                  << QByteArray("name*=UTF-8''C%3A%5CUsers%5CJ%C3%B6rg%5Ca%2Etxt");
    // A line break in a value must never reach the head as it is.
    QTest::newRow("line-break-extended") << QStringLiteral("a\r\nb") << QByteArray("UTF-8") << false
                                         << QByteArray("name*=UTF-8''a%0D%0Ab");
    // An encoded word is not used for a value with a line break even when the switch is on: the
    // extended form takes over and escapes it as %0A.
    QTest::newRow("line-break-despite-outlook") << QStringLiteral("\u00e4\n") << QByteArray("UTF-8")
                                                << true << QByteArray("name*=UTF-8''%C3%A4%0A");
    // Nothing behind a NUL is written, a line break there included.
    QTest::newRow("nul-then-line-break")
        << QString::fromLatin1("a\0\nBcc: x", 9) << QByteArray("UTF-8") << false
        << QByteArray("name*=UTF-8''a");
    // Cut at the NUL of the text, not at the first zero byte of its UTF-16 form.
    QTest::newRow("utf16-cut-at-text-nul") << QString::fromLatin1("ab\0c",
        4) << QByteArray("UTF-16") << false << QByteArray("name*=UTF-16''%FF%FEa%00b%00");
    // Nothing is left before the NUL, so the value is written as an empty quoted string and not as
    // a charset prefix with nothing behind it. The explicit length of 8 is needed, because
    // fromLatin1() would otherwise stop at the NUL itself.
    QTest::newRow("nul-first-no-empty-extended") << QString::fromLatin1("\0\nBcc: x",
        8) << QByteArray("UTF-8") << false << QByteArray("name=\"\"");
    // Every extended value names its charset, even where the bytes are all ASCII.
    QTest::newRow("replaced-characters-keep-prefix")
        << QStringLiteral("\u00e4\n") << QByteArray("US-ASCII") << false
        << QByteArray("name*=utf-8''%C3%A4%0A");
    // A charset without codec is not named over bytes of another: the locale's, UTF-8 here.
    QTest::newRow("unknown-charset-not-named")
        << QStringLiteral("\u00e4") << QByteArray("x-unknown") << false
        << QByteArray("name*=UTF-8''%C3%A4");
    // No charset of the header's own (as read from the wire): the locale's, UTF-8 here.
    QTest::newRow("no-charset-extended")
        << gruesse << QByteArray() << false << QByteArray("name*=UTF-8''Gr%C3%BC%C3%9Fe%2Etxt");
    // With no charset given, the Outlook form also falls back to the locale's and names it inside
    // the encoded word.
    QTest::newRow("no-charset-outlook")
        << gruesse << QByteArray() << true << QByteArray("name=\"=?UTF-8?B?R3LDvMOfZS50eHQ=?=\"");
    QTest::newRow("controls-encoded") << QStringLiteral("\u00e4\x01\x7f\t") << QByteArray("UTF-8")
                                      << false << QByteArray("name*=UTF-8''%C3%A4%01%7F%09");
}

void StructuredHeadersTest::parameterWriter()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, charset);
    QFETCH(bool, outlook);
    QFETCH(QByteArray, written);

    // Writing the Outlook form prints a debug line beginning with "doing: ". It must be expected
    // only when that form is used, since an expected message that stays away fails the row.
    if (outlook && !holdsLineBreakRow(value))
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^doing: ")));
    // The switch is global. It is turned off right after the writing and before the first
    // comparison, because a failing QCOMPARE leaves the function and would carry the setting into
    // the next row.
    Envolo::setUseOutlookAttachmentEncoding(outlook);
    ContentType header;
    header.setMimeType("application/octet-stream");
    header.setName(value, charset); // the charset is kept exactly as given
    const QByteArray result = header.as7BitString(false);
    Envolo::setUseOutlookAttachmentEncoding(false);
    QCOMPARE(result, "application/octet-stream; " + written);
    // Holds for every row, whatever its value: a raw line break would end the header field early.
    QVERIFY(!result.contains('\n') && !result.contains('\r'));

    // The way back: the value up to its first NUL.
    ContentType again;
    again.from7BitString(result);
    // What is read back can only reach up to the first NUL, as nothing behind it was written. A
    // null value was written as empty quotes and comes back as an empty string.
    const int nul = value.indexOf(QChar(0));
    QCOMPARE(
        again.name(), nul < 0 ? (value.isNull() ? QStringLiteral("") : value) : value.left(nul));
}

void StructuredHeadersTest::contentDisposition_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("disposition");
    QTest::addColumn<QString>("filename");
    QTest::addColumn<QByteArray>("written");

    // The disposition is recognised in any case and written in lower case; the blank in the file
    // name is kept by the quotes.
    QTest::newRow("attachment") << QByteArray("ATTACHMENT; filename=\"a b.txt\"")
                                << int(DispositionAttachment) << QStringLiteral("a b.txt")
                                << QByteArray(
                                       "Content-Disposition: attachment; filename=\"a b.txt\"");
    QTest::newRow("inline") << QByteArray(" inline (c) ") << int(DispositionInline) << QString()
                            << QByteArray("Content-Disposition: inline");
    // A type other than inline and attachment gives the invalid disposition, which writes nothing,
    // so its parameters are not written either.
    QTest::newRow("other-type") << QByteArray("form-data; name=x") << int(DispositionInvalid)
                                << QString() << QByteArray();
    // Text after the disposition that is no parameter list does not undo the disposition already
    // read.
    QTest::newRow("garbage-keeps-disposition")
        << QByteArray("inline garbage") << int(DispositionInline) << QString()
        << QByteArray("Content-Disposition: inline");
    // A parameter without a value is dropped, and the attachment remains, just without a file
    // name.
    QTest::newRow("broken-parameters")
        << QByteArray("attachment; filename") << int(DispositionAttachment) << QString()
        << QByteArray("Content-Disposition: attachment");
    QTest::newRow("empty") << QByteArray("") << int(DispositionInvalid) << QString()
                           << QByteArray();
}

void StructuredHeadersTest::contentDisposition()
{
    QFETCH(QByteArray, value);
    QFETCH(int, disposition);
    QFETCH(QString, filename);
    QFETCH(QByteArray, written);

    ContentDisposition header;
    header.from7BitString(value);
    QCOMPARE(int(header.disposition()), disposition);
    QCOMPARE(header.filename(), filename);
    QCOMPARE(header.as7BitString(true), written);
    QCOMPARE(header.isEmpty(), written.isNull());
}

void StructuredHeadersTest::dispositionWriting()
{
    ContentDisposition header;
    header.setFilename(QStringLiteral("a.txt"));
    // The file name is stored nonetheless, and it appears in the output as soon as a disposition
    // is set.
    QVERIFY(header.isEmpty()); // parameters without a disposition write nothing
    QVERIFY(header.as7BitString(true).isNull());
    header.setDisposition(DispositionInline);
    QCOMPARE(
        header.as7BitString(true), QByteArray("Content-Disposition: inline; filename=\"a.txt\""));
    QCOMPARE(header.as7BitString(false), QByteArray("inline; filename=\"a.txt\""));
    // The value 7 is outside the enum. The header no longer counts as empty, yet there is no word
    // to write for it, so callers cannot take a non-empty header as a promise of output.
    header.setDisposition(Envolo::Headers::contentDisposition(7));
    QVERIFY(!header.isEmpty());
    QVERIFY(header.as7BitString(true).isNull());

    // A Cyrillic file name in a Latin-1 header is written in UTF-8, never as "?".
    ContentDisposition cyrillic;
    // The file name is set without a charset of its own, so the one given here would be used if it
    // could hold the letter. U+0444 is not in Latin-1 and becomes the UTF-8 bytes D1 84.
    cyrillic.setRFC2047Charset("ISO-8859-1");
    cyrillic.setDisposition(DispositionAttachment);
    cyrillic.setFilename(QStringLiteral("\u0444.txt"));
    QCOMPARE(cyrillic.as7BitString(false), QByteArray("attachment; filename*=utf-8''%D1%84%2Etxt"));
}

void StructuredHeadersTest::typedGetters()
{
    Envolo::Content node;
    // The head holds two Content-Type fields with different types, so the checks below show which
    // of them the getter returns.
    node.setContent("Content-Type: Multipart/Mixed; boundary=\"b\"\n"
                    "Content-Transfer-Encoding: 8bit\n"
                    "Content-Type: text/plain\n"
                    "\n"
                    "--b\n\nx\n--b--\n");
    node.parse();
    QVERIFY(node.contentType());
    QCOMPARE(node.contentType()->mimeType(), QByteArray("multipart/mixed")); // the first one
    QCOMPARE(node.contentType()->boundary(), QByteArray("b"));
    QVERIFY(node.contentTransferEncoding());
    QCOMPARE(int(node.contentTransferEncoding()->encoding()), int(Enc8Bit));
    QVERIFY(!node.contentDisposition()); // not made unless asked for

    // Asked to create, the getter makes an empty header and keeps it in the node: the next call
    // without the argument returns the same pointer.
    ContentDisposition *disposition = node.contentDisposition(/*create=*/true);
    QVERIFY(disposition && disposition->isEmpty());
    QCOMPARE(node.contentDisposition(), disposition);

    Envolo::Content empty;
    // Without the create argument the getters return null for a header that is not there, so
    // callers have to check.
    QVERIFY(!empty.contentType() && !empty.contentTransferEncoding());
    ContentTransferEncoding *cte = empty.contentTransferEncoding(/*create=*/true);
    QCOMPARE(int(cte->encoding()), int(Enc7Bit)); // a made header says 7bit, decoded
    QVERIFY(cte->isDecoded());
    QVERIFY(empty.contentType(/*create=*/true)->isEmpty());
}

// Writes the header, reads the result into a fresh one and writes that again; the two texts must
// be equal. It compares with the first output and not with the message, because the first writing
// may change case, quoting or charset. A failing QVERIFY2 leaves only this helper, so the loop in
// corpusRoundTrip() goes on with the next header.
template<typename T> void checkStable(T *header, const QString &path)
{
    // The typed getters return null for messages without the header, and those have nothing to
    // compare.
    if (!header)
        return;
    const QByteArray written = header->as7BitString(false);
    T again;
    again.from7BitString(written);
    QVERIFY2(again.as7BitString(false) == written,
        qPrintable(path + QLatin1String(": ") + QString::fromLatin1(written)));
}

void StructuredHeadersTest::corpusRoundTrip()
{
    // What these headers write must read back to the same thing, for every real message.
    const QStringList messages = TestUtil::corpusMessages();
    if (messages.isEmpty())
        QSKIP("message corpus not found");
    // Real messages may set off any number of tokenizer warnings, which are of no interest here.
    QLoggingCategory::setFilterRules(QStringLiteral("envolo.debug=false"));
    for (const QString &path : messages) {
        Envolo::Content node;
        // The text is brought to LF line ends before parsing, the same form as the messages
        // written out in the tests above.
        node.setContent(TestUtil::toLf(TestUtil::readFile(path)));
        node.parse();
        checkStable(node.contentType(), path);
        checkStable(node.contentDisposition(), path);
        checkStable(node.contentTransferEncoding(), path);
    }
    // Switched back on so that the rule set in initTestCase() holds again after this test.
    QLoggingCategory::setFilterRules(QStringLiteral("envolo.debug=true"));
}

// None of the tests needs a window, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(StructuredHeadersTest)

#include "tst_structuredheaders.moc"
