// SPDX-License-Identifier: LGPL-2.1-or-later
// Caller bytes never become header lines: every setter that takes bytes or text is handed a
// value with a line break and a "Bcc:" field behind it, and the assembled head must hold no
// line the caller did not ask for.
#include <envolo/content.h>
#include <envolo/headers.h>
#include <envolo/types.h>

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTest>

#include <functional>

using namespace Envolo;
using namespace Envolo::Headers;

namespace {

// Sets one header of @p node from the hostile @p value.
using Setter = std::function<void(Content &node, const QByteArray &value)>;

// Latin-1 maps each byte to the character with the same number, so a CR, an LF or any other byte
// of a value reaches the text setters unchanged. fieldNames() relies on the same mapping to split
// an assembled message without losing a byte to decoding.
QString latin1(const QByteArray &value)
{
    return QString::fromLatin1(value);
}

// The header type cannot be deduced from the argument, so callers name it, as in
// added<Subject>(n). The header is attached to the node before its setter runs, so the returned
// pointer serves only to fill it in; nothing here deletes it.
template<class H> H *added(Content &node)
{
    auto *h = new H;
    node.appendHeader(h);
    return h;
}

// Either argument may carry the hostile bytes, with the other one plain. Rows that test the
// address pass a null QString as the name, so that only one part of the mailbox can bring in a
// line break.
Types::Mailbox mailbox(const QByteArray &address, const QString &name)
{
    Types::Mailbox box;
    box.setAddress(address);
    box.setName(name);
    return box;
}

// Every setter of the header classes that takes bytes or text, named for its class.
QVector<QPair<const char *, Setter>> setters()
{
    // Text outside ASCII has to be encoded in a header, and the encoded form names its charset.
    // With plain ASCII text a hostile charset might not be written at all, and the charset rows
    // would pass without testing anything.
    const QString umlaut = QStringLiteral("\u00e4");
    return {
        { "base-rfc2047-charset",
            [umlaut](Content &n, const QByteArray &v) {
                Subject *h = added<Subject>(n);
                h->fromUnicodeString(umlaut, "utf-8");
                // The call before takes a charset of its own, so the hostile one is set after it
                // and is the last one the header is given before it is assembled.
                h->setRFC2047Charset(v);
            } },
        { "unstructured-from-unicode",
            [](Content &n, const QByteArray &v) {
                added<Subject>(n)->fromUnicodeString(latin1(v), "utf-8");
            } },
        { "unstructured-from-unicode-charset",
            [umlaut](Content &n, const QByteArray &v) {
                added<Subject>(n)->fromUnicodeString(umlaut, v);
            } },
        { "unstructured-from-7bit",
            [](Content &n, const QByteArray &v) { added<Subject>(n)->from7BitString(v); } },
        { "generic-name",
            [](Content &n, const QByteArray &v) {
                // The name goes in through the constructor, which added() cannot do since it
                // creates headers without arguments. The size is passed along with the pointer, so
                // the name's length does not depend on a terminating NUL.
                auto *h = new Generic(v.constData(), v.size());
                h->fromUnicodeString(QStringLiteral("v"), "utf-8");
                n.appendHeader(h);
            } },
        { "generic-set-type",
            [](Content &n, const QByteArray &v) {
                auto *h = new Generic("x@example.com");
                h->setType(v.constData(), v.size());
                h->fromUnicodeString(QStringLiteral("v"), "utf-8");
                n.appendHeader(h);
            } },
        { "generic-text",
            [](Content &n, const QByteArray &v) {
                auto *h = new Generic("X-Name");
                h->fromUnicodeString(latin1(v), "utf-8");
                n.appendHeader(h);
            } },
        { "token-set-token",
            [](Content &n, const QByteArray &v) {
                added<ContentTransferEncoding>(n)->setToken(v);
            } },
        { "token-from-7bit",
            [](Content &n, const QByteArray &v) {
                added<ContentTransferEncoding>(n)->from7BitString(v);
            } },
        { "phrase-list-from-unicode",
            [](Content &n, const QByteArray &v) {
                added<Keywords>(n)->fromUnicodeString(latin1(v), "utf-8");
            } },
        { "dot-atom-from-7bit",
            [](Content &n, const QByteArray &v) { added<MIMEVersion>(n)->from7BitString(v); } },
        { "content-type-set-mime-type",
            [](Content &n, const QByteArray &v) { added<ContentType>(n)->setMimeType(v); } },
        { "content-type-from-7bit",
            [](Content &n, const QByteArray &v) { added<ContentType>(n)->from7BitString(v); } },
        { "content-type-set-charset",
            [](Content &n, const QByteArray &v) {
                ContentType *h = added<ContentType>(n);
                // Parameters are tested on a media type they belong to: a charset on text/plain
                // here, a boundary on multipart/mixed and an id on message/partial in the rows
                // below.
                h->setMimeType("text/plain");
                h->setCharset(v);
            } },
        { "content-type-set-boundary",
            [](Content &n, const QByteArray &v) {
                ContentType *h = added<ContentType>(n);
                h->setMimeType("multipart/mixed");
                h->setBoundary(v);
            } },
        { "content-type-set-name",
            [](Content &n, const QByteArray &v) {
                ContentType *h = added<ContentType>(n);
                h->setMimeType("text/plain");
                h->setName(latin1(v), "utf-8");
            } },
        { "content-type-set-name-charset",
            [umlaut](Content &n, const QByteArray &v) {
                ContentType *h = added<ContentType>(n);
                h->setMimeType("text/plain");
                h->setName(umlaut, v);
            } },
        { "content-type-set-id",
            [](Content &n, const QByteArray &v) {
                ContentType *h = added<ContentType>(n);
                h->setMimeType("message/partial");
                h->setId(v);
            } },
        { "parametrized-rfc2047-charset",
            [umlaut](Content &n, const QByteArray &v) {
                ContentType *h = added<ContentType>(n);
                h->setMimeType("text/plain");
                h->setRFC2047Charset(v);
                // The value lies outside ASCII, so writing it calls for the charset set just
                // before. An ASCII value would not need one.
                h->setParameter(QStringLiteral("p"), umlaut);
            } },
        { "parametrized-from-unicode-charset",
            [umlaut](Content &n, const QByteArray &v) {
                ContentDisposition *h = added<ContentDisposition>(n);
                h->fromUnicodeString(QStringLiteral("attachment"), v);
                // The disposition itself is plain ASCII; it is this file name that makes the
                // hostile charset from the line above matter.
                h->setFilename(umlaut);
            } },
        { "parametrized-parameter-name",
            [](Content &n, const QByteArray &v) {
                ContentType *h = added<ContentType>(n);
                h->setMimeType("text/plain");
                h->setParameter(latin1(v), QStringLiteral("v"));
            } },
        { "parametrized-parameter-value",
            [](Content &n, const QByteArray &v) {
                ContentType *h = added<ContentType>(n);
                h->setMimeType("text/plain");
                h->setParameter(QStringLiteral("p"), latin1(v));
            } },
        { "content-disposition-set-filename",
            [](Content &n, const QByteArray &v) {
                ContentDisposition *h = added<ContentDisposition>(n);
                h->setDisposition(DispositionAttachment);
                h->setFilename(latin1(v));
            } },
        { "content-disposition-from-7bit",
            [](Content &n, const QByteArray &v) {
                // The valid disposition in front moves the hostile value into the parameter part,
                // so it is the parameter reader that meets the line break.
                added<ContentDisposition>(n)->from7BitString("attachment; " + v);
            } },
        { "mailbox-list-address",
            [](Content &n, const QByteArray &v) {
                added<From>(n)->addAddress(v, QStringLiteral("N"));
            } },
        { "mailbox-list-display-name",
            [](Content &n, const QByteArray &v) {
                added<From>(n)->addAddress("a@example.org", latin1(v));
            } },
        { "mailbox-list-mailbox",
            [](Content &n, const QByteArray &v) {
                added<Sender>(n)->addAddress(mailbox("a@example.org", latin1(v)));
            } },
        { "mailbox-list-from-unicode",
            [](Content &n, const QByteArray &v) {
                added<From>(n)->fromUnicodeString(latin1(v), "utf-8");
            } },
        { "address-list-address",
            [](Content &n, const QByteArray &v) { added<To>(n)->addAddress(v); } },
        { "address-list-display-name",
            [](Content &n, const QByteArray &v) {
                added<Cc>(n)->addAddress("a@example.org", latin1(v));
            } },
        { "address-list-mailbox-address",
            [](Content &n, const QByteArray &v) {
                added<ReplyTo>(n)->addAddress(mailbox(v, QString()));
            } },
        { "address-list-mailbox-name-7bit",
            [](Content &n, const QByteArray &v) {
                Types::Mailbox box = mailbox("a@example.org", QString());
                box.setNameFrom7Bit(v, "utf-8");
                added<To>(n)->addAddress(box);
            } },
        { "address-list-bare-local-part",
            [](Content &n, const QByteArray &v) {
                Types::Mailbox box;
                // Local part and domain are handed over as two finished parts instead of one
                // address string, so the break sits inside a single part when the mailbox receives
                // it. The next row does the same with the domain.
                box.setAddress(Types::AddrSpec { latin1(v), QStringLiteral("example.org") });
                added<To>(n)->addAddress(box);
            } },
        { "address-list-bare-domain",
            [](Content &n, const QByteArray &v) {
                Types::Mailbox box;
                box.setAddress(Types::AddrSpec { QStringLiteral("a"), latin1(v) });
                added<Bcc>(n)->addAddress(box);
            } },
        { "address-list-mailbox-from-unicode",
            [](Content &n, const QByteArray &v) {
                Types::Mailbox box;
                box.fromUnicodeString(latin1(v));
                added<Cc>(n)->addAddress(box);
            } },
        { "address-list-from-unicode",
            [](Content &n, const QByteArray &v) {
                added<To>(n)->fromUnicodeString(latin1(v), "utf-8");
            } },
        { "return-path-from-7bit",
            [](Content &n, const QByteArray &v) { added<ReturnPath>(n)->from7BitString(v); } },
        { "mail-copies-to-from-7bit",
            [](Content &n, const QByteArray &v) { added<MailCopiesTo>(n)->from7BitString(v); } },
        { "ident-append-identifier",
            [](Content &n, const QByteArray &v) { added<References>(n)->appendIdentifier(v); } },
        { "ident-from-7bit",
            [](Content &n, const QByteArray &v) { added<InReplyTo>(n)->from7BitString(v); } },
        { "single-ident-set-identifier",
            [](Content &n, const QByteArray &v) { added<Supersedes>(n)->setIdentifier(v); } },
        { "content-id-set-identifier",
            [](Content &n, const QByteArray &v) { added<ContentID>(n)->setIdentifier(v); } },
        { "message-id-generate",
            [](Content &n, const QByteArray &v) { added<MessageID>(n)->generate(v); } },
        { "date-from-7bit",
            [](Content &n, const QByteArray &v) { added<Date>(n)->from7BitString(v); } },
        { "control-set-cancel",
            [](Content &n, const QByteArray &v) { added<Control>(n)->setCancel(v); } },
        { "control-from-7bit",
            [](Content &n, const QByteArray &v) { added<Control>(n)->from7BitString(v); } },
        { "newsgroups-set-groups",
            [](Content &n, const QByteArray &v) {
                // The hostile group stands between two good ones, so the break falls in the middle
                // of the joined list and not only at its end.
                added<Newsgroups>(n)->setGroups({ "a.b", v, "c.d" });
            } },
        { "newsgroups-from-unicode",
            [](Content &n, const QByteArray &v) {
                added<Newsgroups>(n)->fromUnicodeString(latin1(v), "utf-8");
            } },
        { "follow-up-to-set-groups",
            [](Content &n, const QByteArray &v) { added<FollowUpTo>(n)->setGroups({ v }); } },
        { "lines-from-7bit",
            [](Content &n, const QByteArray &v) { added<Lines>(n)->from7BitString(v); } },
    };
}

// The field names of the head of @p message (up to its first empty line); a line that starts
// with a blank continues the field before it. CR alone ends a line too: some readers take it
// for one.
QStringList fieldNames(const QByteArray &message)
{
    QStringList names;
    // "\r\n" has to come first in the pattern. Were "\r" tried before it, a CRLF would count as
    // two breaks with an empty line between them, and the loop below would stop after the first
    // field.
    const QStringList lines
        = latin1(message).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (const QString &line : lines) {
        // The split covers the body as well; the empty line keeps text such as "Bcc:" in a body
        // from being counted as a field. A message without any head gives an empty list.
        if (line.isEmpty())
            break;
        if (line.startsWith(QLatin1Char(' ')) || line.startsWith(QLatin1Char('\t')))
            continue;
        // A line without a colon yields its whole text as a name, so a stray line is noticed too.
        // Lower case makes "BCC" and "bcc" the same field. For example, "Subject: x\rBcc: v" gives
        // "subject" and "bcc".
        names << line.section(QLatin1Char(':'), 0, 0).trimmed().toLower();
    }
    return names;
}

} // namespace

// Qt Test calls initTestCase() first and then each test slot once per row of its _data slot. The
// first pair looks at whole assembled heads through setters(); the other pairs ask single headers
// what they kept, so a failure there points at one class.
class tst_HeaderLines : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void setterValue_data();
    void setterValue();
    void valueCut_data();
    void valueCut();
    void genericName_data();
    void genericName();
    void nameReadFromHead_data();
    void nameReadFromHead();
};

void tst_HeaderLines::initTestCase()
{
    // Refused and cut values may be logged; switching these levels off for the envolo category
    // keeps the output to the test results.
    QLoggingCategory::setFilterRules(QStringLiteral("envolo.debug=false\nenvolo.warning=false"));
}

void tst_HeaderLines::setterValue_data()
{
    // The column holds an index into setters() and not the function itself, since an int needs no
    // metatype registration. It stays valid because setters() returns the same list in the same
    // order on each call.
    QTest::addColumn<int>("setter");
    QTest::addColumn<QByteArray>("value");

    const QVector<QPair<const char *, QByteArray>> breaks
        = { { "cr", "\r" }, { "lf", "\n" }, { "crlf", "\r\n" } };
    const auto all = setters();
    for (int i = 0; i < all.size(); ++i) {
        for (const auto &lineBreak : breaks) {
            // The tag joins setter and break, such as "generic-name-crlf", so a failing row names
            // both.
            const QByteArray row = QByteArray(all.at(i).first) + '-' + lineBreak.first;
            // The explicit QByteArray matches the type of the column even when the + operators
            // yield a string builder expression instead of a byte array.
            QTest::newRow(row.constData())
                << i << QByteArray("x@example.com" + lineBreak.second + "Bcc: victim@example.org");
        }
    }
}

// The fields a head may have, and how often, are those the same setter writes from a value
// without a break.
void tst_HeaderLines::setterValue()
{
    QFETCH(int, setter);
    QFETCH(QByteArray, value);
    const Setter set = setters().at(setter).second;

    // The clean run is the baseline. Fields that a node or a setter adds by itself appear in it as
    // well, so no list of allowed names has to be kept by hand.
    Content clean;
    set(clean, "x@example.com");
    clean.assemble();
    const QStringList expected = fieldNames(clean.encodedContent());

    Content hostile;
    set(hostile, value);
    hostile.assemble();
    // Both line ending forms are checked, because the conversion to CRLF is one more step that
    // could turn a leftover CR or LF into a line of its own.
    for (const bool crlf : { false, true }) {
        const QByteArray message = hostile.encodedContent(crlf);
        const QStringList names = fieldNames(message);
        // The comparison is "at most", not "equal", since a setter may refuse the value and leave
        // the field out. With "from" expected, a head holding "from" and "bcc" fails because "bcc"
        // occurs once against zero, while an empty head passes.
        for (const QString &name : names)
            QVERIFY2(names.count(name) <= expected.count(name), message.constData());
    }
}

void tst_HeaderLines::valueCut_data()
{
    // The text picks the branch in valueCut(). A name that no branch there compares with ends up
    // in the last one, which tests the charset.
    QTest::addColumn<QByteArray>("setter");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("stored");

    QTest::newRow("mime-type-crlf")
        << QByteArray("mimeType") << QByteArray("text/plain\r\nBcc: v") << QByteArray("text/plain");
    QTest::newRow("mime-type-cr") << QByteArray("mimeType") << QByteArray("text/html\rX")
                                  << QByteArray("text/html");
    // This is the one row whose type is a container, so the category check in valueCut() is also
    // run where both of its sides should be true.
    QTest::newRow("mime-type-multipart")
        << QByteArray("mimeType") << QByteArray("multipart/mixed\nBcc: v")
        << QByteArray("multipart/mixed");
    QTest::newRow("token-lf") << QByteArray("token") << QByteArray("base64\nBcc: v")
                              << QByteArray("base64");
    // With the break at the very start nothing is left in front of it, so the stored token is
    // empty.
    QTest::newRow("token-leading-break")
        << QByteArray("token") << QByteArray("\r\nBcc: v") << QByteArray();
    QTest::newRow("cancel-crlf") << QByteArray("cancel") << QByteArray("<a@b>\r\nBcc: v")
                                 << QByteArray("<a@b>");
    QTest::newRow("group-cr") << QByteArray("group") << QByteArray("alt.test\rBcc: v")
                              << QByteArray("alt.test");
    // The charset comes back in upper case, so the expected value differs from the input in more
    // than the cut.
    QTest::newRow("charset-lf") << QByteArray("charset") << QByteArray("utf-8\nBcc: v")
                                << QByteArray("UTF-8");
}

// A value with a line break is kept up to its first CR or LF.
void tst_HeaderLines::valueCut()
{
    QFETCH(QByteArray, setter);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, stored);

    QByteArray actual;
    if (setter == "mimeType") {
        ContentType h;
        h.setMimeType(value);
        actual = h.mimeType();
        // The category has to follow the cut type and not the raw value: for
        // "multipart/mixed\nBcc: v" both sides are true, for the two text rows both are false.
        QCOMPARE(h.isMultipart(), h.category() == CategoryContainer);
    } else if (setter == "token") {
        ContentTransferEncoding h;
        h.setToken(value);
        actual = h.token();
        QCOMPARE(h.isEmpty(), stored.isEmpty());
    } else if (setter == "cancel") {
        Control h;
        h.setCancel(value);
        QVERIFY(h.isCancel());
        actual = h.parameter();
    } else if (setter == "group") {
        Newsgroups h;
        h.setGroups({ "a.b", value });
        // The damaged group is shortened, not dropped, so the list keeps its size and the group
        // its position.
        QCOMPARE(h.groups().size(), 2);
        actual = h.groups().at(1);
    } else {
        Subject h;
        h.setRFC2047Charset(value);
        actual = h.rfc2047Charset();
    }
    QCOMPARE(actual, stored);
}

void tst_HeaderLines::genericName_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("kept");

    QTest::newRow("plain") << QByteArray("X-Plain") << true;
    QTest::newRow("colon") << QByteArray("Bcc: victim@example.org") << false;
    QTest::newRow("colon-alone") << QByteArray("X:") << false;
    QTest::newRow("blank") << QByteArray("X Name") << false;
    QTest::newRow("tab") << QByteArray("X\tName") << false;
    QTest::newRow("lf") << QByteArray("X\nBcc") << false;
    QTest::newRow("cr") << QByteArray("X\rBcc") << false;
    // The escape ends at "N", which is no hexadecimal digit. A name continuing with a letter from
    // A to F would be swallowed by the escape and would need a split literal.
    QTest::newRow("control") << QByteArray("X\x01Name") << false;
    QTest::newRow("delete") << QByteArray("X\x7FName") << false;
}

// A refused name leaves the header without one: it is empty and not written.
void tst_HeaderLines::genericName()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, kept);

    Generic made(name.constData(), name.size());
    // A constructor has no earlier name to fall back on, so refusal shows as a null type. In
    // setType() refusal shows as the old name staying in place.
    QCOMPARE(made.type() != nullptr, kept);
    Generic renamed("X-Old");
    renamed.setType(name.constData(), name.size());
    QCOMPARE(QByteArray(renamed.type()), kept ? name : QByteArray("X-Old"));

    Content node;
    // The node gets a header of its own on the heap; the two above live on the stack and are not
    // handed over.
    auto *h = new Generic(name.constData(), name.size());
    h->fromUnicodeString(QStringLiteral("v"), "utf-8");
    node.appendHeader(h);
    node.assemble();
    // An accepted name gives the line "X-Plain: v\n". For a refused one the whole head is empty,
    // although the header was appended and has a text.
    QCOMPARE(node.head(), kept ? name + ": v\n" : QByteArray());
}

void tst_HeaderLines::nameReadFromHead_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("name");

    // The blank before the colon belongs to the name here, while genericName() shows a name with a
    // blank refused when a caller sets it.
    QTest::newRow("blank-before-colon") << QByteArray("X-Old : v") << QByteArray("X-Old ");
    QTest::newRow("control-byte") << QByteArray("X\x01Y: w") << QByteArray("X\x01Y");
}

// What a head held is no caller's choice: a name read from it is kept, and written back, as
// it stood there.
void tst_HeaderLines::nameReadFromHead()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, name);

    Content node;
    // The first line feed ends the field and the second makes the empty line that ends the head.
    // parse() has to run before headers() can be asked.
    node.setContent(line + "\n\nbody\n");
    node.parse();
    // This check guards constFirst(), which must not be called on an empty list.
    QVERIFY(!node.headers().isEmpty());
    QCOMPARE(QByteArray(node.headers().constFirst()->type()), name);
    node.assemble();
    QVERIFY(node.head().startsWith(line + '\n'));
}

// The guiless main creates a QCoreApplication, so no display is needed. The moc file is included
// behind it because the class with Q_OBJECT is declared in this source file and must be known by
// then.
QTEST_GUILESS_MAIN(tst_HeaderLines)
#include "tst_headerlines.moc"
