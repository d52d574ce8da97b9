// SPDX-License-Identifier: LGPL-2.1-or-later
// The news headers: Control, Newsgroups, Followup-To and Lines.
#include <envolo/headerparsing.h>
#include <envolo/headers.h>

#include <QTest>

#include <memory>

using namespace Envolo;
using Groups = QVector<QByteArray>;

// Checks how the Control, Newsgroups, Followup-To and Lines headers read a raw value, report its
// pieces and write it back. The tests driven by value rows give a header an old value first, parse
// the row's text over it, and compare the accessors and as7BitString(); a non-empty result is then
// read by a second header to show that the written form means the same. A null "written" column
// stands for a header that must end up empty. fromHead() takes the longer way in, from a whole
// head line to a header object of the right class.
class tst_NewsHeaders : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void control_data();
    void control();
    void controlSetters();
    void newsgroups_data();
    void newsgroups();
    void newsgroupsUnicode();
    void followUpTo();
    void manyGroups();
    void lines_data();
    void lines();
    void linesSetters();
    void fromHead_data();
    void fromHead();
};

// Blanks and comments around the name are dropped, while the parameter is kept as it stands,
// trailing blanks included: " (c) rmgroup\t (x) alt.test  " gives rmgroup and "alt.test  ".
void tst_NewsHeaders::control_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("parameter");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QByteArray>("written"); // null: empty header

    QTest::newRow("cancel") << QByteArray("cancel <abc@example.com>") << QByteArray("cancel")
                            << QByteArray("<abc@example.com>") << true
                            << QByteArray("Control: cancel <abc@example.com>");
    QTest::newRow("cancel-capitalised")
        << QByteArray("Cancel <a@b>") << QByteArray("Cancel") << QByteArray("<a@b>") << true
        << QByteArray("Control: Cancel <a@b>");
    QTest::newRow("no-parameter") << QByteArray("newgroup") << QByteArray("newgroup")
                                  << QByteArray() << false << QByteArray("Control: newgroup");
    QTest::newRow("cfws-around-name")
        << QByteArray(" (c) rmgroup\t (x) alt.test  ") << QByteArray("rmgroup")
        << QByteArray("alt.test  ") << false << QByteArray("Control: rmgroup alt.test  ");
    // VT ends the name but is not skipped like a blank, so it becomes the first byte of the
    // parameter. Writing puts a space between the two; reading that back skips the space and finds
    // "\vx" again.
    QTest::newRow("vt-ends-name") << QByteArray("checkgroups\vx") << QByteArray("checkgroups")
                                  << QByteArray("\vx") << false
                                  << QByteArray("Control: checkgroups \vx");
    // isCancel() compares the whole name, not just its start, and ignores case, as the "Cancel"
    // row shows.
    QTest::newRow("cancelled-is-not-cancel")
        << QByteArray("cancelled") << QByteArray("cancelled") << QByteArray() << false
        << QByteArray("Control: cancelled");
    QTest::newRow("empty") << QByteArray("  ") << QByteArray() << QByteArray() << false
                           << QByteArray();
}

void tst_NewsHeaders::control()
{
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, written);
    Headers::Control header;
    header.setCancel("<old@x>"); // parsing replaces whatever was there
    header.from7BitString(value);
    QTEST(header.controlType(), "name");
    QTEST(header.parameter(), "parameter");
    QTEST(header.isCancel(), "cancel");
    QCOMPARE(header.isEmpty(), written.isNull());
    QCOMPARE(header.as7BitString(), written);
    if (written.isNull())
        return;
    // The argument false leaves out the "Control: " prefix, which is not part of the value that
    // from7BitString() takes.
    Headers::Control again;
    again.from7BitString(header.as7BitString(false));
    QCOMPARE(again.as7BitString(), written);
}

void tst_NewsHeaders::controlSetters()
{
    Headers::Control header;
    QCOMPARE(header.type(), "Control");
    QCOMPARE(Headers::Control::staticType(), "Control");
    QVERIFY(header.isEmpty());
    QVERIFY(header.as7BitString().isNull());
    QVERIFY(!header.isCancel());
    header.setCancel("<id@host>");
    QVERIFY(header.isCancel());
    QCOMPARE(header.as7BitString(false), QByteArray("cancel <id@host>"));
    header.clear();
    QVERIFY(header.isEmpty());
    QVERIFY(header.parameter().isEmpty());
}

// Commas and white space both separate groups, and comments are skipped. An empty entry survives
// between two commas, so "a,,b" gives three groups, while a leading or trailing comma adds none.
// Writing joins the entries with bare commas, which keeps the empty one when the value is read
// again.
void tst_NewsHeaders::newsgroups_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<Groups>("groups");
    QTest::addColumn<QByteArray>("written"); // null: empty header

    QTest::newRow("comma-and-blank")
        << QByteArray("comp.lang.misc, alt.test") << Groups { "comp.lang.misc", "alt.test" }
        << QByteArray("Newsgroups: comp.lang.misc,alt.test");
    QTest::newRow("single") << QByteArray("alt.test") << Groups { "alt.test" }
                            << QByteArray("Newsgroups: alt.test");
    QTest::newRow("blank-only") << QByteArray("a b") << Groups { "a", "b" }
                                << QByteArray("Newsgroups: a,b");
    QTest::newRow("double-comma") << QByteArray("a,,b") << Groups { "a", "", "b" }
                                  << QByteArray("Newsgroups: a,,b");
    QTest::newRow("leading-comma")
        << QByteArray(",a") << Groups { "a" } << QByteArray("Newsgroups: a");
    QTest::newRow("trailing-comma-and-cfws")
        << QByteArray(" a (x) ,\r\n b , ") << Groups { "a", "b" } << QByteArray("Newsgroups: a,b");
    // Unlike in Control, VT and FF count as blank space here.
    QTest::newRow("vt-separates") << QByteArray("a\vb") << Groups { "a", "b" }
                                  << QByteArray("Newsgroups: a,b");
    QTest::newRow("ff-and-vt-runs")
        << QByteArray("\f\va \v\f, \vb\f") << Groups { "a", "b" } << QByteArray("Newsgroups: a,b");
    QTest::newRow("vt-between-commas")
        << QByteArray("a,\v,b") << Groups { "a", "", "b" } << QByteArray("Newsgroups: a,,b");
    QTest::newRow("only-vt") << QByteArray("\v\v\f") << Groups {} << QByteArray();
    QTest::newRow("empty") << QByteArray() << Groups {} << QByteArray();
}

void tst_NewsHeaders::newsgroups()
{
    QFETCH(QByteArray, value);
    QFETCH(Groups, groups);
    QFETCH(QByteArray, written);
    Headers::Newsgroups header;
    header.setGroups({ "old.group" });
    header.from7BitString(value);
    QCOMPARE(header.groups(), groups);
    QCOMPARE(header.isCrossposted(), groups.size() > 1);
    QCOMPARE(header.isEmpty(), written.isNull());
    QCOMPARE(header.as7BitString(), written);
    if (written.isNull()) {
        QVERIFY(header.asUnicodeString().isNull());
        return;
    }
    Headers::Newsgroups again;
    again.from7BitString(header.as7BitString(false));
    QCOMPARE(again.groups(), groups);
}

void tst_NewsHeaders::newsgroupsUnicode()
{
    Headers::Newsgroups header;
    QCOMPARE(header.type(), "Newsgroups");
    QCOMPARE(Headers::Newsgroups::staticType(), "Newsgroups");
    // The charset passed in does not take effect: the name is stored as UTF-8, with the two bytes
    // c3 bc where ISO-8859-1 would have one, and rfc2047Charset() reports UTF-8.
    header.fromUnicodeString(QString::fromUtf8("de.talk.m\xc3\xbcll, alt.test"), "ISO-8859-1");
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(header.groups(), (Groups { "de.talk.m\xc3\xbcll", "alt.test" }));
    QCOMPARE(header.rfc2047Charset(), QByteArray("UTF-8"));
    QCOMPARE(header.asUnicodeString(), QString::fromUtf8("de.talk.m\xc3\xbcll,alt.test"));
    header.clear();
    QVERIFY(header.isEmpty());
    QVERIFY(header.as7BitString().isNull());
}

// Comments holding encoded words that never close, behind every one of many groups.
void tst_NewsHeaders::manyGroups()
{
    const int n = 100000;
    Headers::Newsgroups header;
    // Each comment holds a =? with no closing ?= anywhere in the 1.5 million bytes. Searching to
    // the end of the value from every group would make the cost grow with the square of n. The
    // last comma adds no group, so the count is exactly n.
    header.from7BitString(QByteArray("a.b (=?a?b?c), ").repeated(n));
    QCOMPARE(header.groups().size(), n);
    QCOMPARE(header.groups().last(), QByteArray("a.b"));
}

void tst_NewsHeaders::followUpTo()
{
    // Held through the base class, so type() and the written prefix have to come from the derived
    // class at run time. "poster" is read like an ordinary group name.
    std::unique_ptr<Headers::Newsgroups> header(new Headers::FollowUpTo);
    QCOMPARE(header->type(), "Followup-To");
    QCOMPARE(Headers::FollowUpTo::staticType(), "Followup-To");
    QVERIFY(header->is("followup-to"));
    header->from7BitString(QByteArray("poster"));
    QCOMPARE(header->as7BitString(), QByteArray("Followup-To: poster"));
    QVERIFY(!header->isCrossposted());
    header->from7BitString(QByteArray("a.b , c.d"));
    QCOMPARE(header->as7BitString(false), QByteArray("a.b,c.d"));
}

// Digits are read after leading blanks and comments, and text behind them is ignored. -1 means no
// valid number: a sign is not accepted, and 99999999999 exceeds the int maximum of 2147483647, so
// both rows leave the header empty.
void tst_NewsHeaders::lines_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("written"); // null: empty header
    QTest::newRow("number") << QByteArray("42") << 42 << QByteArray("Lines: 42");
    QTest::newRow("cfws-before") << QByteArray(" (c) 7") << 7 << QByteArray("Lines: 7");
    QTest::newRow("trailing-text") << QByteArray("42abc") << 42 << QByteArray("Lines: 42");
    QTest::newRow("zero") << QByteArray("000") << 0 << QByteArray("Lines: 0");
    QTest::newRow("not-a-number") << QByteArray("abc") << -1 << QByteArray();
    QTest::newRow("negative") << QByteArray("-5") << -1 << QByteArray();
    QTest::newRow("empty") << QByteArray() << -1 << QByteArray();
    QTest::newRow("overflow") << QByteArray("99999999999") << -1 << QByteArray();
}

void tst_NewsHeaders::lines()
{
    QFETCH(QByteArray, value);
    QFETCH(int, count);
    QFETCH(QByteArray, written);
    Headers::Lines header;
    // A failed parse must not leave this 3 behind; the count has to go back to -1.
    header.setNumberOfLines(3);
    const char *scursor = value.constData();
    QCOMPARE(header.parse(scursor, value.constData() + value.size()), count != -1);
    QCOMPARE(header.numberOfLines(), count);
    QCOMPARE(header.isEmpty(), written.isNull());
    QCOMPARE(header.as7BitString(), written);
    QCOMPARE(header.asUnicodeString().isNull(), written.isNull());
    if (written.isNull())
        return;
    QCOMPARE(header.asUnicodeString(), QString::number(count));
    Headers::Lines again;
    again.from7BitString(header.as7BitString(false));
    QCOMPARE(again.numberOfLines(), count);
}

void tst_NewsHeaders::linesSetters()
{
    Headers::Lines header;
    QCOMPARE(header.type(), "Lines");
    QCOMPARE(Headers::Lines::staticType(), "Lines");
    QCOMPARE(header.numberOfLines(), -1);
    QVERIFY(header.isEmpty());
    header.setNumberOfLines(0);
    QVERIFY(!header.isEmpty());
    QCOMPARE(header.as7BitString(), QByteArray("Lines: 0"));
    // Empty means -1, not negative numbers in general: -5 given to the setter is stored and
    // written, although the same text is refused when parsed.
    header.setNumberOfLines(-5);
    QCOMPARE(header.as7BitString(), QByteArray("Lines: -5"));
    QCOMPARE(header.asUnicodeString(), QStringLiteral("-5"));
    header.clear();
    QCOMPARE(header.numberOfLines(), -1);
    QVERIFY(header.as7BitString().isNull());
}

// Field names are recognised in any case and written in their standard spelling. In the folded row
// the line break and blank inside the value are gone after writing.
void tst_NewsHeaders::fromHead_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("control") << QByteArray("control: cancel <a@b>\n") << QByteArray("Control")
                             << QByteArray("Control: cancel <a@b>");
    QTest::newRow("newsgroups-folded")
        << QByteArray("NEWSGROUPS: a.b,\n c.d\n") << QByteArray("Newsgroups")
        << QByteArray("Newsgroups: a.b,c.d");
    QTest::newRow("followup-to") << QByteArray("Followup-to: poster\n") << QByteArray("Followup-To")
                                 << QByteArray("Followup-To: poster");
    QTest::newRow("lines") << QByteArray("lines: 12\n") << QByteArray("Lines")
                           << QByteArray("Lines: 12");
}

void tst_NewsHeaders::fromHead()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, written);
    // extractFirstHeader() takes the header it reads out of the array it is given, so it works on
    // a copy, which must be empty afterwards. The returned object belongs to the caller.
    QByteArray head = line;
    std::unique_ptr<Headers::Base> header(HeaderParsing::extractFirstHeader(head));
    QVERIFY(header);
    QCOMPARE(QByteArray(header->type()), type);
    QCOMPARE(header->as7BitString(), written);
    QVERIFY(head.isEmpty());

    // The factory is asked with the name in lower case and still yields the class with the
    // standard spelling. The new header has no value yet, and the caller owns it.
    std::unique_ptr<Headers::Base> made(Headers::createHeader(type.toLower()));
    QVERIFY(made);
    QCOMPARE(QByteArray(made->type()), type);
    QVERIFY(made->isEmpty());
}

QTEST_GUILESS_MAIN(tst_NewsHeaders)
#include "tst_newsheaders.moc"
