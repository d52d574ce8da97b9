// SPDX-License-Identifier: LGPL-2.1-or-later
// Header base classes, free-text headers and their encoder, unknown headers and the factory.
#include <envolo/headerparsing.h>
#include <envolo/headers.h>
#include <envolo/util.h>

#include <QTest>

#include <memory>

using namespace Envolo;
using namespace Envolo::Headers;

namespace {

// A structured header that remembers what parse() was given.
class Probe : public Generics::Structured
{
public:
    // Writes the stored bytes without encoding them, so a comparison shows exactly what parse()
    // kept.
    QByteArray as7BitString(bool withName = true) const override
    {
        return withName ? typeIntro() + value : value;
    }
    void clear() override { value.clear(); }
    bool isEmpty() const override { return value.isEmpty(); }
    // Takes the whole range unexamined and moves scursor to send, so the input counts as consumed.
    // The false result does not undo the stored value: structured() still reads it after
    // from7BitString().
    bool parse(const char *&scursor, const char *const send, bool crlf) override
    {
        value = QByteArray(scursor, int(send - scursor));
        sawCrlf = crlf;
        scursor = send;
        return false;
    }
    QByteArray value;
    // Starts as true, the opposite of what structured() expects, so a false there proves that
    // parse() ran and was given false for crlf.
    bool sawCrlf = true;
};

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot ending in _data fills
// the table for its namesake, which then runs once per row and reads the row with QFETCH.
class tst_Headers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void charset();
    void names_data();
    void names();
    void isIgnoresCase_data();
    void isIgnoresCase();
    void structured();
    void encode_data();
    void encode();
    void encodeCannotRepresent();
    void unstructuredRead_data();
    void unstructuredRead();
    void unstructuredUnicode_data();
    void unstructuredUnicode();
    void unstructuredEmptyAndClear();
    void lineBreakStaysInside_data();
    void lineBreakStaysInside();
    void generic();
    void factory_data();
    void factory();
};

void tst_Headers::charset()
{
    Subject s;
    QCOMPARE(s.rfc2047Charset(), QByteArray("ISO-8859-1"));
    s.setRFC2047Charset("utf-8");
    QCOMPARE(s.rfc2047Charset(), QByteArray("UTF-8"));
    Organization o;
    o.setRFC2047Charset("Utf-8");
    QCOMPARE(o.rfc2047Charset(), QByteArray("UTF-8"));
    QCOMPARE(o.rfc2047Charset().constData(), s.rfc2047Charset().constData()); // one shared name
    // The view covers only the first 6 of 9 characters. Reading on to the terminator would give
    // KOI8-RXYZ, so the array's length has to bound the name.
    o.setRFC2047Charset(QByteArray::fromRawData("koi8-rXYZ", 6)); // a view, not terminated
    QCOMPARE(o.rfc2047Charset(), QByteArray("KOI8-R"));

    // An upper-case view must not end up in the table: the caller's buffer changes later.
    char buffer[] = "X-VIEW-CS";
    o.setRFC2047Charset(QByteArray::fromRawData(buffer, 9));
    // The new text also has 9 characters and a terminator, so it fits the 10-byte array. A stored
    // view would now read Y-GONE-CS.
    qstrcpy(buffer, "Y-GONE-CS");
    QCOMPARE(o.rfc2047Charset(), QByteArray("X-VIEW-CS"));
    s.setRFC2047Charset("x-view-cs");
    QCOMPARE(s.rfc2047Charset(), QByteArray("X-VIEW-CS"));
}

// The dash is the boundary for MIME names: "Content-" alone counts, "Content" does not, and case
// plays no part.
void tst_Headers::names_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("mime");
    QTest::newRow("content-id") << QByteArray("Content-ID") << true;
    QTest::newRow("lower-content") << QByteArray("content-x") << true;
    QTest::newRow("content-dash-only") << QByteArray("Content-") << true;
    QTest::newRow("content-no-dash") << QByteArray("Content") << false;
    QTest::newRow("subject") << QByteArray("Subject") << false;
}

void tst_Headers::names()
{
    QFETCH(QByteArray, name);
    Generic g(name.constData(), -1);
    QTEST(g.isMimeHeader(), "mime");
    QVERIFY(g.is(name.toLower().constData()));
    QVERIFY(g.is(name.toUpper().constData()));
    // One extra letter must break the match. Comparing only over the length of the stored name
    // would accept "Subjectx" for Subject.
    QVERIFY(!g.is((name + 'x').constData()));
    QCOMPARE(g.typeIntro(), name + ": ");
}

void tst_Headers::isIgnoresCase_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("asked");
    QTest::addColumn<bool>("same");
    QTest::newRow("first-letter-of-other-case")
        << QByteArray("x-mailer") << QByteArray("X-Mailer") << true;
    QTest::newRow("other-first-letter")
        << QByteArray("X-Mailer") << QByteArray("Y-Mailer") << false;
    QTest::newRow("later-letter-differs")
        << QByteArray("X-Mailer") << QByteArray("X-Mailed") << false;
    // '@' is 0x40 and '`' is 0x60, so they differ only in bit 0x20, the bit that separates upper
    // from lower case in ASCII letters. Ignoring that bit without checking for a letter would make
    // these names equal.
    QTest::newRow("at-and-backquote-one-bit-apart")
        << QByteArray("@a") << QByteArray("`a") << false;
    // Bytes 0xC4 and 0xE4 are one Latin-1 letter in two cases, so case folding has to reach beyond
    // ASCII.
    QTest::newRow("latin1-letters-of-other-case")
        << QByteArray("\xc4rger") << QByteArray("\xe4RGER") << true;
    QTest::newRow("empty-asked") << QByteArray("X") << QByteArray("") << false;
}

void tst_Headers::isIgnoresCase()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, asked);
    Generic g(name.constData(), -1);
    QTEST(g.is(asked.constData()), "same");
}

void tst_Headers::structured()
{
    Generics::Unstructured nameless;
    QCOMPARE(QByteArray(nameless.type()), QByteArray(""));
    QCOMPARE(Subject().typeIntro(), QByteArray("Subject: "));

    Probe p;
    p.setRFC2047Charset("koi8-r");
    p.from7BitString(QByteArray("value"));
    QCOMPARE(p.value, QByteArray("value"));
    QCOMPARE(p.sawCrlf, false);
    QCOMPARE(p.rfc2047Charset(), QByteArray("KOI8-R")); // a stored charset is kept

    // The charset is only recorded here. parse() receives Latin-1, one byte per character, so the
    // text arrives as the 4 bytes 67 72 FC DF although the caller names utf-8.
    p.fromUnicodeString(QStringLiteral("gr\u00fc\u00df"), "utf-8");
    QCOMPARE(p.rfc2047Charset(), QByteArray("UTF-8"));
    QCOMPARE(p.value, QByteArray("gr\xfc\xdf"));
    QCOMPARE(p.asUnicodeString(), QStringLiteral("gr\u00fc\u00df"));

    // The explicit length 5 gets the NUL into the array. asUnicodeString() reads only up to that
    // NUL, so "cd" does not appear.
    p.value = QByteArray("ab\0cd", 5);
    QCOMPARE(p.asUnicodeString(), QStringLiteral("ab"));
    p.value = QByteArray();
    QVERIFY(p.asUnicodeString().isNull());
}

// The encoder makes one encoded word out of the stretch from the first space-separated word that
// needs it to the last. In these rows UTF-8 comes out in B form and ISO-8859-1 in Q form.
void tst_Headers::encode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<bool>("addressMode");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray latin1("ISO-8859-1");
    QTest::newRow("plain") << QStringLiteral("Hello World") << QByteArray("UTF-8") << false
                           << QByteArray("Hello World");
    QTest::newRow("empty") << QString() << latin1 << false << QByteArray();
    QTest::newRow("utf8-b-form") << QStringLiteral("Hello W\u00f6rld") << QByteArray("UTF-8")
                                 << false << QByteArray("Hello =?UTF-8?B?V8O2cmxk?=");
    // "aus" is plain ASCII but stands between two words that need encoding, so it goes inside with
    // them, its spaces written as underscores.
    QTest::newRow("plain-word-between-joins")
        << QStringLiteral("Gr\u00fc\u00dfe aus K\u00f6ln") << latin1 << false
        << QByteArray("=?ISO-8859-1?Q?Gr=FC=DFe_aus_K=F6ln?=");
    QTest::newRow("outer-words-stay") << QStringLiteral("Re: Gr\u00fc\u00dfe ok") << latin1 << false
                                      << QByteArray("Re: =?ISO-8859-1?Q?Gr=FC=DFe?= ok");
    // An underscore stands for a space in Q form, so a real one has to be written as =5F.
    QTest::newRow("q-form-escapes-punctuation") << QStringLiteral("\u00e4-._") << latin1 << false
                                                << QByteArray("=?ISO-8859-1?Q?=E4=2D=2E=5F?=");
    // Only a space separates words. The tab belongs to the first word, so encoding starts at the a
    // and the tab becomes =09, while b stays outside.
    QTest::newRow("tab-does-not-separate") << QStringLiteral("a\t\u00fc b") << latin1 << false
                                           << QByteArray("=?ISO-8859-1?Q?a=09=FC?= b");
    QTest::newRow("escape-byte") << QStringLiteral("x a\x1b") << latin1 << false
                                 << QByteArray("x =?ISO-8859-1?Q?a=1B?=");
    // The encoder keeps the label's case; the upper case seen in other tests comes from setting
    // the charset on a header.
    QTest::newRow("label-as-passed") << QStringLiteral("\u00fc") << QByteArray("iso-8859-1")
                                     << false << QByteArray("=?iso-8859-1?Q?=FC?=");
    QTest::newRow("specials-plain-outside-address")
        << QStringLiteral("Smith, John") << latin1 << false << QByteArray("Smith, John");
    // In address mode a comma forces its word into encoded form, since a bare comma would separate
    // two addresses. John has no such character and stays plain.
    QTest::newRow("address-comma") << QStringLiteral("Smith, John") << latin1 << true
                                   << QByteArray("=?ISO-8859-1?Q?Smith=2C?= John");
    QTest::newRow("address-at") << QStringLiteral("a@b c") << latin1 << true
                                << QByteArray("=?ISO-8859-1?Q?a=40b?= c");
    QTest::newRow("address-plain")
        << QStringLiteral("John Smith") << latin1 << true << QByteArray("John Smith");
    // The 40 letters take 80 bytes in UTF-8 and 108 characters in base64, and all of them stay in
    // one encoded word.
    QTest::newRow("no-length-limit")
        << QString(40, QChar(0xfc)) << QByteArray("UTF-8") << false
        << "=?UTF-8?B?" + QString(40, QChar(0xfc)).toUtf8().toBase64() + "?=";
    // The label must name the charset that the bytes are really in: w7w= is C3 BC, the UTF-8 form
    // of the letter, so x-no-such does not appear.
    QTest::newRow("unknown-charset-uses-locale")
        << QStringLiteral("\u00fc") << QByteArray("x-no-such") << false
        << QByteArray("=?UTF-8?B?w7w=?=");
    // A line feed does not separate words either, so it ends up as =0A inside the first one. The
    // rest stays plain because address mode is off.
    QTest::newRow("lf-encoded-q") << QStringLiteral("a\nBcc: x@y") << latin1 << false
                                  << QByteArray("=?ISO-8859-1?Q?a=0ABcc=3A?= x@y");
    QTest::newRow("lf-encoded-b") << QStringLiteral("a\nBcc: x@y") << QByteArray("UTF-8") << false
                                  << QByteArray("=?UTF-8?B?YQpCY2M6?= x@y");
    QTest::newRow("crlf-encoded") << QStringLiteral("x\r\ny z") << latin1 << false
                                  << QByteArray("=?ISO-8859-1?Q?x=0D=0Ay?= z");
}

void tst_Headers::encode()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, charset);
    QFETCH(bool, addressMode);
    QTEST(encodeRFC2047Text(text, charset, addressMode), "expected");
}

// ISO-8859-1 has no Cyrillic letters, so the encoder switches to UTF-8 instead of losing them: 6
// letters, 12 bytes, 16 base64 characters.
void tst_Headers::encodeCannotRepresent()
{
    const QString cyrillic = QStringLiteral("\u041f\u0440\u0438\u0432\u0435\u0442");
    const QByteArray encoded = encodeRFC2047Text(cyrillic, "ISO-8859-1", false);
    QCOMPARE(encoded, QByteArray("=?utf-8?B?0J/RgNC40LLQtdGC?="));
}

// Reading records the charset it finds and writing encodes afresh with it, so the form of the
// input is not kept: a q word in UTF-8 comes back in B form, a b word in Latin-1 in Q form.
void tst_Headers::unstructuredRead_data()
{
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("plain") << QByteArray("Hello") << QStringLiteral("Hello")
                           << QByteArray("Subject: Hello");
    QTest::newRow("utf8-word-back-in-b-form")
        << QByteArray("=?utf-8?q?Gr=C3=BC=C3=9Fe?=") << QStringLiteral("Gr\u00fc\u00dfe")
        << QByteArray("Subject: =?utf-8?B?R3LDvMOfZQ==?=");
    QTest::newRow("latin1-word-back-in-q-form")
        << QByteArray("Re: =?iso-8859-1?b?R3L83w==?=") << QStringLiteral("Re: Gr\u00fc\u00df")
        << QByteArray("Subject: Re: =?iso-8859-1?Q?Gr=FC=DF?=");
    QTest::newRow("raw-8bit-through-fallback")
        << QByteArray("Gr\xfc\xdf") << QStringLiteral("Gr\u00fc\u00df")
        << QByteArray("Subject: =?ISO-8859-1?Q?Gr=FC=DF?=");
    // The literal is in two pieces because a hex escape swallows every hex digit behind it, and
    // the e that follows \x9f is one.
    QTest::newRow("raw-utf8-read-as-utf8")
        << QByteArray("Gr\xc3\xbc\xc3\x9f"
                      "e aus K\xc3\xb6ln")
        << QStringLiteral("Gr\u00fc\u00dfe aus K\u00f6ln")
        << QByteArray("Subject: =?UTF-8?B?R3LDvMOfZSBhdXMgS8O2bG4=?=");
    // Once decoded, "Re:" is plain ASCII, so it is written outside the encoded word that Köln
    // still needs.
    QTest::newRow("raw-utf8-beside-encoded-word")
        << QByteArray("=?utf-8?q?Re:?= K\xc3\xb6ln") << QStringLiteral("Re: K\u00f6ln")
        << QByteArray("Subject: Re: =?utf-8?B?S8O2bG4=?=");
    // Bytes that cannot be UTF-8 (a lone continuation byte, an overlong form) stay Latin-1.
    QTest::newRow("not-utf8-stays-latin1")
        << QByteArray("a\xc3\xbc b\xbc") << QStringLiteral("a\u00c3\u00bc b\u00bc")
        << QByteArray("Subject: =?ISO-8859-1?Q?a=C3=BC_b=BC?=");
    QTest::newRow("overlong-stays-latin1")
        << QByteArray("x\xc0\xaf") << QStringLiteral("x\u00c0\u00af")
        << QByteArray("Subject: =?ISO-8859-1?Q?x=C0=AF?=");
}

void tst_Headers::unstructuredRead()
{
    QFETCH(QByteArray, wire);
    QFETCH(QByteArray, written);
    Subject s;
    s.from7BitString(wire);
    QTEST(s.asUnicodeString(), "text");
    // The charset label comes from the decoder as it reported it; its case is not ours.
    QCOMPARE(s.as7BitString(/*withName=*/true).toLower(), written.toLower());
    QVERIFY(!s.isEmpty());

    Subject fromView; // the pointer form reads the same bytes without a copy
    fromView.from7BitString(wire.constData(), size_t(wire.size()));
    QCOMPARE(fromView.asUnicodeString(), s.asUnicodeString());
}

void tst_Headers::unstructuredUnicode_data()
{
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("latin1") << QByteArray("iso-8859-1") << QByteArray("ISO-8859-1")
                            << QByteArray("Subject: =?ISO-8859-1?Q?Gr=FC=DFe?=");
    QTest::newRow("utf8") << QByteArray("utf-8") << QByteArray("UTF-8")
                          << QByteArray("Subject: =?UTF-8?B?R3LDvMOfZQ==?=");
}

void tst_Headers::unstructuredUnicode()
{
    QFETCH(QByteArray, charset);
    Subject s;
    s.fromUnicodeString(QStringLiteral("Gr\u00fc\u00dfe"), charset);
    QTEST(s.rfc2047Charset(), "stored");
    QTEST(s.as7BitString(/*withName=*/true), "written");
    QCOMPARE(s.asUnicodeString(), QStringLiteral("Gr\u00fc\u00dfe"));
}

void tst_Headers::unstructuredEmptyAndClear()
{
    Subject s;
    QVERIFY(s.isEmpty());
    // An empty header still writes its name when asked to, so a caller who does not want a bare
    // "Subject: " has to check isEmpty() first.
    QCOMPARE(s.as7BitString(/*withName=*/true), QByteArray("Subject: "));
    QCOMPARE(s.as7BitString(/*withName=*/false), QByteArray());
    s.fromUnicodeString(QStringLiteral("x"), "utf-8");
    s.clear();
    QVERIFY(s.isEmpty());
    // clear() drops the text but keeps the charset that was set along with it.
    QCOMPARE(s.rfc2047Charset(), QByteArray("UTF-8"));
}

void tst_Headers::lineBreakStaysInside_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("charset");
    QTest::newRow("lf-utf8") << QStringLiteral("a\nBcc: x@y") << QByteArray("utf-8");
    QTest::newRow("lf-latin1") << QStringLiteral("a\nBcc: x@y") << QByteArray("iso-8859-1");
    QTest::newRow("crlf-no-charset") << QStringLiteral("hi\r\nBcc: x@y") << QByteArray();
    QTest::newRow("lone-cr") << QStringLiteral("hi\rBcc: x@y") << QByteArray("utf-8");
    QTest::newRow("trailing-lf") << QStringLiteral("hi\n") << QByteArray("utf-8");
}

// Text that a caller sets can never start a header line of its own.
void tst_Headers::lineBreakStaysInside()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, charset);
    Subject s;
    s.fromUnicodeString(text, charset);
    const QByteArray line = s.as7BitString(/*withName=*/true);
    QVERIFY2(!line.contains('\n') && !line.contains('\r'), line.constData());

    // The second header gives the extraction a place to stop. Had the break in "a\nBcc: x@y" gone
    // out raw, Subject would end after the a and the Bcc line would be left at the front of head.
    QByteArray head = line + "\nTo: z@y\n";
    // The call cuts the parsed header out of head and leaves the new object to the caller, so it
    // goes straight into a unique_ptr.
    std::unique_ptr<Base> back(HeaderParsing::extractFirstHeader(head));
    QVERIFY(back);
    QCOMPARE(QByteArray(back->type()), QByteArray("Subject"));
    QCOMPARE(back->asUnicodeString(), text);
    QCOMPARE(head, QByteArray("To: z@y\n"));
}

void tst_Headers::generic()
{
    Generic nameless;
    QVERIFY(!nameless.type());
    nameless.fromUnicodeString(QStringLiteral("text"), "utf-8");
    QVERIFY(nameless.isEmpty()); // no name, no header

    Generic null(nullptr, 3);
    QVERIFY(!null.type());

    Generic cut("X-Foo-Bar", 5);
    QCOMPARE(QByteArray(cut.type()), QByteArray("X-Foo"));
    // The name ends at the given length or at the first NUL, whichever comes first: 5 bytes are
    // offered here and 2 are kept.
    Generic nul("ab\0cd", 5);
    QCOMPARE(QByteArray(nul.type()), QByteArray("ab"));
    // An empty name is not the same as no name: type() then returns a pointer to an empty string,
    // not null.
    Generic empty("", 0);
    QVERIFY(empty.type());
    QCOMPARE(QByteArray(empty.type()), QByteArray(""));

    Generic g("X-Mailer", -1);
    QVERIFY(g.isEmpty());
    g.from7BitString(QByteArray("Foo 1.0"));
    QVERIFY(!g.isEmpty());
    QCOMPARE(g.as7BitString(/*withName=*/true), QByteArray("X-Mailer: Foo 1.0"));
    g.setType("X-Other", -1);
    QCOMPARE(g.as7BitString(/*withName=*/true), QByteArray("X-Other: Foo 1.0"));
    // Taking the name away makes the header count as empty, even though it held "Foo 1.0" until
    // now.
    g.setType(nullptr, 0);
    QVERIFY(!g.type());
    QVERIFY(g.isEmpty());
    g.setType("X-Back", -1);
    // Unlike Subject, whose type stays fixed, a Generic loses its name in clear(), so it needs
    // setType() before it can be used again.
    g.clear();
    QVERIFY(!g.type());
    QVERIFY(g.isEmpty());
    QVERIFY(g.asUnicodeString().isEmpty());
}

void tst_Headers::factory_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("type"); // null: no class
    QTest::newRow("subject") << QByteArray("subject") << QByteArray("Subject");
    QTest::newRow("SUBJECT") << QByteArray("SUBJECT") << QByteArray("Subject");
    QTest::newRow("longer") << QByteArray("Subjects") << QByteArray();
    QTest::newRow("shorter") << QByteArray("Subjec") << QByteArray();
    QTest::newRow("prefixed") << QByteArray("X-Subject") << QByteArray();
    QTest::newRow("empty") << QByteArray() << QByteArray();
    // Seven bytes, as many as in Subject, with a NUL where the j belongs. The length alone does
    // not rule it out, and a comparison that stops at the NUL would accept it.
    QTest::newRow("nul-inside") << QByteArray("Sub\0ect", 7) << QByteArray();
    QTest::newRow("organization") << QByteArray("ORGANIZATION") << QByteArray("Organization");
    QTest::newRow("user-agent") << QByteArray("user-agent") << QByteArray("User-Agent");
    QTest::newRow("content-description")
        << QByteArray("content-description") << QByteArray("Content-Description");
    QTest::newRow("content-location")
        << QByteArray("Content-Location") << QByteArray("Content-Location");
    QTest::newRow("unknown-letter") << QByteArray("Zzz") << QByteArray();
    QTest::newRow("case-flipped-over-25-bytes")
        << QByteArray("cONTENT-tRANSFER-eNCODING") << QByteArray("Content-Transfer-Encoding");
    QTest::newRow("last-byte-differs") << QByteArray("Content-Transfer-Encodinh") << QByteArray();
    // Carriage return is 0x0D and the dash is 0x2D, again one bit 0x20 apart, so careless case
    // folding would take this for Content-Type.
    QTest::newRow("cr-for-dash") << QByteArray("Content\rType") << QByteArray();
}

void tst_Headers::factory()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, type);
    std::unique_ptr<Base> header(createHeader(name));
    // Only a null type means that no object is expected, which is why those rows use QByteArray()
    // and the test asks isNull().
    if (type.isNull()) {
        QVERIFY(!header);
        return;
    }
    QVERIFY(header);
    QCOMPARE(QByteArray(header->type()), type);
    QVERIFY(header->isEmpty());
    // A known name must get its own class; a Generic that merely carries the right name would pass
    // the checks above.
    QVERIFY(!dynamic_cast<Generic *>(header.get()));
}

// The macro supplies main() with a QCoreApplication, so no display is needed. The moc output is
// included below it because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(tst_Headers)
#include "tst_headers.moc"
