// SPDX-License-Identifier: LGPL-2.1-or-later
// The address grammar and the address headers built on it.
#include <envolo/content.h>
#include <envolo/headerparsing.h>
#include <envolo/headers.h>

#include "testutil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSet>
#include <QTest>

#include <memory>

using namespace Envolo;
using Types::AddrSpec;
using Types::Mailbox;

namespace {

// Copies the bytes the parser left unread. The parsers take the cursor by reference and move it,
// so comparing this tail shows exactly where one stopped, on success and on failure. The length is
// passed, so a NUL byte in the tail does not cut it short. Slots that fetch a column called "rest"
// hide this function with their local variable and must call it as ::rest.
QByteArray rest(const char *scursor, const char *send)
{
    return QByteArray(scursor, int(send - scursor));
}

// QuotingNone leaves out the quotes a name would need in a header: "Smith, J" with s@x comes out
// as Smith, J <s@x>. A mailbox without a name gives just its address. The strings suit comparison
// with expected values, not reading back.
QStringList prettyForms(const QVector<Mailbox> &list)
{
    QStringList result;
    for (const Mailbox &mb : list)
        result << mb.prettyAddress(Mailbox::QuotingNone);
    return result;
}

// "Team{a@x, b@y}" for a group, the pretty form for a single mailbox.
QStringList describe(const QVector<Types::Address> &list)
{
    QStringList result;
    for (const Types::Address &address : list) {
        const QString members = prettyForms(address.mailboxes).join(QLatin1String(", "));
        // The group name alone decides the form. A named group without members gives "Team{}",
        // which still differs from a single mailbox; a group whose name came out empty would look
        // like a plain mailbox, so the braces in an expected value also prove that the name was
        // read.
        result << (address.groupName.isEmpty()
                ? members
                : address.groupName + QLatin1Char('{') + members + QLatin1Char('}'));
    }
    return result;
}

// Reads a value, without the header name in front, into a fresh header of the given kind. No parse
// result is checked here: when the value cannot be read, the caller sees it from the state of the
// header, such as isEmpty(). Header cannot be deduced from the argument and has to be named at the
// call. The caller owns the result.
template<typename Header> std::unique_ptr<Header> read(const QByteArray &value)
{
    std::unique_ptr<Header> header(new Header);
    header->from7BitString(value);
    return header;
}

} // namespace

// Qt Test runs initTestCase first and then the other private slots in the order declared. A slot
// named X_data fills a table, and X runs once for each of its rows, fetching the columns by name.
// The class has no fields, so nothing read in one row or slot carries over to the next.
class AddressesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    // grammar
    void addrSpec_data();
    void addrSpec();
    void angleAddr_data();
    void angleAddr();
    void obsRouteLogged();
    void obsRouteSaved();
    void mailbox_data();
    void mailbox();
    void group_data();
    void group();
    void addressList_data();
    void addressList();
    void hostileInput_data();
    void hostileInput();
    void corpusVectors();

    // headers
    void mailboxListRoundTrip_data();
    void mailboxListRoundTrip();
    void groupsInMailboxList();
    void singleMailboxKeepsAll();
    void addressListGroups();
    void emptyGroupOnly();
    void headerFormOfNames();
    void nameCannotInjectHeader();
    void displayStrings();
    void addAddressInvalid();
    void parseFailureKeepsValue();
    void returnPath_data();
    void returnPath();
    void returnPathDiagnostics();
    void mailCopiesTo_data();
    void mailCopiesTo();
    void mailCopiesToSetters();
    void factory_data();
    void factory();
    void headRoundTrip();
    void badElementSkippedInEveryKind_data();
    void badElementSkippedInEveryKind();
    void assembledNameCannotInjectHeader();
};

// Several slots announce a debug message with ignoreMessage, and Qt Test fails a slot whose
// announced message does not arrive. Debug output of the envolo category therefore has to be
// switched on before they run, whatever the logging rules of the machine say.
void AddressesTest::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("envolo.debug=true"));
}

// Rows for a bare address. The "rest" column counts for failing rows too, as it fixes how far the
// cursor may have moved, and those rows expect both parts of the address to stay empty.
void AddressesTest::addrSpec_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QByteArray>("rest");

    QTest::newRow("plain") << QByteArray("john@example.com") << true << "john"
                           << "example.com" << QByteArray();
    QTest::newRow("cfws-between-words")
        << QByteArray("john . doe @ example.com") << true << "john.doe"
        << "example.com" << QByteArray();
    // Words of the local part that follow each other without a dot are joined with nothing between
    // them, so john (x) doe becomes johndoe. Parsing ends with the domain x, and the blank before
    // y is left unread.
    QTest::newRow("words-joined") << QByteArray("john (x) doe@x y") << true << "johndoe"
                                  << "x" << QByteArray(" y");
    QTest::newRow("quoted-local") << QByteArray("\"john \\\"q\\\" doe\"@x") << true
                                  << "john \"q\" doe"
                                  << "x" << QByteArray();
    QTest::newRow("odd-dots-kept") << QByteArray(".a..b.@x") << true << ".a..b."
                                   << "x" << QByteArray();
    // An empty local part is accepted at this level, as are the stray dots in the row before. A
    // caller that needs a non-empty one has to check for it.
    QTest::newRow("empty-local") << QByteArray("@example.com") << true << ""
                                 << "example.com" << QByteArray();
    // The brackets of a domain literal are not part of the stored domain. The ">" stays unread,
    // because closing the angle belongs to parseAngleAddr.
    QTest::newRow("domain-literal") << QByteArray("john@[192.0.2.1]>") << true << "john"
                                    << "192.0.2.1" << QByteArray(">");
    // Inside a literal a second "[" is plain text and the first "]" closes it, which gives the
    // domain x[y. There is no nesting to count.
    QTest::newRow("nested-bracket") << QByteArray("a@[x[y]") << true << "a"
                                    << "x[y" << QByteArray();
    QTest::newRow("trailing-dot-domain") << QByteArray("a@example.com.") << true << "a"
                                         << "example.com." << QByteArray();
    QTest::newRow("no-at") << QByteArray("john") << false << ""
                           << "" << QByteArray();
    // The cursor has moved past the j and stops at the 8-bit byte itself. The r after \xe4 is no
    // hex digit, so the escape ends there and needs no split of the string literal.
    QTest::newRow("eight-bit-local") << QByteArray("j\xe4rg@x") << false << ""
                                     << "" << QByteArray("\xe4rg@x");
    QTest::newRow("no-domain") << QByteArray("john@ ") << false << ""
                               << "" << QByteArray();
    QTest::newRow("open-quote") << QByteArray("\"john@x") << false << ""
                                << "" << QByteArray();
    QTest::newRow("open-literal") << QByteArray("a@[1.2") << false << ""
                                  << "" << QByteArray();
    QTest::newRow("special-stops") << QByteArray("a<b@x") << false << ""
                                   << "" << QByteArray("<b@x");
    // Obsolete forms: comments and blanks around the dots of a domain.
    QTest::newRow("obs-comment-before-dot")
        << QByteArray("jdoe@machine(comment).  example") << true << "jdoe"
        << "machine.example" << QByteArray();
    QTest::newRow("obs-comments-around-at-and-dot")
        << QByteArray("fejj(a comment)@helixcode.(another)com") << true << "fejj"
        << "helixcode.com" << QByteArray();
    QTest::newRow("obs-comments-in-local-and-domain")
        << QByteArray("Muhammed.(I am the greatest) Ali @(the)Vegas.WBA") << true << "Muhammed.Ali"
        << "Vegas.WBA" << QByteArray();
    QTest::newRow("obs-blank-after-dot") << QByteArray("a@b. c") << true << "a"
                                         << "b.c" << QByteArray();
    // Without a dot after "c" the domain is finished, and the blank and the comment are left
    // unread. parseMailbox depends on that: it takes a comment behind a bare address as the
    // display name.
    QTest::newRow("comment-after-domain-left") << QByteArray("a@b.c (Name)") << true << "a"
                                               << "b.c" << QByteArray(" (Name)");
    // After a dot the parser has to look past blanks and comments for another label, as in "b. c".
    // Here none follows, so the dot is kept, and the cursor goes back to just behind it instead of
    // swallowing (Name).
    QTest::newRow("trailing-dot-before-comment") << QByteArray("a@b.c. (Name)") << true << "a"
                                                 << "b.c." << QByteArray(" (Name)");
}

void AddressesTest::addrSpec()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, ok);
    QFETCH(QString, local);
    QFETCH(QString, domain);
    QFETCH(QByteArray, rest);
    AddrSpec addr;
    const char *scursor = input.constData();
    const char *const send = scursor + input.size();
    // This call moves scursor, so the comparison of the tail has to come after it. The parts of
    // the address are compared whatever the result was, which pins down what a failed parse leaves
    // in addr.
    QCOMPARE(HeaderParsing::parseAddrSpec(scursor, send, addr), ok);
    QCOMPARE(addr.localPart, local);
    QCOMPARE(addr.domain, domain);
    QCOMPARE(::rest(scursor, send), rest);
}

void AddressesTest::angleAddr_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QByteArray>("rest");

    QTest::newRow("plain") << QByteArray(" <john@example.com> x") << true << "john@example.com"
                           << QByteArray(" x");
    QTest::newRow("cfws-inside") << QByteArray("< (c) j@x (d) >") << true << "j@x" << QByteArray();
    // The "<" is consumed before the missing address is noticed, so the cursor stands on ">". An
    // empty angle is an error here; the Return-Path header accepts it as the null path.
    QTest::newRow("empty-angle") << QByteArray("<>") << false << "" << QByteArray(">");
    QTest::newRow("no-angle") << QByteArray("john@example.com") << false << ""
                              << QByteArray("john@example.com");
    QTest::newRow("unclosed") << QByteArray("<j@x") << false << "" << QByteArray();
    // The blank after the address is skipped while looking for ">", which is why the tail starts
    // at y and not at the blank.
    QTest::newRow("junk-before-close") << QByteArray("<j@x y>") << false << "" << QByteArray("y>");
    QTest::newRow("route-only") << QByteArray("<@a:") << false << "" << QByteArray();
}

void AddressesTest::angleAddr()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, ok);
    QFETCH(QString, address);
    QFETCH(QByteArray, rest);
    AddrSpec addr;
    const char *scursor = input.constData();
    const char *const send = scursor + input.size();
    // The expectation has to be set before the parser runs, and just for input with a source
    // route: in the other rows no such message comes, and waiting for one would fail them. Of the
    // rows above, "route-only" is the one that starts with "<@".
    if (input.startsWith("<@"))
        QTest::ignoreMessage(
            QtDebugMsg, "Tokenizer Warning: obsolete source route found! ignoring.");
    QCOMPARE(HeaderParsing::parseAngleAddr(scursor, send, addr), ok);
    QCOMPARE(addr.asString(), address);
    QCOMPARE(::rest(scursor, send), rest);
}

void AddressesTest::obsRouteLogged()
{
    // The route holds an empty element between its two commas, which is allowed. The route is
    // logged and dropped, and the address behind the colon is what remains.
    const QByteArray input("<@relay.example,,@b.example:john@example.com>");
    QTest::ignoreMessage(QtDebugMsg, "Tokenizer Warning: obsolete source route found! ignoring.");
    AddrSpec addr;
    const char *scursor = input.constData();
    QVERIFY(HeaderParsing::parseAngleAddr(scursor, scursor + input.size(), addr));
    QCOMPARE(addr.asString(), QStringLiteral("john@example.com"));
}

void AddressesTest::obsRouteSaved()
{
    const QByteArray input("@a.example, @[1.2.3.4] :rest");
    QStringList route;
    const char *scursor = input.constData();
    const char *const send = scursor + input.size();
    // With the last argument true the domains are collected in route, without the "@" and without
    // the brackets of the literal. The blank before the colon and the colon itself are consumed,
    // so the cursor ends on the first byte of "rest".
    QVERIFY(HeaderParsing::parseObsRoute(scursor, send, route, false, true));
    QCOMPARE(route, (QStringList { "a.example", "1.2.3.4" }));
    QCOMPARE(rest(scursor, send), QByteArray("rest"));

    const QByteArray bad("@a.example x");
    scursor = bad.constData();
    // A route must go on with a comma or end in a colon, so the x makes it fail. The end pointer
    // is computed afresh because send still points into the first buffer.
    QVERIFY(!HeaderParsing::parseObsRoute(scursor, scursor + bad.size(), route, false, false));
}

// Rows for one mailbox in its two shapes, a bare address and an address in angles, each with the
// places a name can come from: a phrase in front or a comment behind. Name and address are
// compared in failing rows as well.
void AddressesTest::mailbox_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<QByteArray>("rest");

    QTest::newRow("bare") << QByteArray("john@example.com") << true << ""
                          << QByteArray("john@example.com") << QByteArray();
    // The comment behind the address is used up as its name, while the comma is left for the list
    // parser. In "phrase-wins-over-comment" below the name is already known, so there the comment
    // stays unread.
    QTest::newRow("comment-name") << QByteArray("john@example.com (John Smith), x") << true
                                  << "John Smith" << QByteArray("john@example.com")
                                  << QByteArray(", x");
    // Quotes just inside a comment are stripped, since a comment has no quoting of its own and
    // they merely wrap the name. Around a phrase the quoting has already been undone by the time
    // the name is known, so any quotes still there belong to it, as the two rows with kept quotes
    // show.
    QTest::newRow("comment-quotes-stripped")
        << QByteArray("j@x (\"John\")") << true << "John" << QByteArray("j@x") << QByteArray();
    QTest::newRow("phrase") << QByteArray("John Smith <john@example.com>") << true << "John Smith"
                            << QByteArray("john@example.com") << QByteArray();
    QTest::newRow("quoted-phrase") << QByteArray("\"Smith, John\" <j@x>") << true << "Smith, John"
                                   << QByteArray("j@x") << QByteArray();
    // Quotes left around a phrase once it is read are part of the name.
    QTest::newRow("escaped-quotes-around-phrase-kept")
        << QByteArray("\"\\\"Name\\\"\" <a@x>") << true << "\"Name\"" << QByteArray("a@x")
        << QByteArray();
    QTest::newRow("encoded-quotes-around-phrase-kept")
        << QByteArray("=?utf-8?q?=22Name=22?= <a@x>") << true << "\"Name\"" << QByteArray("a@x")
        << QByteArray();
    QTest::newRow("angle-then-comment-quotes-stripped")
        << QByteArray("<a@x> (\"John\")") << true << "John" << QByteArray("a@x") << QByteArray();
    QTest::newRow("angle-then-comment")
        << QByteArray("<john@example.com> (Johnny)") << true << "Johnny"
        << QByteArray("john@example.com") << QByteArray();
    QTest::newRow("phrase-wins-over-comment")
        << QByteArray("Bob <b@x> (c)") << true << "Bob" << QByteArray("b@x") << QByteArray(" (c)");
    QTest::newRow("encoded-word-name")
        << QByteArray("=?utf-8?q?J=C3=B6rg?= <j@x>") << true << QString::fromUtf8("Jörg")
        << QByteArray("j@x") << QByteArray();
    QTest::newRow("bidi-opener-stripped") << QByteArray("=?utf-8?b?4oCuWA==?= <a@x>") << true << "X"
                                          << QByteArray("a@x") << QByteArray();
    QTest::newRow("empty-angle") << QByteArray("<>") << false << "" << QByteArray()
                                 << QByteArray(">");
    // The address is set before the comment fails; the cursor stays inside the comment.
    QTest::newRow("open-comment") << QByteArray("a@x (open") << false << "" << QByteArray("a@x")
                                  << QByteArray("open");
    QTest::newRow("phrase-at-end")
        << QByteArray("John Smith") << false << "" << QByteArray() << QByteArray();
    // Raw 8-bit bytes are accepted in a phrase, quoted or not, though the local part of an address
    // refuses them. Bytes that form valid UTF-8 are read as such. The single byte \xf6 in
    // "raw-latin1-phrase" does not, and is taken as Latin-1 instead.
    QTest::newRow("raw-utf8-phrase")
        << QByteArray("J\xc3\xb6rg M\xc3\xbcller <j@x>") << true
        << QStringLiteral("J\u00f6rg M\u00fcller") << QByteArray("j@x") << QByteArray();
    QTest::newRow("raw-utf8-quoted-phrase")
        << QByteArray("\"M\xc3\xbcller, J\" <m@x>") << true << QStringLiteral("M\u00fcller, J")
        << QByteArray("m@x") << QByteArray();
    QTest::newRow("raw-latin1-phrase")
        << QByteArray("J\xf6rg <j@x>") << true << QStringLiteral("J\u00f6rg") << QByteArray("j@x")
        << QByteArray();
    QTest::newRow("obs-domain-then-name")
        << QByteArray("fejj(a comment)@helixcode.(another)com (Jeff)") << true << "Jeff"
        << QByteArray("fejj@helixcode.com") << QByteArray();
    // The phrase has been read by the time the angle turns out to be open, yet the name is
    // expected to be empty: a phrase without a complete address behind it leaves no trace in the
    // mailbox.
    QTest::newRow("unclosed-angle")
        << QByteArray("Name <a@x") << false << "" << QByteArray() << QByteArray();
}

void AddressesTest::mailbox()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, ok);
    QFETCH(QString, name);
    QFETCH(QByteArray, address);
    QFETCH(QByteArray, rest);
    Mailbox mb;
    const char *scursor = input.constData();
    const char *const send = scursor + input.size();
    QCOMPARE(HeaderParsing::parseMailbox(scursor, send, mb), ok);
    QCOMPARE(mb.name(), name);
    QCOMPARE(mb.address(), address);
    QCOMPARE(::rest(scursor, send), rest);
}

// Rows for a single group. The members are compared on failure too, so a row can show what had
// been stored when parsing gave up.
void AddressesTest::group_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("members");

    QTest::newRow("two") << QByteArray("Team: a@x, b@y;") << true << "Team"
                         << QStringList { "a@x", "b@y" };
    QTest::newRow("empty-elements")
        << QByteArray("Team:, ,a@x,;") << true << "Team" << QStringList { "a@x" };
    QTest::newRow("no-members") << QByteArray("undisclosed-recipients:;") << true
                                << "undisclosed-recipients" << QStringList();
    // The name and the member are already stored when the missing semicolon is noticed, so a
    // failed parse leaves a filled group behind. Callers must go by the return value and not by
    // the contents; parseAddressList drops such a group.
    QTest::newRow("no-semicolon") << QByteArray("Team: a@x") << false << "Team"
                                  << QStringList { "a@x" };
    // Two members are skipped here. The semicolon in "c;d" stands inside quotes, so it neither
    // ends the group nor stops the skipping, and b@y is still found behind it.
    QTest::newRow("bad-member-skipped") << QByteArray("Team: a@x, Broken Entry, \"c;d\" e, b@y;")
                                        << true << "Team" << QStringList { "a@x", "b@y" };
    // A group whose members all fail to read still succeeds, with an empty member list. The colon
    // and the semicolon are what make it a group.
    QTest::newRow("only-bad-members")
        << QByteArray("Team: Broken;") << true << "Team" << QStringList();
    QTest::newRow("bad-last-member-skipped")
        << QByteArray("Team: a@x, @@@;") << true << "Team" << QStringList { "a@x" };
    QTest::newRow("no-colon") << QByteArray("Team a@x;") << false << "" << QStringList();
    // Overrides and embeddings (RLO, LRE, RLE, LRO) would turn the text after the name around.
    QTest::newRow("bidi-formatting-stripped")
        << QByteArray("=?utf-8?q?=E2=80=AETe=E2=80=AAam=E2=80=AB=E2=80=AD?=: a@x;") << true
        << "Team" << QStringList { "a@x" };
}

void AddressesTest::group()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, ok);
    QFETCH(QString, name);
    QFETCH(QStringList, members);
    Types::Address group;
    const char *scursor = input.constData();
    QCOMPARE(HeaderParsing::parseGroup(scursor, scursor + input.size(), group), ok);
    QCOMPARE(group.groupName, name);
    QCOMPARE(prettyForms(group.mailboxes), members);
}

// The result is true when there was nothing to read, as in the empty value or one of separators
// only, and also when at least one entry could be read. It is false when there were entries and
// none was readable, as in "nothing-readable".
void AddressesTest::addressList_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QByteArray>("rest");

    QTest::newRow("empty") << QByteArray() << true << QStringList() << QByteArray();
    // A semicolon outside a group separates entries just as a comma does, and a comment between
    // separators is passed over like a blank.
    QTest::newRow("only-separators")
        << QByteArray(" , ;(c), ") << true << QStringList() << QByteArray();
    QTest::newRow("empty-elements-and-semicolon")
        << QByteArray("a@x,,b@y; c@z") << true << QStringList { "a@x", "b@y", "c@z" }
        << QByteArray();
    // Parsing a@x stops before the "<", and the list goes on from there without asking for a
    // comma, so the rest becomes an entry of its own.
    QTest::newRow("missing-comma")
        << QByteArray("a@x <b@y>") << true << QStringList { "a@x", "b@y" } << QByteArray();
    QTest::newRow("group-kept") << QByteArray("Team: a@x, b@y;, c@z") << true
                                << QStringList { "Team{a@x, b@y}", "c@z" } << QByteArray();
    QTest::newRow("mixed-names") << QByteArray("Jane <j@x>, \"Smith, J\" <s@x> (c)") << true
                                 << QStringList { "Jane <j@x>", "Smith, J <s@x>" } << QByteArray();
    QTest::newRow("bad-entry-skipped")
        << QByteArray("a@x, @@@") << true << QStringList { "a@x" } << QByteArray();
    // The group fails for want of its semicolon, and skipping runs to the next comma or to the
    // end. Here there is no comma behind it, so b@y goes with the group. With more members, those
    // after the first comma are read as single addresses.
    QTest::newRow("group-without-semicolon-skipped")
        << QByteArray("a@x, Team: b@y") << true << QStringList { "a@x" } << QByteArray();
    QTest::newRow("bad-entry-between-good")
        << QByteArray("x@example.com, Broken Entry, y@example.com") << true
        << QStringList { "x@example.com", "y@example.com" } << QByteArray();
    // Skipping a bad entry has to step over quoted strings as a whole. Stopping at the comma
    // inside "a, b" would leave half a quoted string as the start of the next entry and lose z@w.
    // The next three rows ask the same for angles, comments and domain literals.
    QTest::newRow("skip-passes-quoted-comma") << QByteArray("x@y, \"a, b\" junk, z@w") << true
                                              << QStringList { "x@y", "z@w" } << QByteArray();
    QTest::newRow("skip-passes-angle-comma")
        << QByteArray("<a, b> junk, c@d") << true << QStringList { "c@d" } << QByteArray();
    QTest::newRow("skip-passes-comment-comma")
        << QByteArray("a (b, c) d, e@f") << true << QStringList { "e@f" } << QByteArray();
    QTest::newRow("skip-passes-literal-comma")
        << QByteArray("[b, c] d, e@f") << true << QStringList { "e@f" } << QByteArray();
    QTest::newRow("group-keeps-good-members")
        << QByteArray("Team: a@x, Broken, b@y;, c@z") << true
        << QStringList { "Team{a@x, b@y}", "c@z" } << QByteArray();
    QTest::newRow("nothing-readable")
        << QByteArray("Broken Entry, @@@") << false << QStringList() << QByteArray();
}

void AddressesTest::addressList()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, ok);
    QFETCH(QStringList, addresses);
    QFETCH(QByteArray, rest);
    QVector<Types::Address> list;
    const char *scursor = input.constData();
    const char *const send = scursor + input.size();
    // The list parser is expected to use up its whole input, also when it reports failure: the
    // "rest" column is empty in each row.
    QCOMPARE(HeaderParsing::parseAddressList(scursor, send, list), ok);
    QCOMPARE(describe(list), addresses);
    QCOMPARE(::rest(scursor, send), rest);
}

// Long and malformed input. The row gives the result and the total number of mailboxes instead of
// the addresses themselves, as the lists can hold 100000 entries.
void AddressesTest::hostileInput_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("mailboxes");

    // Large enough that recursion per nested bracket, or scanning the whole tail again for each
    // entry, would show up as a stack overflow or a run that does not finish in reasonable time.
    const int n = 100000;
    QByteArray many;
    for (int i = 0; i < n; ++i) {
        many += "user";
        many += QByteArray::number(i);
        many += "@example.com, ";
    }
    // The trailing ", " adds no entry, since empty elements are not counted, so n repeats give
    // exactly n mailboxes.
    QTest::newRow("100k-entries") << many << true << n;
    QTest::newRow("100k-named") << QByteArray("N <a@x>, ").repeated(n) << true << n;
    // The group cannot end; its members are read one by one behind it.
    QTest::newRow("group-without-end")
        << "Team: " + QByteArray("a@x, ").repeated(n) << true << n - 1;
    QTest::newRow("endless-at") << QByteArray(n, '@') << false << 0;
    QTest::newRow("endless-angle") << QByteArray(n, '<') << false << 0;
    QTest::newRow("unclosed-deep-comment") << QByteArray(n, '(') + "a@x" << false << 0;
    QTest::newRow("closed-deep-comment")
        << QByteArray(n, '(') + QByteArray(n, ')') + " a@x" << true << 1;
    QTest::newRow("open-domain-literals") << QByteArray("a@[x, ").repeated(n) << false << 0;
    // The number of quotes is even, so they pair up across the repeats: the text reads as the
    // quoted string "a, " followed by the word a, then a comma, over and over. No entry contains
    // an address.
    QTest::newRow("open-quotes") << QByteArray("\"a, ").repeated(n) << false << 0;
    QTest::newRow("words-without-address") << QByteArray("word ").repeated(n) << false << 0;
    QTest::newRow("unclosed-encoded-names")
        << QByteArray("=?a?b?c <a@b>, ").repeated(n) << true << n;
    QTest::newRow("eight-bit-local") << QByteArray("j\xe4rg@example.com") << false << 0;
    // The length is given because the constructor would otherwise stop at the NUL. The first
    // address is read, and what starts with the NUL byte is skipped as a bad entry.
    QTest::newRow("nul-bytes") << QByteArray("a@x\0b@y", 7) << true << 1;
}

void AddressesTest::hostileInput()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, ok);
    QFETCH(int, mailboxes);
    QVector<Types::Address> list;
    const char *scursor = input.constData();
    QCOMPARE(HeaderParsing::parseAddressList(scursor, scursor + input.size(), list), ok);
    int count = 0;
    // Mailboxes are counted over all entries, so the members of a group weigh the same as single
    // addresses. A count of list entries would be 1 for a large group.
    for (const Types::Address &address : qAsConst(list))
        count += address.mailboxes.size();
    QCOMPARE(count, mailboxes);

    // The same input also goes through a complete header, once in and once out. Nothing is
    // compared, since the written form differs from row to row; what counts is that both calls
    // return.
    Headers::To to;
    to.from7BitString(input);
    to.as7BitString(true);
}

// The address vectors of another parser, where its reading and ours agree.
void AddressesTest::corpusVectors()
{
    const QString dir = TestUtil::corpusDir();
    if (dir.isEmpty())
        QSKIP("no corpus");
    // A missing or damaged file gives an empty array, not an error. Without the check below, the
    // loop would have nothing to compare and the slot would skip over the problem silently.
    const QJsonArray vectors = QJsonDocument::fromJson(
        TestUtil::readFile(dir + QStringLiteral("/stalwart-mail-parser/address.json")))
                                   .array();
    if (vectors.isEmpty())
        QSKIP("no address vectors in the corpus");
    // Where the readings part: comments are not names here (8, 10, 11, 22, 56), dots in a
    // domain take no CFWS (9, 13, 14), "Q." is followed by two spaces and a space inside a
    // quoted encoded word stays (12, 28), a line end or a bare word does not end the list
    // (30, 31, 51, 55), and URLs are no addresses (37-47).
    const QSet<int> differ { 8, 9, 10, 11, 12, 13, 14, 22, 28, 30, 31, 37, 38, 39, 40, 41, 42, 43,
        44, 45, 46, 47, 51, 55, 56 };
    int compared = 0;
    for (int i = 0; i < vectors.size(); ++i) {
        // The numbers are positions in the JSON array. If the vectors are reordered or some are
        // inserted, the set has to be worked out again, or the wrong ones are left out.
        if (differ.contains(i))
            continue;
        const QJsonObject vector = vectors.at(i).toObject();
        const QByteArray input = vector.value(QLatin1String("header")).toString().toUtf8();
        QStringList expected;
        const QJsonObject outcome = vector.value(QLatin1String("expected")).toObject();
        QJsonArray entries = outcome.value(QLatin1String("List")).toArray();
        // A vector has its result under "List" or under "Group". Group members are appended to the
        // same flat array because listFrom7BitString returns mailboxes without their groups; a key
        // that is absent gives an empty array and adds nothing.
        for (const QJsonValue group : outcome.value(QLatin1String("Group")).toArray()) {
            for (const QJsonValue member :
                group.toObject().value(QLatin1String("addresses")).toArray())
                entries.append(member);
        }
        for (const QJsonValue entry : qAsConst(entries)) {
            const QJsonObject mailbox = entry.toObject();
            // Name and address are joined with a bar so that a single comparison of string lists
            // covers both, along with order and number. A missing name becomes an empty string,
            // which matches the empty name of a bare address.
            expected << mailbox.value(QLatin1String("name")).toString() + QLatin1Char('|')
                    + mailbox.value(QLatin1String("address")).toString();
        }
        QStringList actual;
        for (const Mailbox &mb : Mailbox::listFrom7BitString(input))
            actual << mb.name() + QLatin1Char('|') + QString::fromLatin1(mb.address());
        QVERIFY2(actual == expected,
            qPrintable(QString::number(i) + QLatin1Char(' ') + actual.join(QLatin1String("; "))));
        ++compared;
    }
    // Catches a corpus that no longer fits the set of exceptions. With 50 vectors, for instance,
    // 51, 55 and 56 would not occur: 22 would be left out and 28 compared, while 50 - 25 gives 25,
    // and the slot fails.
    QCOMPARE(compared, vectors.size() - differ.size());
}

void AddressesTest::mailboxListRoundTrip_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("two") << QByteArray("Jane <jane@example.com>, john@example.com")
                         << QByteArray("From: Jane <jane@example.com>, john@example.com");
    // The form is normalised on writing: a name read from a comment moves in front of the address,
    // which then needs its angles.
    QTest::newRow("comment-name-becomes-phrase")
        << QByteArray("j@x (Jane Doe)") << QByteArray("From: Jane Doe <j@x>");
    QTest::newRow("quoted-name-stays-quoted")
        << QByteArray("\"Doe, Jane\" <j@x>") << QByteArray("From: \"Doe, Jane\" <j@x>");
    QTest::newRow("encoded-name-reencoded") << QByteArray("=?ISO-8859-1?Q?J=F6rg?= <j@x>")
                                            << QByteArray("From: =?ISO-8859-1?Q?J=F6rg?= <j@x>");
    QTest::newRow("unparsable-empty") << QByteArray("@@@") << QByteArray();
    // The parsed domain is stored without brackets, so the writer has to put them back. The rows
    // with other literals make sure this does not depend on the text looking like a complete IPv4
    // address.
    QTest::newRow("ip-literal-keeps-brackets")
        << QByteArray("a@[192.0.2.1]") << QByteArray("From: a@[192.0.2.1]");
    QTest::newRow("ip-literal-with-name") << QByteArray("Charles <charles@[127.0.0.1]>")
                                          << QByteArray("From: Charles <charles@[127.0.0.1]>");
    // A control character cannot stand in a plain or quoted name, so the name is encoded again
    // even though it is pure ASCII. The charset written is the header's default and not the one
    // the encoded word came with.
    QTest::newRow("control-in-encoded-name") << QByteArray("=?utf-8?q?a=01b?= <a@x>")
                                             << QByteArray("From: =?ISO-8859-1?Q?a=01b?= <a@x>");
    QTest::newRow("numeric-literal-keeps-brackets")
        << QByteArray("z@[1.2.3]") << QByteArray("From: z@[1.2.3]");
    QTest::newRow("ipv6-literal-keeps-brackets")
        << QByteArray("Foo <x@[IPv6:::1]>") << QByteArray("From: Foo <x@[IPv6:::1]>");
    // These quotes belong to the name, so they are escaped inside a quoted string. Writing them
    // bare would turn them into mere quoting, and the next read would lose them.
    QTest::newRow("quotes-around-name-kept")
        << QByteArray("=?utf-8?q?=22Name=22?= <a@x>") << QByteArray("From: \"\\\"Name\\\"\" <a@x>");
    // The comma is part of the domain. Without the brackets in the written form, reading it again
    // would split it into two entries, a@x and b@y.
    QTest::newRow("literal-stays-one-address")
        << QByteArray("a@[x, b@y]") << QByteArray("From: a@[x, b@y]");
    QTest::newRow("literal-nested-bracket")
        << QByteArray("a@[x[y]") << QByteArray("From: a@[x\\[y]");
}

void AddressesTest::mailboxListRoundTrip()
{
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, written);
    const auto from = read<Headers::From>(value);
    QCOMPARE(from->as7BitString(true), written);
    // QCOMPARE treats a null and an empty QByteArray as equal, so null has to be checked on its
    // own. A header without content is written as null, not as a bare "From: ".
    if (written.isEmpty())
        QVERIFY(from->as7BitString(true).isNull());
    // Reading the written form gives the same again.
    const auto again = read<Headers::From>(from->as7BitString(false));
    QCOMPARE(again->as7BitString(true), written);
}

// From takes mailboxes and no groups. A group is not refused: its name is logged and dropped, and
// its members are kept as ordinary mailboxes.
void AddressesTest::groupsInMailboxList()
{
    QTest::ignoreMessage(QtDebugMsg,
        "Tokenizer Warning: mailbox groups in header disallowing "
        "them! Name: \" \"Team\" \" \n");
    const auto from = read<Headers::From>("Team: a@example.com;");
    QCOMPARE(from->addresses(), (QVector<QByteArray> { "a@example.com" }));
    QCOMPARE(from->as7BitString(false), QByteArray("a@example.com"));
}

// A second mailbox in a header meant for one is logged but kept, and it is written back as well.
// Code that wants the single sender must pick it from the list itself.
void AddressesTest::singleMailboxKeepsAll()
{
    QTest::ignoreMessage(QtDebugMsg,
        "Tokenizer Warning: multiple mailboxes in header allowing "
        "only a single one! \n");
    const auto sender = read<Headers::Sender>("a@x, b@y");
    QCOMPARE(sender->mailboxes().size(), 2);
    QCOMPARE(sender->as7BitString(true), QByteArray("Sender: a@x, b@y"));
}

// To accepts groups, so there is no message here, but mailboxes and both written forms present the
// members flat and the group name is gone. A mailbox without a name stands under its address in
// displayNames().
void AddressesTest::addressListGroups()
{
    const auto to = read<Headers::To>("Team: a@example.com, b@example.com;, c@example.com");
    QCOMPARE(to->as7BitString(true), QByteArray("To: a@example.com, b@example.com, c@example.com"));
    QCOMPARE(to->mailboxes().size(), 3);
    QCOMPARE(
        to->displayNames(), (QStringList { "a@example.com", "b@example.com", "c@example.com" }));
    QCOMPARE(to->asUnicodeString(), QStringLiteral("a@example.com, b@example.com, c@example.com"));
}

// The header counts as filled although it has no mailbox. Code that looks for recipients must
// therefore test mailboxes() and not isEmpty(). clear() has to drop the group too, or the header
// would still be written.
void AddressesTest::emptyGroupOnly()
{
    const auto to = read<Headers::To>("undisclosed-recipients:;");
    QVERIFY(!to->isEmpty());
    // Written as the group: it says the recipients were left out.
    QCOMPARE(to->as7BitString(true), QByteArray("To: undisclosed-recipients:;"));
    QCOMPARE(to->asUnicodeString(), QString());
    QVERIFY(to->mailboxes().isEmpty());
    to->clear();
    QVERIFY(to->isEmpty());
    QVERIFY(to->as7BitString(true).isNull());
}

void AddressesTest::headerFormOfNames()
{
    Headers::Cc cc;
    cc.addAddress("j@example.com", QStringLiteral("Smith, John"));
    // addAddress also takes an address in angles and stores it bare; the writer adds its own. With
    // no charset set on the header, the umlaut is encoded as ISO-8859-1.
    cc.addAddress("<k@example.com>", QString::fromUtf8("Jörg"));
    QCOMPARE(cc.as7BitString(true),
        QByteArray("Cc: \"Smith, John\" <j@example.com>, "
                   "=?ISO-8859-1?Q?J=F6rg?= <k@example.com>"));

    Headers::From from;
    // The charset passed in is kept with the header, reported in upper case and used for writing,
    // so the same name now comes out in another encoding than above. asUnicodeString leaves off
    // the quotes of "Smith, J", so its comma would split the entry if the string were read again.
    from.fromUnicodeString(QString::fromUtf8("Jörg <j@x>, \"Smith, J\" <s@x>"), "utf-8");
    QCOMPARE(from.rfc2047Charset(), QByteArray("UTF-8"));
    QCOMPARE(from.as7BitString(true),
        QByteArray("From: =?UTF-8?B?SsO2cmc=?= <j@x>, \"Smith, J\" <s@x>"));
    QCOMPARE(from.asUnicodeString(), QString::fromUtf8("Jörg <j@x>, Smith, J <s@x>"));
}

// A line break in a name must not reach the written header as it is, or the text behind it would
// begin a header line of its own. It is encoded instead: the line feed becomes =0A, the colon =3A,
// the blank an underscore and the "@" =40. The name in memory keeps its characters.
void AddressesTest::nameCannotInjectHeader()
{
    Headers::From from;
    from.addAddress("a@example.com", QStringLiteral("\nBcc: x@y"));
    QCOMPARE(from.as7BitString(true),
        QByteArray("From: =?ISO-8859-1?Q?=0ABcc=3A_x=40y?= <a@example.com>"));

    Headers::To to;
    // The same through the parser, with CR and LF inside a quoted phrase. Only their absence from
    // the written form is checked, not the exact encoding. value(0) gives an empty mailbox if the
    // list is empty, so a failed parse shows up as a failed comparison.
    to.fromUnicodeString(QStringLiteral("\"Eve\r\nBcc: x@y\" <a@example.com>"), "utf-8");
    const QByteArray written = to.as7BitString(true);
    QVERIFY2(!written.contains('\n') && !written.contains('\r'), written.constData());
    QCOMPARE(to.mailboxes().value(0).name(), QStringLiteral("Eve\r\nBcc: x@y"));
}

// displayString() uses the name where there is one and the address otherwise, and joins the
// entries with commas. An address that has a name does not appear in it, so addresses() is the way
// to get at it.
void AddressesTest::displayStrings()
{
    Headers::From from;
    from.addAddress("a@example.com");
    QCOMPARE(from.displayString(), QStringLiteral("a@example.com"));
    from.addAddress("b@example.com", QStringLiteral("Bee"));
    QCOMPARE(from.displayString(), QStringLiteral("a@example.com, Bee"));
    QCOMPARE(from.displayNames(), (QStringList { "a@example.com", "Bee" }));
    QCOMPARE(from.addresses(), (QVector<QByteArray> { "a@example.com", "b@example.com" }));

    Headers::ReplyTo replyTo;
    replyTo.addAddress("b@example.com", QStringLiteral("Bee"));
    QCOMPARE(replyTo.displayString(), QStringLiteral("Bee"));
}

// An address that cannot be read is reported as a warning and nothing is added, not even the name.
// The warning is expected once per call, so each ignoreMessage stands right before the call it
// belongs to.
void AddressesTest::addAddressInvalid()
{
    Headers::From from;
    QTest::ignoreMessage(QtWarningMsg, "stringToMailbox: Invalid address");
    from.addAddress("garbage", QStringLiteral("X"));
    QVERIFY(from.isEmpty());
    Headers::Bcc bcc;
    QTest::ignoreMessage(QtWarningMsg, "stringToMailbox: Invalid address");
    bcc.addAddress("<>", QStringLiteral("X"));
    QVERIFY(bcc.isEmpty());
}

// A value of which nothing can be read leaves the header as it was, while one readable entry is
// enough to replace the whole old value. "Team: b@y" counts as unreadable because the group has no
// semicolon and no comma from which reading could go on.
void AddressesTest::parseFailureKeepsValue()
{
    Headers::From from;
    from.from7BitString("a@x");
    from.from7BitString("Broken Entry, @@@");
    QCOMPARE(from.as7BitString(false), QByteArray("a@x"));
    from.from7BitString("b@y, @@@"); // what can be read replaces it
    QCOMPARE(from.as7BitString(false), QByteArray("b@y"));
    Headers::To to;
    to.from7BitString("a@x");
    to.from7BitString("Team: b@y");
    QCOMPARE(to.as7BitString(false), QByteArray("a@x"));
}

// The null path and a value that cannot be read both end as an empty header, and both are written
// as null. A bare address is accepted and gets its angles on writing.
void AddressesTest::returnPath_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("empty");
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("angle") << QByteArray("<a@example.com>") << false
                           << QByteArray("Return-Path: <a@example.com>");
    QTest::newRow("bare") << QByteArray(" a@example.com ") << false
                          << QByteArray("Return-Path: <a@example.com>");
    QTest::newRow("null-path") << QByteArray("<>") << true << QByteArray();
    QTest::newRow("null-path-cfws") << QByteArray(" < (c) > ") << true << QByteArray();
    QTest::newRow("garbage") << QByteArray("garbage") << true << QByteArray();
}

void AddressesTest::returnPath()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, empty);
    QFETCH(QByteArray, written);
    const auto path = read<Headers::ReturnPath>(value);
    QCOMPARE(path->isEmpty(), empty);
    QCOMPARE(path->as7BitString(true), written);
    // Both empty and null compare equal above, so this line tells them apart. The expected values
    // of the empty rows are built with QByteArray() and are null themselves.
    QCOMPARE(path->as7BitString(true).isNull(), written.isNull());
}

void AddressesTest::returnPathDiagnostics()
{
    QTest::ignoreMessage(QtDebugMsg,
        "Tokenizer Warning: trailing garbage after angle-addr in "
        "Return-Path! \n");
    auto path = read<Headers::ReturnPath>("<a@example.com> x");
    QCOMPARE(path->as7BitString(true), QByteArray("Return-Path: <a@example.com>"));

    QTest::ignoreMessage(
        QtDebugMsg, "Tokenizer Warning: display-name \" \"Bob\" \" in Return-Path! \n");
    path = read<Headers::ReturnPath>("Bob <b@example.com>");
    QCOMPARE(path->as7BitString(true), QByteArray("Return-Path: <Bob <b@example.com>>"));
    path->clear();
    QVERIFY(path->isEmpty());
}

// The keywords are read without regard to case and come in pairs: never and nobody are written as
// "nobody", always and poster as "poster". An address also counts as alwaysCopy(), since copies
// are wanted, only sent elsewhere.
void AddressesTest::mailCopiesTo_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("always");
    QTest::addColumn<bool>("never");
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("never-upper") << QByteArray("NEVER") << false << true
                                 << QByteArray("Mail-Copies-To: nobody");
    QTest::newRow("nobody") << QByteArray("nobody") << false << true
                            << QByteArray("Mail-Copies-To: nobody");
    QTest::newRow("always") << QByteArray("always") << true << false
                            << QByteArray("Mail-Copies-To: poster");
    QTest::newRow("poster") << QByteArray("Poster") << true << false
                            << QByteArray("Mail-Copies-To: poster");
    QTest::newRow("address") << QByteArray("a@example.com") << true << false
                             << QByteArray("Mail-Copies-To: a@example.com");
    // Keywords stand alone; with blanks around, "nobody" is read as an address and fails.
    QTest::newRow("keyword-with-blank")
        << QByteArray(" nobody") << false << false << QByteArray("Mail-Copies-To: ");
}

void AddressesTest::mailCopiesTo()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, always);
    QFETCH(bool, never);
    QFETCH(QByteArray, written);
    const auto header = read<Headers::MailCopiesTo>(value);
    QCOMPARE(header->alwaysCopy(), always);
    QCOMPARE(header->neverCopy(), never);
    QCOMPARE(header->as7BitString(true), written);
}

// Each setter replaces what was there before: after setNeverCopy() the address no longer makes
// alwaysCopy() true, and setAlwaysCopy() takes the refusal back. Once cleared, the header gives a
// null Unicode string, yet its 7-bit form still carries the name and a blank, unlike the other
// address headers, which give null.
void AddressesTest::mailCopiesToSetters()
{
    Headers::MailCopiesTo header;
    header.addAddress("a@example.com");
    header.setNeverCopy();
    QVERIFY(header.neverCopy());
    QVERIFY(!header.alwaysCopy());
    QCOMPARE(header.asUnicodeString(), QStringLiteral("nobody"));
    header.setAlwaysCopy();
    QVERIFY(!header.neverCopy());
    QCOMPARE(header.asUnicodeString(), QStringLiteral("poster"));
    header.clear();
    QVERIFY(header.isEmpty());
    QVERIFY(header.asUnicodeString().isNull());
    QCOMPARE(header.as7BitString(true), QByteArray("Mail-Copies-To: "));
}

// Each of the eight names appears twice, as written and in lower case, with the same expected
// type. That gives sixteen rows and shows that the lookup ignores case while type() keeps the
// usual spelling.
void AddressesTest::factory_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("type");
    for (const char *name :
        { "From", "Sender", "To", "Cc", "Bcc", "Reply-To", "Return-Path", "Mail-Copies-To" }) {
        QTest::newRow(name) << QByteArray(name) << QByteArray(name);
        QTest::newRow(QByteArray(name).toLower().constData())
            << QByteArray(name).toLower() << QByteArray(name);
    }
}

void AddressesTest::factory()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, type);
    std::unique_ptr<Headers::Base> header(Headers::createHeader(name));
    QVERIFY(header);
    // Wrapped in QByteArray so that the text is compared and both sides have the same type. The
    // cast below shows that each of the eight kinds derives from the common address base.
    QCOMPARE(QByteArray(header->type()), type);
    QVERIFY(dynamic_cast<Headers::Generics::Address *>(header.get()));
}

void AddressesTest::headRoundTrip()
{
    const QByteArray head = "From: Jane <jane@example.com>\n"
                            "To: Team: a@example.com, b@example.com;, c@example.com\n"
                            "Cc: \"Smith, John\" <j@example.com>\n"
                            "Return-Path: <>\n"
                            "Mail-Copies-To: nobody\n";
    Content node;
    node.setHead(head);
    node.parse();
    // The casts prove that parsing the head made headers of the specific classes; a generic header
    // with the right name would not pass.
    QVERIFY(dynamic_cast<Headers::To *>(node.headerByType("To")));
    QVERIFY(dynamic_cast<Headers::ReturnPath *>(node.headerByType("Return-Path")));
    // Groups are written flattened; the null Return-Path, which reads as an empty header, is
    // written back as it was read.
    QCOMPARE(node.assembleHeaders(),
        QByteArray("From: Jane <jane@example.com>\n"
                   "To: a@example.com, b@example.com, c@example.com\n"
                   "Cc: \"Smith, John\" <j@example.com>\n"
                   "Return-Path: <>\n"
                   "Mail-Copies-To: nobody\n"
                   "Content-Type: text/plain; charset=\"us-ascii\"\n"));
}

void AddressesTest::badElementSkippedInEveryKind_data()
{
    QTest::addColumn<QByteArray>("name");
    // Return-Path is not in the list because it holds one path and not a list of addresses.
    // Mail-Copies-To belongs here: a value that is no keyword is read as an address list.
    for (const char *name : { "From", "Sender", "To", "Cc", "Bcc", "Reply-To", "Mail-Copies-To" })
        QTest::newRow(name) << QByteArray(name);
}

// The element that cannot be read is skipped in a head of any address-list kind.
void AddressesTest::badElementSkippedInEveryKind()
{
    QFETCH(QByteArray, name);
    Content node;
    node.setHead(name + ": x@example.com, Broken Entry, y@example.com\n");
    node.parse();
    // The lookup goes by the name from the table, so the same lines serve all kinds. For Sender
    // the two mailboxes left also cause a debug message, which is merely printed, as a message
    // that was not announced does not fail the slot.
    const Headers::Base *header = node.headerByType(name.constData());
    QVERIFY(header);
    QCOMPARE(header->as7BitString(true), name + ": x@example.com, y@example.com");
}

void AddressesTest::assembledNameCannotInjectHeader()
{
    Content node;
    // Created on the heap because the header is handed over to the node, which keeps the pointer.
    // It is not deleted here.
    auto *from = new Headers::From;
    from->addAddress("a@example.com", QStringLiteral("\nBcc: x@y"));
    node.appendHeader(from);
    // The head is built from the header objects by this call, so it has to run before head() is
    // read.
    node.assemble();
    QCOMPARE(node.head(), QByteArray("From: =?ISO-8859-1?Q?=0ABcc=3A_x=40y?= <a@example.com>\n"));

    // A second node reads the assembled head from its bytes alone. Were the line feed in the name
    // written raw, a Bcc header would turn up here. Instead there is none, and the name comes back
    // with its line feed intact.
    Content back;
    back.setHead(node.head());
    back.parse();
    QVERIFY(!back.hasHeader("Bcc"));
    auto *readFrom = dynamic_cast<Headers::From *>(back.headerByType("From"));
    QVERIFY(readFrom);
    QCOMPARE(readFrom->mailboxes().value(0).name(), QStringLiteral("\nBcc: x@y"));
}

// Provides a main() with a QCoreApplication, so the test runs without a display. The .moc file has
// to be included below because a class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(AddressesTest)
#include "tst_addresses.moc"
