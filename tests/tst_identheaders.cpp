// SPDX-License-Identifier: LGPL-2.1-or-later
// The identifier headers: Message-ID, Content-ID, Supersedes, In-Reply-To, References.
#include <envolo/content.h>
#include <envolo/headers.h>

#include "testutil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using namespace Envolo;

namespace {

// Builds a fresh header object for a row's name, and the caller owns it. The comparison is
// case-sensitive and any name not listed falls through to ContentID, so a misspelt name in a data
// row yields a Content-ID object; the type() check in readAndWrite() is what catches that.
std::unique_ptr<Headers::Generics::Ident> makeHeader(const QByteArray &name)
{
    if (name == "References")
        return std::unique_ptr<Headers::Generics::Ident>(new Headers::References);
    if (name == "In-Reply-To")
        return std::unique_ptr<Headers::Generics::Ident>(new Headers::InReplyTo);
    if (name == "Message-ID")
        return std::unique_ptr<Headers::Generics::Ident>(new Headers::MessageID);
    if (name == "Supersedes")
        return std::unique_ptr<Headers::Generics::Ident>(new Headers::Supersedes);
    return std::unique_ptr<Headers::Generics::Ident>(new Headers::ContentID);
}

} // namespace

// Exercises reading, writing, setting, copying and generating identifiers, first on single header
// objects and at the end through the factory and Content. Each slot builds its own objects, so the
// slots share no state except the logging rule set by initTestCase().
class IdentHeadersTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void readAndWrite_data();
    void readAndWrite();
    void moreThanOneMessageId();
    void singleIdentifier_data();
    void singleIdentifier();
    void setIdentifier_data();
    void setIdentifier();
    void appendInvalid();
    void fromIdent();
    void generate();
    void manyIdentifiers();
    void corpusVectors();
    void factoryAndGetter();
};

// Qt Test runs this slot before the others. It switches on debug output for the envolo category,
// because moreThanOneMessageId() waits for a debug message and fails if that message is never
// emitted.
void IdentHeadersTest::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("envolo.debug=true"));
}

// Each row gives a header name, the raw value to read, the identifiers expected without their
// angle brackets, and the line expected back. An empty "written" column also means that the header
// must report itself as empty.
void IdentHeadersTest::readAndWrite_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QVector<QByteArray>>("identifiers");
    QTest::addColumn<QByteArray>("written");

    const QVector<QByteArray> ab { "a@b", "c@d" };
    QTest::newRow("spaces") << QByteArray("References") << QByteArray("<a@b> <c@d>") << ab
                            << QByteArray("References: <a@b> <c@d>");
    QTest::newRow("commas") << QByteArray("References") << QByteArray("<a@b>,<c@d>") << ab
                            << QByteArray("References: <a@b> <c@d>");
    // Empty list elements and the comment vanish on reading, so the five comma-separated slots
    // here come down to two identifiers, written back with one space between them.
    QTest::newRow("comment-and-empty-elements")
        << QByteArray("References") << QByteArray(", <a@b> (x) ,, <c@d> ,") << ab
        << QByteArray("References: <a@b> <c@d>");
    QTest::newRow("folded") << QByteArray("In-Reply-To") << QByteArray("<a@b>\n <c@d>") << ab
                            << QByteArray("In-Reply-To: <a@b> <c@d>");
    // The quotes belong to the identifier and are kept in the result. They are what allows the
    // space in the part before the @.
    QTest::newRow("quoted-local") << QByteArray("References") << QByteArray("<\"a b\"@x>")
                                  << QVector<QByteArray> { "\"a b\"@x" }
                                  << QByteArray("References: <\"a b\"@x>");
    QTest::newRow("no-brackets-empty")
        << QByteArray("Message-ID") << QByteArray("a@b") << QVector<QByteArray>() << QByteArray();
    // Those read before a failure stay.
    QTest::newRow("failure-keeps-earlier")
        << QByteArray("References") << QByteArray("<a@b> c@d <e@f>")
        << QVector<QByteArray> { "a@b" } << QByteArray("References: <a@b>");
    // Content-ID also takes an identifier without an @, as long as it stands in angle brackets.
    // The rows below hold this relaxed form to the same list handling, and show that a missing
    // opening or closing bracket still leaves the header empty.
    QTest::newRow("content-id-relaxed")
        << QByteArray("Content-ID") << QByteArray("<part1.abc>")
        << QVector<QByteArray> { "part1.abc" } << QByteArray("Content-ID: <part1.abc>");
    QTest::newRow("content-id-relaxed-list")
        << QByteArray("Content-ID") << QByteArray(" <x1> , <y.2> (c)")
        << QVector<QByteArray> { "x1", "y.2" } << QByteArray("Content-ID: <x1> <y.2>");
    QTest::newRow("content-id-full")
        << QByteArray("Content-ID") << QByteArray("<p@example>")
        << QVector<QByteArray> { "p@example" } << QByteArray("Content-ID: <p@example>");
    QTest::newRow("content-id-no-brackets") << QByteArray("Content-ID") << QByteArray("part1.abc")
                                            << QVector<QByteArray>() << QByteArray();
    QTest::newRow("content-id-open") << QByteArray("Content-ID") << QByteArray("<part1")
                                     << QVector<QByteArray>() << QByteArray();
}

// Reads a value, checks the parsed list and the written line, then feeds the written value to a
// second object. The second pass shows that the normalised form is stable: reading it again gives
// the same line.
void IdentHeadersTest::readAndWrite()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, value);
    QFETCH(QVector<QByteArray>, identifiers);
    QFETCH(QByteArray, written);
    const auto header = makeHeader(name);
    QCOMPARE(QByteArray(header->type()), name);
    header->from7BitString(value);
    QCOMPARE(header->identifiers(), identifiers);
    // With true the result starts with the header name and a colon, with false it is the value
    // alone. That is why the second reading below uses false: from7BitString() expects no name in
    // front.
    QCOMPARE(header->as7BitString(true), written);
    QCOMPARE(header->isEmpty(), written.isEmpty());

    // The way back.
    const auto again = makeHeader(name);
    again->from7BitString(header->as7BitString(false));
    QCOMPARE(again->as7BitString(true), written);
}

// A Message-ID that carries two identifiers is reported but not cut down: identifier() gives the
// first one, while writing still puts out both.
void IdentHeadersTest::moreThanOneMessageId()
{
    Headers::MessageID id;
    // The expected message has to be registered before the calls that emit it, and must match to
    // the letter, including the two spaces after "header". Qt Test fails the slot if it does not
    // arrive.
    QTest::ignoreMessage(QtDebugMsg,
        "Tokenizer Warning: more than one msg-id in header  "
        "allowing only a single one!");
    id.from7BitString("<a@b> <c@d>");
    QCOMPARE(id.identifier(), QByteArray("a@b"));
    QCOMPARE(id.as7BitString(true), QByteArray("Message-ID: <a@b> <c@d>"));
}

// The empty and the malformed value both expect a null QByteArray, not merely an empty one. In the
// "cfws" row the comment and the spaces around the @ are dropped, so " (c) < a @ b > " gives a@b.
void IdentHeadersTest::singleIdentifier_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("identifier");

    QTest::newRow("plain") << QByteArray("<a@b>") << QByteArray("a@b");
    QTest::newRow("cfws") << QByteArray(" (c) < a @ b > ") << QByteArray("a@b");
    QTest::newRow("empty") << QByteArray("") << QByteArray();
    QTest::newRow("bad") << QByteArray("<>") << QByteArray();
}

void IdentHeadersTest::singleIdentifier()
{
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, identifier);
    Headers::Supersedes header;
    header.from7BitString(value);
    QCOMPARE(header.identifier(), identifier);
    // QCOMPARE treats a null and an empty QByteArray as equal, so the null state needs a check of
    // its own.
    QCOMPARE(header.identifier().isNull(), identifier.isNull());
    // A new read replaces what the first identifier() call cached.
    header.from7BitString("<new@x>");
    QCOMPARE(header.identifier(), QByteArray("new@x"));
}

// setIdentifier() takes the identifier with both brackets, with either one, or with none; all four
// spellings of a@b must end up as the same stored value.
void IdentHeadersTest::setIdentifier_data()
{
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<QByteArray>("identifier");
    QTest::newRow("bare") << QByteArray("a@b") << QByteArray("a@b");
    QTest::newRow("bracketed") << QByteArray("<a@b>") << QByteArray("a@b");
    QTest::newRow("open-bracket") << QByteArray("<a@b") << QByteArray("a@b");
    QTest::newRow("close-bracket") << QByteArray("a@b>") << QByteArray("a@b");
    // A line break in an identifier must not start a header line of its own.
    QTest::newRow("quoted-line-break")
        << QByteArray("<\"a\nBcc: x\"@b>") << QByteArray("\"a Bcc: x\"@b");
}

void IdentHeadersTest::setIdentifier()
{
    QFETCH(QByteArray, id);
    QFETCH(QByteArray, identifier);
    Headers::MessageID header;
    // Two identifiers are loaded first, so that the check on the written line proves that
    // setIdentifier() replaces the whole list instead of appending to it or changing only the
    // first entry.
    header.from7BitString("<old@x> <older@x>");
    header.setIdentifier(id);
    QCOMPARE(header.as7BitString(true), "Message-ID: <" + identifier + '>');
    QCOMPARE(header.identifier(), identifier);
}

// A rejected identifier costs one warning and leaves the list as it was, so a later valid append
// still works. Each ignoreMessage() covers a single warning, hence one call ahead of every failing
// step.
void IdentHeadersTest::appendInvalid()
{
    Headers::References refs;
    refs.appendIdentifier("a@b");
    QTest::ignoreMessage(QtWarningMsg, "Unable to parse address spec!");
    refs.appendIdentifier("not an id");
    refs.appendIdentifier("c@d");
    QCOMPARE(refs.identifiers(), (QVector<QByteArray> { "a@b", "c@d" }));

    Headers::MessageID id;
    QTest::ignoreMessage(QtWarningMsg, "Unable to parse address spec!");
    // The space in the host name makes the generated identifier fail the same address parse as
    // above. The header then stays empty and writes a null value, even though the name was asked
    // for.
    id.generate("bad host");
    QVERIFY(id.isEmpty());
    QVERIFY(id.as7BitString(true).isNull());
}

// Copies the identifiers between two different header types. The copy writes them under its own
// name, and clearing it leaves the two identifiers of the source in place, so the two objects do
// not share a list.
void IdentHeadersTest::fromIdent()
{
    Headers::References source;
    source.from7BitString("<a@b> <c@d>");
    Headers::InReplyTo copy;
    copy.fromIdent(&source);
    QCOMPARE(copy.as7BitString(true), QByteArray("In-Reply-To: <a@b> <c@d>"));
    QCOMPARE(copy.rfc2047Charset(), QByteArray("ISO-8859-1"));
    copy.fromIdent(nullptr); // no other header: nothing changes
    QCOMPARE(copy.as7BitString(true), QByteArray("In-Reply-To: <a@b> <c@d>"));
    copy.clear();
    QVERIFY(copy.isEmpty());
    QCOMPARE(source.identifiers().size(), 2);
}

void IdentHeadersTest::generate()
{
    Headers::MessageID first;
    Headers::MessageID second;
    first.generate("host.example");
    second.generate("host.example");
    // The expected form is digits, a dot, exactly ten letters or digits, then the host. The
    // anchors make sure that nothing stands outside the single pair of brackets.
    const QRegularExpression form(QStringLiteral("^<[0-9]+\\.[A-Za-z0-9]{10}@host\\.example>$"));
    const QString a = QString::fromLatin1(first.as7BitString(false));
    const QString b = QString::fromLatin1(second.as7BitString(false));
    QVERIFY2(form.match(a).hasMatch(), qPrintable(a));
    QVERIFY2(form.match(b).hasMatch(), qPrintable(b));
    // Both identifiers are made for the same host in quick succession, so the part before the @
    // has to differ on its own.
    QVERIFY(a != b);
}

// Feeds very long values to the parser, well-formed ones as well as ones with brackets, quotes or
// encoded words left open, and checks by the identifier counts that nothing is lost or invented.
void IdentHeadersTest::manyIdentifiers()
{
    const int n = 100000;
    QByteArray value;
    for (int i = 0; i < n; ++i) {
        value += '<';
        value += QByteArray::number(i);
        value += "@x> ";
    }
    Headers::References refs;
    refs.from7BitString(value);
    QCOMPARE(refs.identifiers().size(), n);
    // The input ends each identifier with a space and the output only puts one between them. For
    // two entries, "<0@x> <1@x> " has 12 bytes and is written as 11.
    QCOMPARE(refs.as7BitString(false).size(), value.size() - 1);

    Headers::ContentID cid;
    // None of the opening brackets is ever closed, so no identifier results, however many of them
    // follow.
    cid.from7BitString(QByteArray("<x").repeated(n));
    QVERIFY(cid.isEmpty());

    // Comments and quoted strings holding encoded words that never close.
    refs.from7BitString(QByteArray("(=?a?b?c) <a@x> ").repeated(n));
    QCOMPARE(refs.identifiers().size(), n);
    refs.from7BitString(QByteArray("<\"=?a?b?c@x> ").repeated(n));
    // The quote in one copy is closed by the quote in the next, so two copies together form one
    // identifier: 100000 copies give 50000.
    QCOMPARE(refs.identifiers().size(), n / 2);
    cid.from7BitString(QByteArray("(=?a?b?c) <a.x> ").repeated(n));
    QCOMPARE(cid.identifiers().size(), n);
}

// The identifier vectors of another parser, where its reading and ours agree.
void IdentHeadersTest::corpusVectors()
{
    const QString dir = TestUtil::corpusDir();
    if (dir.isEmpty())
        QSKIP("no corpus");
    // Content that is not a JSON array gives an empty array here, which leads to the skip below
    // instead of a failure.
    const QJsonArray vectors = QJsonDocument::fromJson(
        TestUtil::readFile(dir + QStringLiteral("/stalwart-mail-parser/id.json")))
                                   .array();
    if (vectors.isEmpty())
        QSKIP("no identifier vectors in the corpus");
    // Where the readings part: an empty line does not end the list here (3), a domain takes
    // no CFWS around its dots (6), and an identifier needs its angle brackets (8-10).
    const QVector<int> agree { 0, 1, 2, 4, 5, 7 };
    // The numbers are positions in the corpus file, so they have to be checked again whenever its
    // entries change order.
    for (const int i : agree) {
        const QJsonObject vector = vectors.at(i).toObject();
        QVector<QByteArray> expected;
        for (const QJsonValue id : vector.value(QLatin1String("expected")).toArray())
            expected << id.toString().toLatin1();
        Headers::References refs;
        refs.from7BitString(vector.value(QLatin1String("header")).toString().toLatin1());
        QCOMPARE(refs.identifiers(), expected);
    }
}

void IdentHeadersTest::factoryAndGetter()
{
    for (const char *name :
        { "Message-ID", "Content-ID", "Supersedes", "In-Reply-To", "References" }) {
        // The name is passed in upper case, so the factory has to match without regard to case,
        // while type() must still return the usual spelling. A null result would fail the cast
        // check before type() is reached.
        std::unique_ptr<Headers::Base> header(Headers::createHeader(QByteArray(name).toUpper()));
        QVERIFY2(dynamic_cast<Headers::Generics::Ident *>(header.get()), name);
        QCOMPARE(QByteArray(header->type()), QByteArray(name));
    }

    Content node;
    // Without the create argument the getter only looks and returns null for a header that is
    // absent. With it, the header is added once, and a later plain call returns that same object.
    QVERIFY(!node.contentID());
    node.setHead("Content-ID: <part1.abc>\nMessage-ID: <a@b>\n");
    node.parse();
    QVERIFY(node.contentID());
    QCOMPARE(node.contentID()->identifier(), QByteArray("part1.abc"));

    Content fresh;
    Headers::ContentID *made = fresh.contentID(/*create=*/true);
    QVERIFY(made && made->isEmpty());
    QCOMPARE(fresh.contentID(), made);
    QCOMPARE(fresh.headers().size(), 1);
}

// Supplies main() with an application object that needs no display. The moc output is included
// below it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(IdentHeadersTest)
#include "tst_identheaders.moc"
