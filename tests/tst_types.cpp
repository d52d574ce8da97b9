// SPDX-License-Identifier: LGPL-2.1-or-later
// Address values: bare addresses and mailboxes as text, as header bytes, and read back.
#include <envolo/types.h>

#include "types_p.h"

#include <QLoggingCategory>
#include <QTest>

using Envolo::Types::AddrSpec;
using Envolo::Types::Mailbox;

namespace {

// Sets the parts directly, without parsing, so a test can use names, local parts and domains that
// no reader would accept as they stand.
Mailbox mailbox(const QString &name, const QString &local, const QString &domain)
{
    Mailbox mb;
    mb.setName(name);
    mb.setAddress(AddrSpec { local, domain });
    return mb;
}

// Leaves names unquoted, so a name with a comma shows up as Smith, J <j@x> in the expected lists.
QStringList prettyForms(const QVector<Mailbox> &list)
{
    QStringList result;
    for (const Mailbox &mb : list)
        result << mb.prettyAddress(Mailbox::QuotingNone);
    return result;
}

} // namespace

// The groups of tests cover both directions: values set by hand and written out, and text read
// into values. headerForm() joins the two by reading back what it wrote.
class TypesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void addrSpecText_data();
    void addrSpecText();
    void prettyAddress_data();
    void prettyAddress();
    void headerForm_data();
    void headerForm();
    void setNameStripsBidiOpeners();
    void setNameFrom7Bit();
    void setAddress_data();
    void setAddress();
    void setAddressInvalidKeepsOld();
    void readMailbox_data();
    void readMailbox();
    void lists_data();
    void lists();
    void listToUnicodeString();
    void encodeBetweenSpecials_data();
    void encodeBetweenSpecials();
};

// Qt Test calls this once before the other slots. It switches on the debug output of the "envolo"
// category for the whole run.
void TypesTest::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("envolo.debug=true"));
}

// The text column is what asString() gives and pretty what asPrettyString() gives. The two differ
// only in the rows where an ACE domain label is shown in Unicode.
void TypesTest::addrSpecText_data()
{
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pretty");

    QTest::newRow("plain") << "john"
                           << "example.com"
                           << "john@example.com"
                           << "john@example.com";
    // Dots between atoms are allowed in a bare local part, so they do not call for quotes; a
    // space, as in the next row, does.
    QTest::newRow("dots-stay-unquoted") << "john.q.doe"
                                        << "x"
                                        << "john.q.doe@x"
                                        << "john.q.doe@x";
    QTest::newRow("space-quotes") << "john doe"
                                  << "x"
                                  << "\"john doe\"@x"
                                  << "\"john doe\"@x";
    // Part of the backslashes belong to C++: the local part is a"b, and the result is "a\"b"@x
    // with a single backslash in front of the inner quote.
    QTest::newRow("dquote-escaped") << "a\"b"
                                    << "x"
                                    << "\"a\\\"b\"@x"
                                    << "\"a\\\"b\"@x";
    // A backslash starts an escape inside quotes, so it has to be doubled, or a reader would drop
    // it and take the b alone.
    QTest::newRow("backslash-escaped") << "a\\b"
                                       << "x"
                                       << "\"a\\\\b\"@x"
                                       << "\"a\\\\b\"@x";
    QTest::newRow("non-ascii-quoted")
        << QString::fromUtf8("jörg") << "x" << QString::fromUtf8("\"jörg\"@x")
        << QString::fromUtf8("\"jörg\"@x");
    // No line break reaches a head through an address either.
    QTest::newRow("line-breaks-become-spaces") << "a\nBcc: x"
                                               << "y\r\nz"
                                               << "\"a Bcc: x\"@[y  z]"
                                               << "\"a Bcc: x\"@[y  z]";
    // An IPv4 address keeps its brackets, or it would be taken for a host name.
    QTest::newRow("ip-literal-keeps-brackets") << "john"
                                               << "192.0.2.1"
                                               << "john@[192.0.2.1]"
                                               << "john@[192.0.2.1]";
    QTest::newRow("issue-example-loopback") << "charles"
                                            << "127.0.0.1"
                                            << "charles@[127.0.0.1]"
                                            << "charles@[127.0.0.1]";
    // Three numeric labels are no IPv4 address, so the domain is written bare like any other
    // dotted name.
    QTest::newRow("numeric-labels-not-four") << "a"
                                             << "1.2.3"
                                             << "a@1.2.3"
                                             << "a@1.2.3";
    // There are four labels, but one has four digits, which no IPv4 address has, so this is
    // written bare too.
    QTest::newRow("label-of-four-digits") << "a"
                                          << "1.2.3.1234"
                                          << "a@1.2.3.1234"
                                          << "a@1.2.3.1234";
    // A literal that is no dot-atom keeps its brackets, or it would read back as two addresses.
    QTest::newRow("literal-keeps-brackets") << "a"
                                            << "x, b@y"
                                            << "a@[x, b@y]"
                                            << "a@[x, b@y]";
    QTest::newRow("literal-escapes") << "a"
                                     << "IPv6:[1]\\"
                                     << "a@[IPv6:\\[1\\]\\\\]"
                                     << "a@[IPv6:\\[1\\]\\\\]";
    QTest::newRow("unicode-domain-bare")
        << "a" << QString::fromUtf8("bücher.de") << QString::fromUtf8("a@bücher.de")
        << QString::fromUtf8("a@bücher.de");
    // Without a domain the "@" is left out as well, whereas an empty local part in the next row
    // keeps it.
    QTest::newRow("empty-domain") << "john"
                                  << ""
                                  << "john"
                                  << "john";
    QTest::newRow("empty-local") << ""
                                 << "example.com"
                                 << "@example.com"
                                 << "@example.com";
    // Qt decodes ACE only under the top-level domains of its IDN whitelist.
    QTest::newRow("ace-shown-in-unicode")
        << "a"
        << "xn--bcher-kva.de"
        << "a@xn--bcher-kva.de" << QString::fromUtf8("a@bücher.de");
    // Decoding goes label by label: "mail" and "com" stay as they are, and only the middle label
    // changes.
    QTest::newRow("ace-label-inside")
        << "a"
        << "mail.xn--bcher-kva.com"
        << "a@mail.xn--bcher-kva.com" << QString::fromUtf8("a@mail.bücher.com");
    // The ACE prefix is recognised in lower case only; in capitals the label is passed through in
    // both forms.
    QTest::newRow("upper-case-ace-kept") << "a"
                                         << "XN--bcher-kva.de"
                                         << "a@XN--bcher-kva.de"
                                         << "a@XN--bcher-kva.de";
}

void TypesTest::addrSpecText()
{
    QFETCH(QString, local);
    QFETCH(QString, domain);
    QFETCH(QString, text);
    QFETCH(QString, pretty);
    const AddrSpec addr { local, domain };
    QCOMPARE(addr.asString(), text);
    QCOMPARE(addr.asPrettyString(), pretty);
    // One filled part is enough for an address not to count as empty, as the rows empty-domain and
    // empty-local show.
    QVERIFY(!addr.isEmpty());
}

void TypesTest::prettyAddress_data()
{
    QTest::addColumn<QString>("name");
    // The enum travels as an int, which a test column can hold without registering a type; the
    // test casts it back.
    QTest::addColumn<int>("quoting");
    QTest::addColumn<QString>("pretty");

    // The comma is the test for quoting. Without quotes the text suits display only, since a
    // reader of address lists would split the name at the comma.
    QTest::newRow("none-keeps-comma")
        << "Smith, John" << int(Mailbox::QuotingNone) << "Smith, John <j@x>";
    QTest::newRow("if-needed-quotes-comma")
        << "Smith, John" << int(Mailbox::QuotingIfNeeded) << "\"Smith, John\" <j@x>";
    QTest::newRow("if-needed-plain") << "John" << int(Mailbox::QuotingIfNeeded) << "John <j@x>";
    QTest::newRow("always-quotes-plain")
        << "John" << int(Mailbox::QuotingAlways) << "\"John\" <j@x>";
    // Without a name there is nothing to quote, and the angle brackets go too, even under
    // QuotingAlways.
    QTest::newRow("no-name-address-alone") << "" << int(Mailbox::QuotingAlways) << "j@x";
}

void TypesTest::prettyAddress()
{
    QFETCH(QString, name);
    QFETCH(int, quoting);
    QFETCH(QString, pretty);
    QCOMPARE(mailbox(name, QStringLiteral("j"), QStringLiteral("x"))
                 .prettyAddress(Mailbox::Quoting(quoting)),
        pretty);
}

// The expected bytes depend on the charset: in these rows ISO-8859-1 gives Q encoding and UTF-8
// gives base64. In the row control-in-name-encoded the name is joined from two literals, because
// "\x01b" in one piece would be read as the single hex escape 1B.
void TypesTest::headerForm_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QByteArray>("header");

    QTest::newRow("plain-name") << "John Smith" << QByteArray("ISO-8859-1")
                                << QByteArray("John Smith <john@example.com>");
    // Unquoted, the comma would end the first mailbox and "Smith" would be read as an entry of its
    // own.
    QTest::newRow("specials-quoted") << "Smith, John" << QByteArray("ISO-8859-1")
                                     << QByteArray("\"Smith, John\" <john@example.com>");
    QTest::newRow("inner-quote-escaped") << "a \"b\"" << QByteArray("ISO-8859-1")
                                         << QByteArray("\"a \\\"b\\\"\" <john@example.com>");
    // In ISO-8859-1 the letter ö is the one byte F6, hence =F6; the other letters can stand as
    // they are in Q encoding.
    QTest::newRow("non-ascii-encoded") << QString::fromUtf8("Jörg") << QByteArray("ISO-8859-1")
                                       << QByteArray("=?ISO-8859-1?Q?J=F6rg?= <john@example.com>");
    // The same name in UTF-8 has two bytes for ö, C3 B6, so the encoded word differs although the
    // name read back is the same.
    QTest::newRow("non-ascii-utf8") << QString::fromUtf8("Jörg") << QByteArray("UTF-8")
                                    << QByteArray("=?UTF-8?B?SsO2cmc=?= <john@example.com>");
    QTest::newRow("no-name") << "" << QByteArray("ISO-8859-1") << QByteArray("john@example.com");
    // A caller's name must not smuggle a header line in: line breaks go encoded.
    QTest::newRow("lf-in-name-encoded") << "Eve\nBcc: x@y" << QByteArray("ISO-8859-1")
                                        << QByteArray("=?ISO-8859-1?Q?Eve=0ABcc=3A_x=40y?= "
                                                      "<john@example.com>");
    QTest::newRow("cr-in-name-encoded") << "x\rBcc: y@z" << QByteArray("UTF-8")
                                        << QByteArray("=?UTF-8?B?eA1CY2M6IHlAeg==?= "
                                                      "<john@example.com>");
    // A reader drops a mailbox whose name holds a raw control character.
    QTest::newRow("control-in-name-encoded")
        << QStringLiteral("a\x01") + "b" << QByteArray("ISO-8859-1")
        << QByteArray("=?ISO-8859-1?Q?a=01b?= "
                      "<john@example.com>");
    // The name is not encoded as a whole: "Bob" needs no encoding and stays readable, and only the
    // word with the control character is wrapped.
    QTest::newRow("del-in-name-encoded") << "Bob \x7F" << QByteArray("ISO-8859-1")
                                         << QByteArray("Bob =?ISO-8859-1?Q?=7F?= "
                                                       "<john@example.com>");
}

void TypesTest::headerForm()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, charset);
    QFETCH(QByteArray, header);
    const Mailbox mb = mailbox(name, QStringLiteral("john"), QStringLiteral("example.com"));
    const QByteArray written = mb.as7BitString(charset);
    QCOMPARE(written, header);
    // Holds for each row, whatever the name contains: a line break in the output could start a new
    // header line in the message.
    QVERIFY(!written.contains('\n') && !written.contains('\r'));

    // The way back: the header form reads as the same mailbox.
    Mailbox back;
    // No charset is passed, because an encoded word names its own. The name must come back
    // exactly, including control characters and line breaks.
    back.from7BitString(written);
    QCOMPARE(back.name(), name);
    QCOMPARE(back.address(), QByteArray("john@example.com"));
}

// U+202E opens a right-to-left override that could make the address after the name display in the
// wrong order, so it is dropped. The closing U+202C has no effect without an opener and is kept,
// which leaves "abcd" followed by that one character.
void TypesTest::setNameStripsBidiOpeners()
{
    Mailbox mb;
    mb.setName(QStringLiteral("ab") + QChar(0x202E) + QStringLiteral("cd") + QChar(0x202C));
    QCOMPARE(mb.name(), QStringLiteral("abcd") + QChar(0x202C));
    QVERIFY(mb.hasName());
    QVERIFY(!mb.hasAddress());
}

// The charset argument is only a fallback for raw bytes. The encoded word here says utf-8 itself,
// so ISO-8859-1 is not applied to it, and the plain "M" after it is kept with its space.
void TypesTest::setNameFrom7Bit()
{
    Mailbox mb;
    mb.setNameFrom7Bit("=?utf-8?q?J=C3=B6rg?= M", "ISO-8859-1");
    QCOMPARE(mb.name(), QString::fromUtf8("Jörg M"));
    // The lone byte F6 followed by "r" is not valid UTF-8, so the fallback charset is used and
    // gives ö.
    mb.setNameFrom7Bit("J\xf6rg", "ISO-8859-1");
    QCOMPARE(mb.name(), QString::fromUtf8("Jörg"));
    mb.setNameFrom7Bit("J\xc3\xb6rg", "ISO-8859-1"); // raw UTF-8 is read as such
    QCOMPARE(mb.name(), QString::fromUtf8("Jörg"));
    // Valid UTF-8 wins over any fallback; read as KOI8-R, the bytes C3 B6 would give two other
    // characters.
    mb.setNameFrom7Bit("J\xc3\xb6rg", "KOI8-R");
    QCOMPARE(mb.name(), QString::fromUtf8("Jörg"));
}

void TypesTest::setAddress_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("domain");

    QTest::newRow("angle") << QByteArray("<john@example.com>") << "john"
                           << "example.com";
    QTest::newRow("bare") << QByteArray("john@example.com") << "john"
                          << "example.com";
    // Comments and spaces around the address are skipped and leave no trace in either part.
    QTest::newRow("cfws-around") << QByteArray(" (c) <john@example.com> ") << "john"
                                 << "example.com";
    // The brackets mark a literal in the text and are not part of the stored domain. Writing the
    // address puts them back, as the ip-literal row of addrSpecText_data() shows.
    QTest::newRow("literal") << QByteArray("john@[192.0.2.1]") << "john"
                             << "192.0.2.1";
}

void TypesTest::setAddress()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, local);
    QFETCH(QString, domain);
    Mailbox mb;
    mb.setAddress(input);
    // The parts are compared one by one and not as joined text, which would hide whether the
    // brackets were stored or added on output.
    QCOMPARE(mb.addrSpec().localPart, local);
    QCOMPARE(mb.addrSpec().domain, domain);
}

// Input that cannot be read must leave the mailbox as it was, rather than clear it or store half
// an address.
void TypesTest::setAddressInvalidKeepsOld()
{
    Mailbox mb;
    mb.setAddress("old@example.com");
    // Has to come before the call that warns. It keeps the expected warning out of the log and
    // also makes the test fail if the warning is not given.
    QTest::ignoreMessage(QtWarningMsg, "Mailbox: Invalid address");
    mb.setAddress("not an address");
    QCOMPARE(mb.address(), QByteArray("old@example.com"));

    Mailbox empty;
    // An unset address gives null and not just an empty value, so isNull() is checked and not
    // isEmpty().
    QVERIFY(empty.address().isNull());
    QVERIFY(empty.addrSpec().asString().isNull());
}

void TypesTest::readMailbox_data()
{
    QTest::addColumn<QString>("input");
    // Chooses the reader: true for fromUnicodeString(), which takes decoded text, false for
    // from7BitString(), which takes header bytes and decodes encoded words.
    QTest::addColumn<bool>("unicode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("address");

    QTest::newRow("7bit-phrase") << "John Smith <john@example.com>" << false << "John Smith"
                                 << QByteArray("john@example.com");
    QTest::newRow("7bit-encoded-word")
        << "=?utf-8?q?J=C3=B6rg?= <j@x>" << false << QString::fromUtf8("Jörg") << QByteArray("j@x");
    QTest::newRow("unicode-name") << QString::fromUtf8("Jörg <joerg@example.com>") << true
                                  << QString::fromUtf8("Jörg") << QByteArray("joerg@example.com");
    // In the older form without angle brackets the name stands in a comment after the address, and
    // it is used as the display name.
    QTest::newRow("unicode-comment-name") << QString::fromUtf8("j@x (Jörg)") << true
                                          << QString::fromUtf8("Jörg") << QByteArray("j@x");
    // A failed read keeps what it had set: here the address before the open comment.
    QTest::newRow("partial-kept") << "john@example.com (open" << false << ""
                                  << QByteArray("john@example.com");
}

void TypesTest::readMailbox()
{
    QFETCH(QString, input);
    QFETCH(bool, unicode);
    QFETCH(QString, name);
    QFETCH(QByteArray, address);
    Mailbox mb;
    // The rows for the 7-bit reader are plain ASCII, so toLatin1() loses nothing. Both readers
    // fill the same object, and the checks after them are shared.
    if (unicode)
        mb.fromUnicodeString(input);
    else
        mb.from7BitString(input.toLatin1());
    QCOMPARE(mb.name(), name);
    QCOMPARE(mb.address(), address);
}

// Both list readers have to give the same mailboxes for each input. An element that cannot be read
// is left out without losing its neighbours.
void TypesTest::lists_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("pretty");

    QTest::newRow("group-flattened")
        << QByteArray("a@x, Team: b@y, c@z;") << QStringList { "a@x", "b@y", "c@z" };
    QTest::newRow("bad-element-skipped") << QByteArray("a@x, @@@") << QStringList { "a@x" };
    QTest::newRow("bad-element-between-good")
        << QByteArray("x@example.com, Broken (c, d) \"e, f\" <g, h>, y@example.com")
        << QStringList { "x@example.com", "y@example.com" };
    // Neither element is an address, so the result is an empty list and not a mailbox without an
    // address.
    QTest::newRow("failure-gives-none") << QByteArray("Broken, @@@") << QStringList();
    QTest::newRow("empty") << QByteArray("") << QStringList();
    // The comma inside the quotes does not split the list, and the second name comes from the
    // comment after the address.
    QTest::newRow("names") << QByteArray("\"Smith, J\" <j@x>, k@y (K)")
                           << QStringList { "Smith, J <j@x>", "K <k@y>" };
}

void TypesTest::lists()
{
    QFETCH(QByteArray, input);
    QFETCH(QStringList, pretty);
    QCOMPARE(prettyForms(Mailbox::listFrom7BitString(input)), pretty);
    // The inputs are ASCII, so the conversion to QString changes no character and the same
    // expected list serves for both readers.
    QCOMPARE(prettyForms(Mailbox::listFromUnicodeString(QString::fromLatin1(input))), pretty);
}

void TypesTest::listToUnicodeString()
{
    // One mailbox has a name and one has none, so the joined text shows both forms side by side.
    const QVector<Mailbox> two { mailbox(
                                     QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("x")),
        mailbox(QString(), QStringLiteral("b"), QStringLiteral("y")) };
    QCOMPARE(Mailbox::listToUnicodeString(two), QStringLiteral("A <a@x>, b@y"));
    QCOMPARE(Mailbox::listToUnicodeString({ two.first() }), QStringLiteral("A <a@x>"));
    // An empty list gives an empty string, with no stray separator.
    QCOMPARE(Mailbox::listToUnicodeString({}), QString());
    // Only the count is checked: letters outside ASCII in the names must not upset the split at
    // the comma.
    QCOMPARE(Mailbox::listFromUnicodeString(QString::fromUtf8("Jörg <j@x>, Zoë <z@y>")).size(), 2);
}

// Address syntax has to stay readable in a header, so characters such as quotes, commas,
// parentheses and angle brackets are kept as they are, and the text between them is encoded piece
// by piece where it needs it.
void TypesTest::encodeBetweenSpecials_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("encoded");

    QTest::newRow("ascii-unchanged") << "John <j@x.y>" << QByteArray("John <j@x.y>");
    // The space before "<" also stays outside the encoded word, and the ASCII address is left
    // alone.
    QTest::newRow("run-before-angle") << QString::fromUtf8("Jörg <joerg@example.com>")
                                      << QByteArray("=?utf-8?B?SsO2cmc=?= <joerg@example.com>");
    // The two letters are encoded separately. A single encoded word over the whole text would hide
    // the quotes, the comma and the parentheses from a reader.
    QTest::newRow("specials-literal")
        << QString::fromUtf8("\"ö\",(ö)") << QByteArray("\"=?utf-8?B?w7Y=?=\",(=?utf-8?B?w7Y=?=)");
    QTest::newRow("empty") << "" << QByteArray();
}

void TypesTest::encodeBetweenSpecials()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, encoded);
    // The charset name goes into the encoded words in the spelling given here, which is why the
    // rows expect it in lower case.
    QCOMPARE(Envolo::Types::encodeBetweenSpecials(text, "utf-8"), encoded);
}

// Address values need no window system, so a core application is enough.
QTEST_GUILESS_MAIN(TypesTest)
#include "tst_types.moc"
