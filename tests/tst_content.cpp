// SPDX-License-Identifier: LGPL-2.1-or-later
#include <envolo/content.h>
#include <envolo/headers.h>
#include <envolo/message.h>
#include <tessara/codecs.h>

#include <QTest>
#include <QTextCodec>

using Envolo::Content;
namespace Headers = Envolo::Headers;

// Pins down how a message node stores, parses, edits and writes a mail entity. Data flows from
// setContent(), which keeps the raw bytes, through parse(), which makes headers and child parts of
// them, to encodedContent(), which writes the stored head and the body. Edited headers reach the
// stored head when assemble() runs, so the order of these calls matters throughout. Body tests
// also follow a flag on the transfer encoding that says whether the body is held decoded, since
// decoding and writing both depend on it. Most tests start from parsed() and many write, parse
// again and compare.
class tst_Content : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // storage, parse and assemble
    void writtenBack_data();
    void writtenBack();
    void rawBytesMayBeReusedAfterSetContent_data();
    void rawBytesMayBeReusedAfterSetContent();
    void crlfOutput();
    void headEndsAtNonField_data();
    void headEndsAtNonField();
    void headlessBodyWithLeadingEmptyLine_data();
    void headlessBodyWithLeadingEmptyLine();
    void assembledHeadReadsBack_data();
    void assembledHeadReadsBack();
    void unreadFieldWrittenAsRead_data();
    void unreadFieldWrittenAsRead();
    void unreadFieldEdited();
    void unreadValueWrittenBack_data();
    void unreadValueWrittenBack();
    void badTypeKeepsParameters_data();
    void badTypeKeepsParameters();
    void setHead_data();
    void setHead();
    void headIsRebuiltOnlyByAssemble();
    void fieldsAsFirstReached_data();
    void fieldsAsFirstReached();
    void headerList();
    void setHeaderMovesToEnd();
    void setHeaderWithOwnObject();
    void appendSameObjectTwice();
    void typedGetters();
    void typedGetterPassesOverForeignObject();
    void typedGetterFollowsListChanges_data();
    void typedGetterFollowsListChanges();
    void countingRootAndChild();
    void frozenNode();
    void clearKeepsPreambleAndEpilogue();
    void defaultCharset();
    void deepTreeIsReleased_data();
    void deepTreeIsReleased();
    // body decoding and encoding
    void decodedContent_data();
    void decodedContent();
    void decodedText_data();
    void decodedText();
    void decodedTextOfNonText();
    void decodedTextUnknownCharset();
    void base64TextIsEncodedAgain();
    void fromUnicodeString();
    void fromUnicodeStringKeepsEveryCharacter_data();
    void fromUnicodeStringKeepsEveryCharacter();
    void assembleGivesMultipartBoundary();
    void changeEncodingOfNonText();
    void changeEncodingOfText();
    void changeEncoding_data();
    void changeEncoding();
    void base64BodyFirstRead_data();
    void base64BodyFirstRead();
    void frozenBodyIsNotEncoded();
    void uuencodeLabelReadsBack_data();
    void uuencodeLabelReadsBack();
    void size();
};

namespace {

// A node holding @p raw, parsed.
std::unique_ptr<Content> parsed(const QByteArray &raw)
{
    // setContent() alone leaves the headers and children unbuilt; tests that need the unparsed
    // state make their own node instead of calling this.
    auto node = std::make_unique<Content>();
    node->setContent(raw);
    node->parse();
    return node;
}

QByteArrayList headerNames(const Content &node)
{
    // The names come in list order, which lets callers check the position of a header as well as
    // its presence.
    QByteArrayList names;
    for (const Headers::Base *h : node.headers())
        names << QByteArray(h->type());
    return names;
}

} // namespace

void tst_Content::writtenBack_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArrayList>("names"); // of the parsed node's headers once written
    // Writing a body looks up its transfer encoding and leaves that header in the list, behind the
    // Content-Type that parsing supplies. It is in the list but not in the bytes written.
    const QByteArrayList withEncoding { "A", "Content-Type", "Content-Transfer-Encoding" };
    const QByteArrayList parsedOnly { "A", "Content-Type" };
    QTest::newRow("head-and-body")
        << QByteArray("A: b\n\nbody\n") << QByteArray("A: b\n\nbody\n") << withEncoding;
    // The first empty line ends the head; further ones are part of the body and must not be
    // swallowed.
    QTest::newRow("extra-empty-line")
        << QByteArray("A: b\n\n\nbody") << QByteArray("A: b\n\n\nbody") << withEncoding;
    QTest::newRow("two-extra-empty-lines")
        << QByteArray("A: b\n\n\n\nbody") << QByteArray("A: b\n\n\n\nbody") << withEncoding;
    // A leading line end is an empty head, so the body is just "x".
    QTest::newRow("empty-head") << QByteArray("\nx") << QByteArray("\nx")
                                << QByteArrayList { "Content-Type", "Content-Transfer-Encoding" };
    // Even an empty node writes the line that separates head from body, hence one LF out of
    // nothing.
    QTest::newRow("nothing") << QByteArray() << QByteArray("\n")
                             << QByteArrayList { "Content-Type" };
    QTest::newRow("head-without-empty-line")
        << QByteArray("A: b\n") << QByteArray("A: b\n\n") << parsedOnly;
    // An empty body has no transfer encoding to look up.
    QTest::newRow("empty-body") << QByteArray("A: b\n\n") << QByteArray("A: b\n\n") << parsedOnly;
}

void tst_Content::writtenBack()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    Content raw;
    raw.setContent(input);
    // The unparsed node must write the same bytes as the parsed one below, so parsing alone does
    // not alter a message.
    QCOMPARE(raw.encodedContent(), output);
    const auto node = parsed(input);
    QCOMPARE(node->encodedContent(false), output);
    // Checked after writing, because it is encodedContent() that adds the transfer encoding to the
    // list.
    QTEST(headerNames(*node), "names");
}

void tst_Content::rawBytesMayBeReusedAfterSetContent_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");
    QTest::newRow("text-body") << QByteArray("A: b\n\nbody\n") << QByteArray("A: b\n\nbody\n");
    // The binary body comes out as base64, but the head has no Content-Transfer-Encoding line
    // because the head is not rebuilt without assemble().
    QTest::newRow("yenc-piece") // kept as it stands, base64 lines when written
        << QByteArray("Subject: x\n\n=ybegin part=1 line=128 size=4 name=a\n"
                      "=ypart begin=1 end=2\n\x8b\x8c\n=yend size=2\n")
        << QByteArray(
               "Subject: x\n\n"
               "PXliZWdpbiBwYXJ0PTEgbGluZT0xMjggc2l6ZT00IG5hbWU9YQo9eXBhcnQgYmVnaW49MSBlbmQ9\n"
               "MgqLjAo9eWVuZCBzaXplPTIK");
}

void tst_Content::rawBytesMayBeReusedAfterSetContent()
{
    // The caller's buffer is overwritten before the node is parsed and written.
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    QByteArray buffer(input.constData(), input.size()); // its own bytes, filled in place below
    Content node;
    // fromRawData() makes a view that shares the buffer's memory. The node therefore has to copy
    // the bytes in setContent(); otherwise the fill below would show up in its output.
    node.setContent(QByteArray::fromRawData(buffer.constData(), buffer.size()));
    // The buffer is not shared with another QByteArray, so the bytes change in place and the view
    // above sees the change.
    buffer.fill('#');
    node.parse();
    QCOMPARE(node.encodedContent(false), output);
}

void tst_Content::headEndsAtNonField_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("decoded");
    // The base64 line has no colon and so cannot be a field. It starts the body even though no
    // empty line comes before it, and decodes to "hello".
    QTest::newRow("base64-right-after-head")
        << QByteArray("Content-Type: application/octet-stream\n"
                      "Content-Transfer-Encoding: base64\naGVsbG8=\n\n")
        << QByteArray("hello");
    QTest::newRow("text-line-then-empty-line")
        << QByteArray("Subject: x\nHello there\n\nmore\n") << QByteArray("Hello there\n\nmore\n");
    // Once the head has ended it does not start again: "and: more" looks like a field but stays in
    // the body.
    QTest::newRow("first-line-no-field")
        << QByteArray("just text\nand: more\n\n") << QByteArray("just text\nand: more\n\n");
    // The line has colons in its time, but a blank stands before the first of them, so it is not a
    // field name.
    QTest::newRow("from-line-below-top")
        << QByteArray("A: 1\nFrom a@b Sat Jan  3 01:05:34 1996\n\nbody\n")
        << QByteArray("From a@b Sat Jan  3 01:05:34 1996\n\nbody\n");
    // The empty lines follow a line that already belongs to the body, so none of them is taken as
    // the separator.
    QTest::newRow("body-starting-with-empty-line")
        << QByteArray("A: b\nnot a field\n\n\nbody\n") << QByteArray("not a field\n\n\nbody\n");
}

// A head line that is no header field ends the head: it and what follows are the body, and
// the bytes are written back as read.
void tst_Content::headEndsAtNonField()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, decoded);
    auto node = parsed(input);
    QCOMPARE(node->decodedContent(), decoded);
    QCOMPARE(node->encodedContent(false), input);

    Content frozen;
    // Frozen before the content is set, so the node has the original bytes to fall back on and
    // assemble() must leave them alone.
    frozen.setFrozen(true);
    frozen.setContent(input);
    frozen.parse();
    frozen.assemble();
    QCOMPARE(frozen.encodedContent(false), input);

    node->assemble();
    // After assemble() an empty line separates head and body, so the bytes differ from the input.
    // What must stay the same is the decoded body.
    QCOMPARE(parsed(node->encodedContent(false))->decodedContent(), decoded);
}

void tst_Content::headlessBodyWithLeadingEmptyLine_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("leaf"); // decoded body of the first leaf
    // With two line ends in front, both are kept as body, whereas in the row with a single one
    // that line end is used up as the empty head.
    QTest::newRow("one-empty-line") << QByteArray("\n\nbody\n") << QByteArray("\n\nbody\n");
    QTest::newRow("two-empty-lines") << QByteArray("\n\n\nbody\n") << QByteArray("\n\n\nbody\n");
    QTest::newRow("no-empty-line") << QByteArray("\nbody\n") << QByteArray("body\n");
    // The part begins right after the "--b" line. Its last LF belongs to the boundary that
    // follows, so the leaf is "\n\nx" and not "\n\nx\n".
    QTest::newRow("part-of-multipart")
        << QByteArray("Content-Type: multipart/mixed; boundary=b\n\n--b\n\n\nx\n--b--\n")
        << QByteArray("\n\nx");
}

// A node without head whose body begins with an empty line keeps that line once a head is
// written in front of it.
void tst_Content::headlessBodyWithLeadingEmptyLine()
{
    QFETCH(QByteArray, input);
    // Follows the first child downwards until a node has none, so the same check serves single
    // nodes and multiparts.
    const auto firstLeaf = [](Content *node) {
        while (!node->contents().isEmpty())
            node = node->contents().constFirst();
        return node->decodedContent();
    };
    auto node = parsed(input);
    QTEST(firstLeaf(node.get()), "leaf");
    // Before assemble() no head is put in front, so the input comes back byte for byte.
    QCOMPARE(node->encodedContent(false), input);
    Content frozen;
    frozen.setFrozen(true);
    frozen.setContent(input);
    frozen.parse();
    QCOMPARE(frozen.encodedContent(false), input);
    // From here on a real head precedes the body. If the leading empty line were then taken for
    // the separator, the leaf would come back one line shorter.
    node->assemble();
    QTEST(firstLeaf(parsed(node->encodedContent(false)).get()), "leaf");
}

void tst_Content::crlfOutput()
{
    // The node holds LF throughout; the conversion happens on output and covers head, separator
    // and body alike.
    QCOMPARE(parsed("A: b\n\nx\n")->encodedContent(true), QByteArray("A: b\r\n\r\nx\r\n"));
}

void tst_Content::assembledHeadReadsBack_data()
{
    QTest::addColumn<QString>("subject");
    // These 45 characters are 87 bytes in UTF-8, more than one encoded word of at most 75
    // characters can hold, so the value has to be split over several.
    const QString word = QString::fromUtf8("Grüße") + QString(40, QChar(0xF6));
    QTest::newRow("leading-blanks-before-encoded-word") << QStringLiteral("   ") + word;
    // The line is 93 characters long and has its only blanks in the middle. Folding there must not
    // shorten the run of three.
    QTest::newRow("run-of-spaces")
        << QString(60, QLatin1Char('a')) + QStringLiteral("   ") + QString(30, QLatin1Char('b'));
    // The long word offers no place to fold, and folding at the blanks before it would produce a
    // line with nothing but blanks.
    QTest::newRow("blanks-only-then-long-word")
        << QStringLiteral("  ") + QString(90, QLatin1Char('y'));
}

// A Subject set from text, assembled and read again: the same text, no line of blanks only in
// the head, and the Content-Type behind it still found.
void tst_Content::assembledHeadReadsBack()
{
    QFETCH(QString, subject);
    auto node = parsed("Subject: x\nContent-Type: text/html\n\nbody\n");
    node->headerByType("Subject")->fromUnicodeString(subject, "utf-8");
    node->assemble();
    const QByteArray written = node->encodedContent(false);
    // The first line is skipped because it holds the field name. The empty piece that split()
    // gives after the last LF is allowed; a line of blanks is what fails.
    for (const QByteArray &line : node->head().split('\n').mid(1, -1))
        QVERIFY2(line.isEmpty() || !line.trimmed().isEmpty(), written.constData());
    const auto again = parsed(written);
    QCOMPARE(again->headerByType("Subject")->asUnicodeString(), subject);
    // With create set the getter returns an object even if the field was lost, so that case fails
    // the comparison instead of dereferencing null.
    QCOMPARE(again->contentType(/*create=*/true)->mimeType(), QByteArray("text/html"));
}

void tst_Content::unreadFieldWrittenAsRead_data()
{
    QTest::addColumn<QByteArray>("field");
    // Null rather than empty marks the row in which the field disappears, and the test asks with
    // isNull().
    QTest::addColumn<QByteArray>("written"); // null: not written
    QTest::newRow("bare-local-part") << QByteArray("To: foo") << QByteArray("To: foo");
    QTest::newRow("empty-group") << QByteArray("To: undisclosed-recipients:;")
                                 << QByteArray("To: undisclosed-recipients:;");
    // The value is kept even where the syntax does not allow it, because dropping it would lose
    // what the sender wrote.
    QTest::newRow("group-where-no-group-may-stand")
        << QByteArray("From: undisclosed:;") << QByteArray("From: undisclosed:;");
    QTest::newRow("null-return-path")
        << QByteArray("Return-Path: <>") << QByteArray("Return-Path: <>");
    QTest::newRow("date-of-no-form")
        << QByteArray("Date: Whenever") << QByteArray("Date: Whenever");
    QTest::newRow("identifier-without-at") << QByteArray("Message-ID: 102.10200000000105")
                                           << QByteArray("Message-ID: 102.10200000000105");
    // The disposition is neither inline nor attachment, so the field goes out as read, with the
    // parameter still unquoted.
    QTest::newRow("other-disposition") << QByteArray("Content-Disposition: form-data; name=x")
                                       << QByteArray("Content-Disposition: form-data; name=x");
    // A fold is a line end plus blank and comes back as the single blank, so the value is the same
    // but sits on one line.
    QTest::newRow("folded-comes-unfolded")
        << QByteArray("Cc: nsb,\n trina") << QByteArray("Cc: nsb, trina");
    QTest::newRow("blanks-only-dropped") << QByteArray("To:   ") << QByteArray();
}

// A field read from the wire whose value gave nothing is written back as read, and reads the
// same way again.
void tst_Content::unreadFieldWrittenAsRead()
{
    QFETCH(QByteArray, field);
    QFETCH(QByteArray, written);
    // The second field makes a dropped first one visible: the head then begins with X-After.
    auto node = parsed(field + "\nX-After: y\n\nbody\n");
    node->assemble();
    const QByteArray head = node->head();
    QCOMPARE(head.left(head.indexOf('\n')), written.isNull() ? QByteArray("X-After: y") : written);
    // A second trip must give the identical head, which shows that keeping the text as read does
    // not change it a little each time.
    auto again = parsed(node->encodedContent(false));
    again->assemble();
    QCOMPARE(again->head(), head);
}

void tst_Content::unreadValueWrittenBack_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("plain") << QByteArray("Subject: Hello world")
                           << QByteArray("Subject: Hello world");
    QTest::newRow("folded-comes-unfolded") << QByteArray("Organization: line one\n\tline two")
                                           << QByteArray("Organization: line one line two");
    // One blank is written after the colon. The tab is not taken for that blank but counts as part
    // of the value, so both stand in the output.
    QTest::newRow("tabs-kept") << QByteArray("X-Tab:\ta\tb") << QByteArray("X-Tab: \ta\tb");
    // One of the three blanks is the separator and two are the value; writing puts the separator
    // back, which makes three again.
    QTest::newRow("blanks-kept") << QByteArray("X-Blank:   ") << QByteArray("X-Blank:   ");
    // The two characters "=?" alone do not make an encoded word, so nothing is decoded or encoded.
    QTest::newRow("no-encoded-word")
        << QByteArray("Subject: a =? b") << QByteArray("Subject: a =? b");
    // The value is decoded and then encoded by the header's own choice, so the form changes from Q
    // to B while the text stays the same.
    QTest::newRow("encoded-word-encoded-anew") << QByteArray("Subject: =?utf-8?q?caf=C3=A9?=")
                                               << QByteArray("Subject: =?UTF-8?B?Y2Fmw6k=?=");
    // A lone E9 is not valid UTF-8 and is read as Latin-1. The next row holds C3 A9, which is
    // valid, and is read as UTF-8.
    QTest::newRow("latin-1-byte") << QByteArray("Subject: caf\xe9")
                                  << QByteArray("Subject: =?ISO-8859-1?Q?caf=E9?=");
    QTest::newRow("utf-8-bytes") << QByteArray("Subject: caf\xc3\xa9")
                                 << QByteArray("Subject: =?UTF-8?B?Y2Fmw6k=?=");
    // An escape byte is ASCII but a control character, so the value cannot be written plainly and
    // is put into an encoded word, together with the parenthesis as =28.
    QTest::newRow("escape-byte") << QByteArray("X-Esc: a\x1b(Bb")
                                 << QByteArray("X-Esc: =?ISO-8859-1?Q?a=1B=28Bb?=");
    QTest::newRow("identifier") << QByteArray("Message-ID: <a.b@example.org>")
                                << QByteArray("Message-ID: <a.b@example.org>");
    QTest::newRow("identifiers-folded") << QByteArray("References: <a@x.org>\n <b@y.org>")
                                        << QByteArray("References: <a@x.org> <b@y.org>");
    QTest::newRow("identifiers-comma") << QByteArray("References: <a@x.org>,<b@y.org>")
                                       << QByteArray("References: <a@x.org> <b@y.org>");
    // A numeric domain has to be written as a domain literal, so the brackets are added.
    QTest::newRow("numeric-domain-bracketed")
        << QByteArray("Message-ID: <a@10.0.0.1>") << QByteArray("Message-ID: <a@[10.0.0.1]>");
    QTest::newRow("return-path") << QByteArray("Return-Path: <j.doe@example.de>")
                                 << QByteArray("Return-Path: <j.doe@example.de>");
    QTest::newRow("return-path-blanks")
        << QByteArray("Return-Path: < j@x.org >") << QByteArray("Return-Path: <j@x.org>");
    QTest::newRow("mailboxes") << QByteArray("To: a@b.org, Nina King <nina@x.nl>")
                               << QByteArray("To: a@b.org, Nina King <nina@x.nl>");
    QTest::newRow("mailboxes-folded")
        << QByteArray("Cc: x@y.org,\n z@w.org") << QByteArray("Cc: x@y.org, z@w.org");
    QTest::newRow("mailboxes-comma")
        << QByteArray("To: a@b.org,c@d.org") << QByteArray("To: a@b.org, c@d.org");
    QTest::newRow("comment-becomes-name") << QByteArray("From: kevin@x.net (Kevin Scott)")
                                          << QByteArray("From: Kevin Scott <kevin@x.net>");
    // Quotes are not kept as read but added where the name needs them: "Nina" loses them, and the
    // name with "=" in the next row gains them.
    QTest::newRow("quoted-name-unquoted")
        << QByteArray("To: \"Nina\" <n@x.nl>") << QByteArray("To: Nina <n@x.nl>");
    QTest::newRow("name-with-equals-quoted")
        << QByteArray("To: a=b <x@y.org>") << QByteArray("To: \"a=b\" <x@y.org>");
    QTest::newRow("disposition")
        << QByteArray("Content-Disposition: attachment; filename=\"forwarded message.eml\"")
        << QByteArray("Content-Disposition: attachment; filename=\"forwarded message.eml\"");
    // Parameters are written in order of their names, so filename comes before size whichever came
    // first in the input.
    QTest::newRow("disposition-parameters-sorted")
        << QByteArray("Content-Disposition: inline; size=\"10\"; filename=\"a.png\"")
        << QByteArray("Content-Disposition: inline; filename=\"a.png\"; size=\"10\"");
    // The disposition is written in lower case and the parameter value gets quotes, although the
    // bare token was valid too.
    QTest::newRow("disposition-token-quoted")
        << QByteArray("Content-Disposition: Inline; filename=a.png")
        << QByteArray("Content-Disposition: inline; filename=\"a.png\"");
    QTest::newRow("disposition-semicolon-dropped") << QByteArray("Content-Disposition: attachment;")
                                                   << QByteArray("Content-Disposition: attachment");
}

// A field not reached before assemble() is written as reading and writing it gives it: a
// plain value as it stands, anything else as its header class writes what it read.
void tst_Content::unreadValueWrittenBack()
{
    QFETCH(QByteArray, field);
    QFETCH(QByteArray, written);
    auto node = parsed(field + "\nX-After: y\n\nbody\n");
    // No header is looked up between parse() and this call. Adding a lookup above would test the
    // path for fields already reached instead.
    node->assemble();
    const QByteArray head = node->head();
    QCOMPARE(head.left(head.indexOf('\n')), written);
}

// Once the caller sets a value or clears the field, the text as read is no longer written.
void tst_Content::unreadFieldEdited()
{
    auto node = parsed("To: foo\nReturn-Path: <>\n\nbody\n");
    // The cast holds because a To field of a parsed head is kept as a Headers::To object.
    auto *to = static_cast<Headers::To *>(node->headerByType("To"));
    to->addAddress("a@example.com");
    // Clearing must also drop the "<>" kept from the wire; an emptied header is then left out of
    // the head altogether.
    node->headerByType("Return-Path")->clear();
    node->assemble();
    QCOMPARE(node->head(),
        QByteArray("To: a@example.com\nContent-Type: text/plain; charset=\"us-ascii\"\n"));
    // Clearing a second time, now after an edit, must not bring "foo" back.
    to->clear();
    node->assemble();
    QCOMPARE(node->head(), QByteArray("Content-Type: text/plain; charset=\"us-ascii\"\n"));
}

void tst_Content::badTypeKeepsParameters_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QString>("name");
    // The type has no slash, so there is no subtype to read, but the parameters after the
    // semicolon are still parsed.
    QTest::newRow("missing-subtype")
        << QByteArray("Content-Type: application-x-gzip; name=\"document.xml.gz\"")
        << QStringLiteral("document.xml.gz");
    QTest::newRow("missing-type") << QByteArray("Content-Type: ; name=\"facejj.jpg\"")
                                  << QStringLiteral("facejj.jpg");
    QTest::newRow("type-without-slash") << QByteArray("Content-Type: BINARY;name=\"Alices_PDP-10\"")
                                        << QStringLiteral("Alices_PDP-10");
}

// A type that cannot be read makes the part plain text, but its name is not lost on the way
// back.
void tst_Content::badTypeKeepsParameters()
{
    QFETCH(QByteArray, field);
    QFETCH(QString, name);
    auto node = parsed(field + "\n\nbody\n");
    QCOMPARE(node->contentType()->mimeType(), QByteArray("text/plain"));
    QCOMPARE(node->contentType()->name(), name);
    node->assemble();
    const QByteArray written = node->encodedContent(false);
    // The charset of the fallback type joins the kept name, and the parameters come out in order
    // of their names.
    QCOMPARE(written,
        "Content-Type: text/plain; charset=\"us-ascii\"; name=\"" + name.toLatin1()
            + "\"\n\nbody\n");
    auto again = parsed(written);
    QCOMPARE(again->contentType()->name(), name);
    again->assemble();
    // The type is well formed by now, so another trip has to reproduce the same bytes.
    QCOMPARE(again->encodedContent(false), written);
}

void tst_Content::setHead_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("stored");
    // The stored head ends with a line end, which is what lets a separator or a further field
    // follow it directly.
    QTest::newRow("lf-added") << QByteArray("A: b") << QByteArray("A: b\n");
    QTest::newRow("lf-kept") << QByteArray("A: b\n") << QByteArray("A: b\n");
    // An empty head is stored as one LF and not as nothing.
    QTest::newRow("empty") << QByteArray("") << QByteArray("\n");
}

void tst_Content::setHead()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, stored);
    Content node;
    node.setHead(head);
    QCOMPARE(node.head(), stored);
}

void tst_Content::headIsRebuiltOnlyByAssemble()
{
    auto node = parsed("A: b\n\nbody\n");
    // The Content-Type that parse() supplied is already in the list, yet the output has no trace
    // of it before assemble().
    QCOMPARE(node->encodedContent(), QByteArray("A: b\n\nbody\n"));
    node->assemble();
    // The supplied Content-Type is now written. The transfer encoding header that the first
    // encodedContent() call made is not, as it is the 7Bit default.
    QCOMPARE(node->encodedContent(),
        QByteArray("A: b\nContent-Type: text/plain; charset=\"us-ascii\"\n\nbody\n"));
}

void tst_Content::fieldsAsFirstReached_data()
{
    QTest::addColumn<QByteArray>("path");
    // To stands in its written form and the description as decoded text, so both an address header
    // and an unstructured one are covered.
    QTest::addColumn<QByteArray>("fields"); // To and Content-Description as then found
    // The expected text is the normalized value: the fold is gone and the encoded word is decoded.
    // The literal is split because the "e" would extend the hex escape.
    const QByteArray asParsed = "To: \"Doe, Jane\" <jane@example.com>\n"
                                "Content-Description: gr\xc3\xbc\xc3\x9f"
                                "e more\n";
    // These ways must all find the values of the first head. That includes setHead() without a new
    // parse(), which replaces the stored bytes but not the header list.
    for (const char *path : { "header-by-type", "headers-by-type", "header-list", "typed-getter",
             "assembled-head", "head-set-after-parse", "moved-into-first-part" })
        QTest::newRow(path) << QByteArray(path) << asParsed;
    // The second parse() is what makes the new head count, so here the new values are expected.
    QTest::newRow("parsed-again-after-set-head")
        << QByteArray("parsed-again-after-set-head")
        << QByteArray("To: new@example.com\nContent-Description: new\n");
    QTest::newRow("parsed-again-from-raw-head-gone-after-assemble")
        << QByteArray("parsed-again-from-raw-head-gone-after-assemble")
        << QByteArray("To: new@example.com\nContent-Description: new\n");
}

// However a field of a parsed head is first reached, it holds the value read from that head.
void tst_Content::fieldsAsFirstReached()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, fields);
    Envolo::Message message;
    message.setContent("To: \"Doe, Jane\"\n <jane@example.com>\n"
                       "Content-Description: =?UTF-8?Q?gr=C3=BC=C3=9Fe?=\n  more\n"
                       "X-Note: plain\n\nbody\n");
    message.parse();
    // The description may live in another node than To, since addContent() moves the Content
    // headers into the first part.
    Content *described = &message;
    if (path == "assembled-head") {
        message.assemble();
        // The head ends with LF, so the LF added here forms the empty line before the body.
        message.setContent(message.head() + "\nbody\n");
        message.parse();
    } else if (path == "parsed-again-from-raw-head-gone-after-assemble") {
        // Once assembled, the node holds nothing of the caller's view.
        auto buffer
            = std::make_unique<QByteArray>("To: new@example.com\nContent-Description: new\n");
        // The head is passed as a view on heap memory that is freed below. A header still pointing
        // into it after assemble() would read the overwritten or released bytes.
        message.setHead(QByteArray::fromRawData(buffer->constData(), buffer->size()));
        message.parse();
        // The view must remain valid up to this call; the buffer may be destroyed once it has
        // returned.
        message.assemble();
        buffer->fill('#');
        buffer.reset();
    } else if (path.startsWith("head-set-after-parse") || path.startsWith("parsed-again")) {
        message.setHead("To: new@example.com\nContent-Description: new\n");
        if (path.startsWith("parsed-again"))
            message.parse();
    } else if (path == "moved-into-first-part") {
        // The message was a single part until now. Its own content becomes the first child, and To
        // stays with the message.
        message.addContent(new Content);
        described = message.contents().at(0);
    }
    const Headers::Base *to = message.headerByType("To");
    const Headers::Base *description = described->headerByType("Content-Description");
    if (path == "headers-by-type") {
        to = message.headersByType("to").at(0);
        description = described->headersByType("content-description").at(0);
    } else if (path == "header-list") {
        to = message.headers().at(0);
        description = described->headers().at(1);
    } else if (path == "typed-getter") {
        to = message.to(false);
        description = described->contentDescription(false);
    }
    QVERIFY(to && description);
    // as7BitString(true) includes the field name, while the description is compared as decoded
    // text and gets its name put in front by hand.
    QCOMPARE(to->as7BitString(true) + "\n" + QByteArray(description->type()) + ": "
            + description->asUnicodeString().toUtf8() + "\n",
        fields);
}

void tst_Content::headerList()
{
    auto node = parsed("Received: one\nX-A: a\nreceived: two\n\nbody\n");
    // Names are compared without regard to case, both those asked for and those in the head:
    // "Received" and "received" are one type.
    QCOMPARE(node->headersByType("RECEIVED").size(), 2);
    QCOMPARE(node->headersByType("Received").at(0)->asUnicodeString(), QStringLiteral("one"));
    QVERIFY(node->hasHeader("x-a"));
    QVERIFY(!node->hasHeader("X-B"));
    QVERIFY(!node->headerByType("X-B"));
    QVERIFY(node->headersByType("X-B").isEmpty());

    // One call removes one field, the first of that name, so "two" remains. The return value tells
    // whether there was anything to remove.
    QVERIFY(node->removeHeader("received"));
    QCOMPARE(node->headersByType("Received").size(), 1);
    QCOMPARE(node->headerByType("Received")->asUnicodeString(), QStringLiteral("two"));
    QVERIFY(node->removeHeader("Received"));
    QVERIFY(!node->removeHeader("Received"));
    QCOMPARE(headerNames(*node), QByteArrayList({ "X-A", "Content-Type" }));
}

void tst_Content::setHeaderMovesToEnd()
{
    auto node = parsed("Subject: old\nX-A: a\n\nbody\n");
    auto *subject = new Headers::Subject;
    subject->fromUnicodeString(QStringLiteral("new"), "us-ascii");
    // The node takes over the new object and deletes the old one. The replacement goes to the end
    // of the list and not into the old place.
    node->setHeader(subject);
    QCOMPARE(node->headersByType("Subject").size(), 1);
    node->assemble();
    QCOMPARE(node->head(),
        QByteArray("X-A: a\nContent-Type: text/plain; charset=\"us-ascii\"\n"
                   "Subject: new\n"));
}

void tst_Content::setHeaderWithOwnObject()
{
    // Handing back a header the node already owns moves it; nothing is deleted under it.
    auto node = parsed("X-A: a\nContent-Description: first\nContent-Description: second\n\nb\n");
    const QVector<Headers::Base *> descriptions = node->headersByType("Content-Description");
    // The first description is taken out and appended again, giving X-A, second, Content-Type,
    // first. The second is not touched, as just the first of a name is replaced.
    node->setHeader(descriptions.at(0));
    QCOMPARE(headerNames(*node),
        QByteArrayList({ "X-A", "Content-Description", "Content-Type", "Content-Description" }));
    QCOMPARE(node->headers().last()->asUnicodeString(), QStringLiteral("first"));

    // The second of two is kept, the first (which setHeader replaces) is deleted.
    node->setHeader(node->headersByType("Content-Description").at(0));
    // Handing in the first of two is a plain move, so the count stays. The order is now "first",
    // then "second".
    QCOMPARE(node->headersByType("Content-Description").size(), 2);
    // Now the object handed in is not the one being replaced: "first" is deleted and "second"
    // moves to the end, which leaves one.
    node->setHeader(node->headersByType("Content-Description").at(1));
    QCOMPARE(node->headersByType("Content-Description").size(), 1);
}

void tst_Content::appendSameObjectTwice()
{
    Content node;
    auto *h = new Headers::ContentDescription;
    node.appendHeader(h);
    // Stored twice, the object would also be deleted twice along with the node.
    node.appendHeader(h);
    // Null is ignored, so the list never holds a null entry for loops over it to trip on.
    node.appendHeader(nullptr);
    QCOMPARE(node.headers().size(), 1);
}

void tst_Content::typedGetters()
{
    auto node = parsed("content-description: here\n\nbody\n");
    QVERIFY(node->contentDescription(false));
    QCOMPARE(node->contentDescription(false)->asUnicodeString(), QStringLiteral("here"));
    // Asking with false must not create the header; the count of two in the next line is the
    // description plus the Content-Type from parsing.
    QVERIFY(!node->contentLocation(false));
    QCOMPARE(node->headers().size(), 2);
    Headers::ContentLocation *location = node->contentLocation(true);
    QVERIFY(location);
    QVERIFY(location->isEmpty());
    QCOMPARE(node->headers().last(), location);
    // The second request finds the header made before, although it is still empty, and does not
    // append another.
    QCOMPARE(node->contentLocation(true), location);
    QCOMPARE(node->headers().size(), 3);
    // An empty header made on demand is not written.
    node->assemble();
    QCOMPARE(node->head(),
        QByteArray("Content-Description: here\n"
                   "Content-Type: text/plain; charset=\"us-ascii\"\n"));
}

void tst_Content::typedGetterPassesOverForeignObject()
{
    // A caller's own object under a known name is not taken for that class.
    Content node;
    // The node takes ownership of this object but cannot treat it as a ContentDescription; a cast
    // made on the name alone would be undefined behaviour.
    auto *generic = new Headers::Generic("Content-Description", -1);
    generic->fromUnicodeString(QStringLiteral("text"), "us-ascii");
    node.appendHeader(generic);
    QVERIFY(!node.contentDescription(false));
    Headers::ContentDescription *made = node.contentDescription(true);
    QVERIFY(made);
    // The caller's object stays in front of the typed one that was made, which is why the lookup
    // by name below still finds it.
    QCOMPARE(node.headers(), QVector<Headers::Base *>({ generic, made }));
    QCOMPARE(node.headerByType("content-description"), generic);

    // The same holds where the node reads its own Content-Type.
    auto *type = new Headers::Generic("Content-Type", -1);
    // The text names a message type, so bodyIsMessage() would say yes if the node went by the
    // field's name and text alone.
    type->from7BitString("message/rfc822");
    node.appendHeader(type);
    QVERIFY(!node.bodyIsMessage());
    QVERIFY(!node.contentType(false));
}

// Each value is one way to change the header list after the typed getters have been used, so that
// an answer remembered from before shows up.
enum class ListChange {
    RemoveType,
    RemoveEncoding,
    SetOtherType,
    AppendAfterRemoval,
    NewHead,
    Clear,
    AddPart
};
Q_DECLARE_METATYPE(ListChange)

void tst_Content::typedGetterFollowsListChanges_data()
{
    QTest::addColumn<ListChange>("change");
    QTest::addColumn<QByteArray>("mimeType"); // empty: no Content-Type
    QTest::addColumn<QByteArray>("encoding"); // empty: no Content-Transfer-Encoding

    // Removing one of the two headers must leave the other to be found as before.
    QTest::newRow("remove-type") << ListChange::RemoveType << QByteArray() << QByteArray("base64");
    QTest::newRow("remove-encoding")
        << ListChange::RemoveEncoding << QByteArray("text/html") << QByteArray();
    QTest::newRow("set-other-type")
        << ListChange::SetOtherType << QByteArray("image/png") << QByteArray("base64");
    QTest::newRow("append-after-removal")
        << ListChange::AppendAfterRemoval << QByteArray("text/x-new") << QByteArray("base64");
    // The new head has no transfer encoding, so the old one must be gone as well, not just the
    // type replaced.
    QTest::newRow("new-head") << ListChange::NewHead << QByteArray("text/enriched") << QByteArray();
    QTest::newRow("clear") << ListChange::Clear << QByteArray() << QByteArray();
    // The node's own headers move to its first part; it gets a container's.
    QTest::newRow("add-part") << ListChange::AddPart << QByteArray("multipart/mixed")
                              << QByteArray("7Bit");
}

void tst_Content::typedGetterFollowsListChanges()
{
    QFETCH(ListChange, change);
    QFETCH(QByteArray, mimeType);
    QFETCH(QByteArray, encoding);

    auto node = parsed("Content-Type: text/html\nContent-Transfer-Encoding: base64\n\nPGI+\n");
    // Both looked up before the change.
    QVERIFY(node->contentType(false) && node->contentTransferEncoding(false));
    // Returns a bare pointer because setHeader() and appendHeader() take the object over.
    auto typed = [](const QByteArray &mime) {
        auto *type = new Headers::ContentType;
        type->setMimeType(mime);
        return type;
    };
    switch (change) {
    case ListChange::RemoveType:
        node->removeHeader("Content-Type");
        break;
    case ListChange::RemoveEncoding:
        node->removeHeader("Content-Transfer-Encoding");
        break;
    case ListChange::SetOtherType:
        node->setHeader(typed("image/png"));
        break;
    case ListChange::AppendAfterRemoval:
        node->removeHeader("Content-Type");
        // This lookup between removal and append is deliberate: finding nothing must not be
        // remembered beyond the append that follows.
        QVERIFY(!node->contentType(false));
        node->appendHeader(typed("text/x-new"));
        break;
    case ListChange::NewHead:
        node->setHead("Content-Type: text/enriched\n");
        // Needed because setHead() leaves the header list as it was.
        node->parse();
        break;
    case ListChange::Clear:
        node->clear();
        break;
    case ListChange::AddPart:
        node->addContent(new Content);
        QCOMPARE(node->contents().at(0)->contentType(false)->mimeType(), QByteArray("text/html"));
        break;
    }
    const Headers::ContentType *type = node->contentType(false);
    const Headers::ContentTransferEncoding *cte = node->contentTransferEncoding(false);
    // Null and an empty value compare alike, so a missing header is expressed as an empty column.
    QCOMPARE(type ? type->mimeType() : QByteArray(), mimeType);
    QCOMPARE(cte ? cte->as7BitString(false) : QByteArray(), encoding);
}

void tst_Content::countingRootAndChild()
{
    const QByteArray raw = "Content-Type: multipart/mixed; boundary=b\n"
                           "\n"
                           "preamble\n"
                           "--b\n"
                           "A: 1\n"
                           "\n"
                           "one\n"
                           "two\n"
                           "--b\n"
                           "\n"
                           "x\n"
                           "--b--\n"
                           "epilogue\n";
    auto root = parsed(raw);
    QCOMPARE(root->contents().size(), 2);
    Content *first = root->contents().at(0);
    // Head lines of a child count, those of the root do not.
    QCOMPARE(first->lineCount(), 2);
    // The LF before a boundary line belongs to the boundary, so "x" has no line end. In the first
    // part one LF in the head and one inside "one\ntwo" make two.
    QCOMPARE(root->contents().at(1)->lineCount(), 0);
    QCOMPARE(root->lineCount(), 2);
    // Children's sizes, not preamble, epilogue or boundary lines.
    QCOMPARE(first->storageSize(), 5 + 7);
    QCOMPARE(root->contents().at(1)->storageSize(), 1);
    // The root adds its own head to the 12 and 1 bytes of its children, although its head lines
    // are not in the line count.
    QCOMPARE(root->storageSize(), root->head().size() + 5 + 7 + 1);

    // Not parsed, to show that the counts also work on the raw bytes. The head of 10 bytes counts
    // towards the size, but its two lines do not count.
    Content leaf;
    leaf.setContent("A: 1\nB: 2\n\none\n");
    QCOMPARE(leaf.lineCount(), 1);
    QCOMPARE(leaf.storageSize(), 10 + 4);
}

void tst_Content::frozenNode()
{
    const QByteArray raw = "Content-Type: text/plain\nX-A:   spaced\n\nbody\n";
    Content node;
    // Must come before parse(), so that the node keeps the bytes as read.
    node.setFrozen(true);
    node.setContent(raw);
    node.parse();
    // The header does enter the list; being frozen just keeps it out of the written head.
    node.contentDescription(true)->fromUnicodeString(QStringLiteral("added"), "us-ascii");
    node.assemble();
    // The run of blanks in X-A would also differ if the head were rebuilt in any way.
    QCOMPARE(node.head(), QByteArray("Content-Type: text/plain\nX-A:   spaced\n"));
    QCOMPARE(node.encodedContent(), raw);

    // Frozen only after parse: the multipart body is gone already, so the parts are written
    // from the tree instead of being lost.
    const QByteArray multipart = "Content-Type: multipart/mixed; boundary=b\n\n--b\n\nx\n--b--\n";
    auto late = parsed(multipart);
    late->setFrozen(true);
    auto open = parsed(multipart);
    // The node that was never frozen serves as the reference, so both must write the parts in the
    // same way.
    QCOMPARE(late->encodedBody(), open->encodedBody());
    QVERIFY(late->encodedBody().contains("--b\n\nx\n--b--\n"));
}

void tst_Content::clearKeepsPreambleAndEpilogue()
{
    auto node = parsed("Content-Type: multipart/mixed; boundary=b\n\npre\n--b\n\nx\n--b--\nepi\n");
    QCOMPARE(node->contents().size(), 1);
    node->clear();
    QVERIFY(node->headers().isEmpty());
    QVERIFY(node->contents().isEmpty());
    QVERIFY(node->head().isEmpty());
    QVERIFY(node->body().isEmpty());
    QVERIFY(!node->hasContent());
    // The LF before the boundary is not part of the preamble, whereas the epilogue runs to the end
    // of the input and keeps its LF.
    QCOMPARE(node->preamble(), QByteArray("pre"));
    QCOMPARE(node->epilogue(), QByteArray("epi\n"));
}

void tst_Content::defaultCharset()
{
    QCOMPARE(Content::defaultCharset(), QByteArray("ISO-8859-1"));
}

void tst_Content::deepTreeIsReleased_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("destructor") << QStringLiteral("destructor");
    QTest::newRow("clear") << QStringLiteral("clear");
    QTest::newRow("clearContents") << QStringLiteral("clearContents");
    QTest::newRow("parse") << QStringLiteral("parse");
}

void tst_Content::deepTreeIsReleased()
{
    // Far deeper than the stack could take if releasing a node recursed into its children.
    QFETCH(QString, how);
    // Built from the leaf up, so every node is adopted by a root.
    auto *node = new Content;
    // Each turn puts the tree so far under a new root, which makes a chain of 100001 nodes. The
    // outer node owns everything below it.
    for (int i = 0; i < 100000; ++i) {
        auto *parent = new Content;
        parent->addContent(node, false);
        node = parent;
    }
    std::unique_ptr<Content> root(node);
    QVERIFY(!root->contents().isEmpty());
    // A node has more than one way to drop its children, and each of them has to avoid the
    // recursion. Parsing again discards them too, as this root has no multipart content of its
    // own.
    if (how == QLatin1String("clear"))
        root->clear();
    else if (how == QLatin1String("clearContents"))
        root->clearContents(true);
    else if (how == QLatin1String("parse"))
        root->parse();
    if (how != QLatin1String("destructor"))
        QVERIFY(root->contents().isEmpty());
    // Released here and not at the end of the scope, so that the destructor is plainly a step of
    // the test in every row.
    root.reset();
}

void tst_Content::decodedContent_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<bool>("markEncoded"); // the body is said to be still in its encoding
    QTest::addColumn<QByteArray>("decoded");
    // The last LF is taken as the end of the encoded text and not as data, so "a=3D\n" gives "a=".
    QTest::newRow("qp-last-lf-removed")
        << QByteArray("Content-Transfer-Encoding: quoted-printable\n\na=3D\n") << false
        << QByteArray("a=");
    // The "=" at the line end joins the lines, and the final LF is dropped as in the row above.
    QTest::newRow("qp-soft-break")
        << QByteArray("Content-Transfer-Encoding: quoted-printable\n\nab=\ncd\n") << false
        << QByteArray("abcd");
    // The decoded LF is data from inside the encoding, since YQo= stands for 61 0a, and must not
    // be stripped like the one behind it.
    QTest::newRow("base64-keeps-lf")
        << QByteArray("Content-Transfer-Encoding: base64\n\nYQo=\n") << false << QByteArray("a\n");
    QTest::newRow("base64-lines") << QByteArray("Content-Transfer-Encoding: base64\n\naGVs\nbG8=\n")
                                  << false << QByteArray("hello");
    // "#" gives a length of 3, and the four characters after it hold the bytes of "abc". The begin
    // and end lines yield nothing.
    QTest::newRow("uuencode") << QByteArray(
        "Content-Transfer-Encoding: x-uuencode\n\nbegin 644 a\n#86)C\n`\nend\n")
                              << false << QByteArray("abc");
    // A 7bit body counts as decoded by default, so its LF is data. In the next row the same bytes
    // are marked as encoded, and one LF is taken off.
    QTest::newRow("7bit-held-decoded") << QByteArray("A: b\n\nx\n") << false << QByteArray("x\n");
    QTest::newRow("7bit-not-decoded") << QByteArray("A: b\n\nx\n") << true << QByteArray("x");
    // Exactly one LF is removed, so of two the first stays.
    QTest::newRow("8bit-not-decoded") << QByteArray("Content-Transfer-Encoding: 8bit\n\n\xe9\n\n")
                                      << true << QByteArray("\xe9\n");
    QTest::newRow("binary-unchanged")
        << QByteArray("Content-Transfer-Encoding: binary\n\nx\n") << false << QByteArray("x\n");
    QTest::newRow("empty-base64") << QByteArray("Content-Transfer-Encoding: base64\n\n") << false
                                  << QByteArray();
    QTest::newRow("empty-qp") << QByteArray("Content-Transfer-Encoding: quoted-printable\n\n")
                              << false << QByteArray();
}

void tst_Content::decodedContent()
{
    QFETCH(QByteArray, raw);
    QFETCH(bool, markEncoded);
    QFETCH(QByteArray, decoded);
    auto node = parsed(raw);
    // Set by hand, because parsing leaves a 7bit or 8bit body marked as decoded.
    if (markEncoded)
        node->contentTransferEncoding(true)->setDecoded(false);
    const QByteArray body = node->body();
    QCOMPARE(node->decodedContent(), decoded);
    // decodedContent() works on a copy. decodedText() is different and leaves the body decoded in
    // the node.
    QCOMPARE(node->body(), body); // only read
}

void tst_Content::decodedText_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<bool>("trimText");
    QTest::addColumn<bool>("removeTrailingNewlines");
    QTest::addColumn<QString>("text");
    const QByteArray twoLfs = "A: b\n\na\n\n";
    // Without a flag one LF is removed, the one added when a text is written; a second one belongs
    // to the text.
    QTest::newRow("one-lf-removed") << twoLfs << false << false << QStringLiteral("a\n");
    QTest::newRow("all-lfs-removed") << twoLfs << false << true << QStringLiteral("a");
    QTest::newRow("trim") << QByteArray("A: b\n\na \t\n") << true << false << QStringLiteral("a");
    // Trimming covers blanks and line ends, so the other flag has nothing left to do.
    QTest::newRow("trim-wins") << QByteArray("A: b\n\na \n\n") << true << true
                               << QStringLiteral("a");
    // Only line ends are removed here, and the blank in front of them stops the removal.
    QTest::newRow("newlines-only-lfs")
        << QByteArray("A: b\n\na \n\n") << false << true << QStringLiteral("a ");
    // No charset is given, so the byte E9 is read by the Latin-1 default and not as US-ASCII,
    // where it has no meaning.
    QTest::newRow("latin1-default") << QByteArray("Content-Type: text/plain\n\n\xe9t\xe9\n")
                                    << false << false << QStringLiteral("\u00e9t\u00e9");
    QTest::newRow("utf8") << QByteArray("Content-Type: text/plain; charset=utf-8\n\n\xc3\xa9\n")
                          << false << false << QStringLiteral("\u00e9");
    QTest::newRow("qp-utf8") << QByteArray(
        "Content-Type: text/plain; charset=utf-8\n"
        "Content-Transfer-Encoding: quoted-printable\n\n=C3=A9=\nx\n")
                             << false << false << QStringLiteral("\u00e9x");
    QTest::newRow("base64") << QByteArray("Content-Transfer-Encoding: base64\n\naGVsbG8=\n")
                            << false << false << QStringLiteral("hello");
    QTest::newRow("empty-body") << QByteArray("A: b\n\n") << false << false << QString();
}

void tst_Content::decodedText()
{
    QFETCH(QByteArray, raw);
    QFETCH(bool, trimText);
    QFETCH(bool, removeTrailingNewlines);
    QFETCH(QString, text);
    auto node = parsed(raw);
    const QString decoded = node->decodedText(trimText, removeTrailingNewlines);
    QCOMPARE(decoded, text);
    // Null is the answer for a node that is not text, so an empty text has to be empty but not
    // null.
    QVERIFY(!decoded.isNull());
    // Reading the text leaves the body decoded and marked so. An empty body may have no such
    // header at all, hence the null check.
    QVERIFY(node->contentTransferEncoding(false) == nullptr
        || node->contentTransferEncoding(false)->isDecoded());
}

void tst_Content::decodedTextOfNonText()
{
    auto node = parsed("Content-Type: image/png\nContent-Transfer-Encoding: base64\n\niVBO\n");
    QVERIFY(node->decodedText().isNull());
    // The refusal must come before any decoding: a body changed to raw bytes under the old mark
    // would be decoded a second time later.
    QCOMPARE(node->body(), QByteArray("iVBO\n"));
    QVERIFY(!node->contentTransferEncoding(true)->isDecoded());
}

void tst_Content::decodedTextUnknownCharset()
{
    auto node = parsed("Content-Type: text/plain; charset=x-no-such-charset\n\nabc\n");
    // Taken at run time, because the substitute charset depends on the system that runs the test.
    QTextCodec *locale = QTextCodec::codecForLocale();
    QCOMPARE(node->decodedText(), QStringLiteral("abc"));
    // The name that cannot be used is replaced in the header, so label and bytes agree when the
    // text is written again.
    QCOMPARE(node->contentType(false)->charset(), locale->name());
}

void tst_Content::base64TextIsEncodedAgain()
{
    auto node = parsed("Content-Transfer-Encoding: base64\n\naGVs\nbG8K\n");
    // Still the sender's two lines; asking for the encoded body does not decode it.
    QCOMPARE(node->encodedBody(), QByteArray("aGVs\nbG8K\n")); // as parsed
    QCOMPARE(node->decodedText(), QStringLiteral("hello"));
    QCOMPARE(node->body(), QByteArray("hello\n"));
    // Reading the text replaced the stored base64 by the six bytes of "hello\n", so writing
    // encodes anew and puts all on one line.
    QCOMPARE(node->encodedBody(), QByteArray("aGVsbG8K\n"));
}

void tst_Content::fromUnicodeString()
{
    auto node = parsed("Content-Type: text/plain; charset=utf-8\n"
                       "Content-Transfer-Encoding: quoted-printable\n\nold\n");
    // The text is stored decoded under the existing label: the body is C3 A9, and quoted-printable
    // is applied when it is written.
    node->fromUnicodeString(QStringLiteral("\u00e9"));
    QCOMPARE(node->body(), QByteArray("\xc3\xa9"));
    QVERIFY(node->contentTransferEncoding(false)->isDecoded());
    QCOMPARE(node->contentTransferEncoding(false)->encoding(), Headers::EncQuotedPrintable);
    QVERIFY(node->encodedBody().startsWith("=C3=A9"));

    auto unknown = parsed("Content-Type: text/plain; charset=x-no-such-charset\n\nold\n");
    unknown->fromUnicodeString(QStringLiteral("new"));
    // The substitute charset is used for encoding in the same way as for decoding, and the header
    // follows.
    QCOMPARE(unknown->body(), QByteArray("new"));
    QCOMPARE(unknown->contentType(false)->charset(), QTextCodec::codecForLocale()->name());
}

void tst_Content::fromUnicodeStringKeepsEveryCharacter_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("charset"); // the charset parameter afterwards

    const QString cyrillic = QStringLiteral("\u043f\u0440\u0438");
    // The default Latin-1 has no Cyrillic, so the charset changes to UTF-8 instead of storing
    // question marks. The next row fits into Latin-1 and keeps it.
    QTest::newRow("no-charset-yet-cyrillic")
        << QByteArray() << cyrillic << QByteArray("\xd0\xbf\xd1\x80\xd0\xb8")
        << QByteArray("utf-8");
    QTest::newRow("no-charset-yet-latin1-fits") << QByteArray() << QStringLiteral("\u00e9")
                                                << QByteArray("\xe9") << QByteArray("ISO-8859-1");
    // The charset named in the header is not binding either: it is given up when a character does
    // not fit.
    QTest::newRow("us-ascii-cannot-hold-euro")
        << QByteArray("Content-Type: text/plain; charset=us-ascii\n\n")
        << QStringLiteral("5 \u20ac") << QByteArray("5 \xe2\x82\xac") << QByteArray("utf-8");
    QTest::newRow("latin1-cannot-hold-cyrillic")
        << QByteArray("Content-Type: text/plain; charset=iso-8859-1\n\n") << cyrillic
        << QByteArray("\xd0\xbf\xd1\x80\xd0\xb8") << QByteArray("utf-8");
    // A mark would show as three extra bytes at the start of the body.
    QTest::newRow("utf8-no-byte-order-mark")
        << QByteArray("Content-Type: text/plain; charset=utf-8\n\n") << cyrillic
        << QByteArray("\xd0\xbf\xd1\x80\xd0\xb8") << QByteArray("utf-8");
}

void tst_Content::fromUnicodeStringKeepsEveryCharacter()
{
    QFETCH(QByteArray, raw);
    QFETCH(QString, text);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, charset);

    Content node;
    // Without input the node is left as constructed, so the text meets no Content-Type from
    // parse().
    if (!raw.isEmpty()) {
        node.setContent(raw);
        node.parse();
    }
    node.fromUnicodeString(text);
    QCOMPARE(node.body(), body);
    QCOMPARE(node.contentType(false)->charset(), charset);
    // Written without one, the charset would be taken for US-ASCII by other readers.
    QVERIFY(node.contentType(false)->hasParameter(QStringLiteral("charset")));
    // Reads with the charset just recorded, so it fails if label and bytes do not match.
    QCOMPARE(node.decodedText(), text);
}

void tst_Content::assembleGivesMultipartBoundary()
{
    Content node;
    // The type is set before parts are added, so the node is a container already and does not move
    // its own content into a first part.
    node.contentType(true)->setMimeType("multipart/alternative");
    for (const char *text : { "one", "two" }) {
        auto *part = new Content;
        part->setBody(text);
        node.addContent(part);
    }
    // No boundary exists until assemble() makes one, and a multipart written without it could not
    // be taken apart again.
    QVERIFY(node.contentType(false)->boundary().isEmpty());
    node.assemble();
    QVERIFY(node.contentType(false)->boundary().startsWith("nextPart"));

    // The way back: the parts are found again.
    auto again = parsed(node.encodedContent(false));
    QCOMPARE(again->contents().size(), 2);
    // The LF before the closing boundary is not part of the body, so "two" comes back without a
    // line end.
    QCOMPARE(again->contents().at(1)->body(), QByteArray("two"));

    // A boundary already given stays.
    Content given;
    given.contentType(true)->setMimeType("multipart/mixed");
    // A boundary the caller chose must survive; replacing it would break code that has already
    // used it.
    given.contentType(false)->setBoundary("b");
    given.addContent(new Content);
    given.assemble();
    QCOMPARE(given.contentType(false)->boundary(), QByteArray("b"));
}

void tst_Content::changeEncodingOfNonText()
{
    auto node = parsed("Content-Type: application/octet-stream\n\nhello");
    // Content that is not text accepts no target but base64, so body and label both stay as they
    // are.
    node->changeEncoding(Headers::EncQuotedPrintable);
    QCOMPARE(node->body(), QByteArray("hello"));
    QCOMPARE(node->contentTransferEncoding(true)->encoding(), Headers::Enc7Bit);

    node->changeEncoding(Headers::EncBase64);
    // The base64 text itself is stored, without a final LF, unlike a text node, which keeps its
    // decoded bytes.
    QCOMPARE(node->body(), QByteArray("aGVsbG8="));
    QCOMPARE(node->contentTransferEncoding(false)->encoding(), Headers::EncBase64);
    // This mark keeps encodedBody() from encoding the base64 text a second time.
    QVERIFY(!node->contentTransferEncoding(false)->isDecoded());
    QCOMPARE(node->encodedBody(), QByteArray("aGVsbG8="));
    QCOMPARE(node->decodedContent(), QByteArray("hello"));
    // Already base64: nothing happens.
    node->changeEncoding(Headers::EncBase64);
    // Encoding again would give the base64 of "aGVsbG8=".
    QCOMPARE(node->body(), QByteArray("aGVsbG8="));
}

void tst_Content::changeEncodingOfText()
{
    auto node = parsed("Content-Transfer-Encoding: quoted-printable\n\na=3Db\n");
    node->changeEncoding(Headers::EncBase64);
    // A text node is decoded when its label changes, and the new encoding is applied on writing:
    // "a=b\n" gives YT1iCg==.
    QCOMPARE(node->body(), QByteArray("a=b\n"));
    QVERIFY(node->contentTransferEncoding(false)->isDecoded());
    QCOMPARE(node->contentTransferEncoding(false)->encoding(), Headers::EncBase64);
    QCOMPARE(node->encodedBody(), QByteArray("YT1iCg==\n"));

    node->changeEncoding(Headers::Enc8Bit);
    // The body held is still plain, so moving from base64 to 8bit is just another label.
    QCOMPARE(node->encodedBody(), QByteArray("a=b\n"));
}

void tst_Content::changeEncoding_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArray>("body");
    // Encodings travel as int in this table, because the enum is not declared as a metatype in
    // this file.
    QTest::addColumn<int>("target");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("encodingAfter");
    QTest::addColumn<bool>("decodedAfter");
    QTest::addColumn<QByteArray>("written");
    const QByteArray text = "text/plain";
    const QByteArray octets = "application/octet-stream";
    // "$" gives a length of 4. The first group of four characters holds "a=b", the second the LF
    // and two bytes of padding.
    const QByteArray uu = "begin 644 a\n$83UB\"@``\n`\nend\n"; // "a=b\n"
    // A text node is decoded and relabelled; quoted-printable, base64 and uuencode get encoded.
    QTest::newRow("text-uuencode-to-7bit")
        << text << QByteArray("x-uuencode") << uu << int(Headers::Enc7Bit) << QByteArray("a=b\n")
        << int(Headers::Enc7Bit) << true << QByteArray("a=b\n");
    // Both steps show: the stored body is the plain text, and "=" turns into "=3D" when it is
    // written.
    QTest::newRow("text-base64-to-qp")
        << text << QByteArray("base64") << QByteArray("YT1iCg==\n")
        << int(Headers::EncQuotedPrintable) << QByteArray("a=b\n")
        << int(Headers::EncQuotedPrintable) << true << QByteArray("a=3Db\n");
    // The body had no final LF and gets one, so that it ends like other text bodies.
    QTest::newRow("text-binary-gets-lf")
        << text << QByteArray("binary") << QByteArray("a=b") << int(Headers::Enc8Bit)
        << QByteArray("a=b\n") << int(Headers::Enc8Bit) << true << QByteArray("a=b\n");
    // Relabelled uuencode, the body is written uuencoded: raw it would decode to nothing.
    QTest::newRow("text-7bit-to-uuencode")
        << text << QByteArray("7bit") << QByteArray("a=b\n") << int(Headers::EncUuencode)
        << QByteArray("a=b\n") << int(Headers::EncUuencode) << true
        << QByteArray("begin 644 data\n$83UB\"@``\n`\nend\n");
    // Asked for the encoding it already has, the node does nothing at all; the body is not even
    // decoded.
    QTest::newRow("text-same-encoding")
        << text << QByteArray("base64") << QByteArray("YT1iCg==\n") << int(Headers::EncBase64)
        << QByteArray("YT1iCg==\n") << int(Headers::EncBase64) << false << QByteArray("YT1iCg==\n");
    // Any other node only moves to base64, from its decoded content.
    QTest::newRow("octets-qp-to-base64")
        << octets << QByteArray("quoted-printable") << QByteArray("a=3Db\n")
        << int(Headers::EncBase64) << QByteArray("YT1i") << int(Headers::EncBase64) << false
        << QByteArray("YT1i");
    // The LF comes from inside the uuencoded data and is kept, which makes YT1iCg==. In the row
    // above it ended the quoted-printable text and was dropped, which leaves YT1i.
    QTest::newRow("octets-uuencode-to-base64")
        << octets << QByteArray("x-uuencode") << uu << int(Headers::EncBase64)
        << QByteArray("YT1iCg==") << int(Headers::EncBase64) << false << QByteArray("YT1iCg==");
    // A 7bit body is already held decoded, so its LF counts as data and is encoded along.
    QTest::newRow("octets-7bit-keeps-lf")
        << octets << QByteArray("7bit") << QByteArray("a=b\n") << int(Headers::EncBase64)
        << QByteArray("YT1iCg==") << int(Headers::EncBase64) << false << QByteArray("YT1iCg==");
    // A target other than base64 is passed over, so label, mark and bytes stay as parsed.
    QTest::newRow("octets-uuencode-to-binary")
        << octets << QByteArray("x-uuencode") << uu << int(Headers::EncBinary) << uu
        << int(Headers::EncUuencode) << false << uu;
}

void tst_Content::changeEncoding()
{
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, body);
    QFETCH(int, target);
    QFETCH(QByteArray, stored);
    QFETCH(int, encodingAfter);
    QFETCH(bool, decodedAfter);
    QFETCH(QByteArray, written);
    auto node = parsed(
        "Content-Type: " + type + "\nContent-Transfer-Encoding: " + encoding + "\n\n" + body);
    node->changeEncoding(Headers::contentEncoding(target));
    QCOMPARE(node->body(), stored);
    // Compared through int like the table, and with a getter that does not create, so the header
    // must exist after the change.
    QCOMPARE(int(node->contentTransferEncoding(false)->encoding()), encodingAfter);
    QCOMPARE(node->contentTransferEncoding(false)->isDecoded(), decodedAfter);
    QCOMPARE(node->encodedBody(), written);
}

// The base64 text changeEncoding() stores is the same whichever reader comes to it first.
void tst_Content::base64BodyFirstRead_data()
{
    QTest::addColumn<QByteArray>("reader");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("body") << QByteArray("body") << QByteArray("aGVsbG8=");
    QTest::newRow("encodedBody") << QByteArray("encodedBody") << QByteArray("aGVsbG8=");
    // The head names base64 because the test calls assemble() after the change.
    QTest::newRow("encodedContent") << QByteArray("encodedContent")
                                    << QByteArray("Content-Type: application/octet-stream\n"
                                                  "Content-Transfer-Encoding: base64\n\naGVsbG8=");
    QTest::newRow("decodedContent") << QByteArray("decodedContent") << QByteArray("hello");
    // Marked as decoded, the base64 text is taken for the content itself and returned without
    // decoding.
    QTest::newRow("relabelled-decoded") << QByteArray("relabelled") << QByteArray("aGVsbG8=");
    // The head is 39 bytes for the type line and 34 for the encoding line; the 8 of "aGVsbG8="
    // make it 81.
    QTest::newRow("storageSize") << QByteArray("storageSize") << QByteArray("81");
    QTest::newRow("lineCount") << QByteArray("lineCount") << QByteArray("0");
    QTest::newRow("frozen") << QByteArray("frozen") << QByteArray("aGVsbG8=");
    QTest::newRow("parsed-again") << QByteArray("parse") << QByteArray("aGVsbG8=");
    QTest::newRow("moved-to-first-part") << QByteArray("addContent") << QByteArray("aGVsbG8=");
    // The stored text is discarded before anything has read it, and must not come back over the
    // new body.
    QTest::newRow("replaced") << QByteArray("setBody") << QByteArray("x");
    QTest::newRow("cleared") << QByteArray("clear") << QByteArray("false");
    // A carrier given a body besides its message: read as text, which it is not, it still has
    // its text made, and the message is written from then on.
    QTest::newRow("carrier-read-as-text")
        << QByteArray("carrier") << QByteArray("U3ViamVjdDogaW5uZXIKCngK\n");
}

void tst_Content::base64BodyFirstRead()
{
    QFETCH(QByteArray, reader);
    QFETCH(QByteArray, expected);
    auto node = parsed("Content-Type: application/octet-stream\n\nhello");
    // No line between this call and the chosen reader may ask for the body, or every row would
    // test the same second read.
    node->changeEncoding(Headers::EncBase64);
    node->assemble();
    QByteArray seen;
    if (reader == "body") {
        seen = node->body();
    } else if (reader == "encodedBody") {
        seen = node->encodedBody();
    } else if (reader == "encodedContent") {
        seen = node->encodedContent(false);
    } else if (reader == "decodedContent") {
        seen = node->decodedContent();
    } else if (reader == "relabelled") {
        node->contentTransferEncoding(false)->setDecoded(true);
        seen = node->decodedContent();
    } else if (reader == "storageSize") {
        seen = QByteArray::number(node->storageSize());
    } else if (reader == "lineCount") {
        seen = QByteArray::number(node->lineCount());
    } else if (reader == "frozen") {
        node->setFrozen(true);
        seen = node->encodedBody();
    } else if (reader == "parse") {
        node->parse();
        // Parsing again must not lose the body, although it was set by a change and not read from
        // the input.
        seen = node->body();
    } else if (reader == "addContent") {
        node->addContent(new Content);
        seen = node->contents().constFirst()->body();
    } else if (reader == "setBody") {
        node->setBody("x");
        seen = node->encodedBody();
    } else if (reader == "clear") {
        node->clear();
        seen = node->hasContent() ? "true" : "false";
    } else if (reader == "carrier") {
        // This row replaces the node prepared above by one that carries a message, whose inner
        // bytes are its real content.
        node = parsed("Content-Type: message/rfc822\n\nSubject: inner\n\nx\n");
        node->setBody("hello");
        node->changeEncoding(Headers::EncBase64);
        QVERIFY(node->decodedText().isNull());
        // The expected base64 stands for "Subject: inner\n\nx\n", so the message is written and
        // "hello" is not.
        seen = node->encodedBody();
    }
    QCOMPARE(seen, expected);
}

void tst_Content::uuencodeLabelReadsBack_data()
{
    QTest::addColumn<QByteArray>("input");
    // The null string selects the branch in the test. An empty text would go to
    // fromUnicodeString() instead.
    QTest::addColumn<QString>("text"); // set with fromUnicodeString; null: changeEncoding
    QTest::addColumn<QByteArray>("beginLine");
    QTest::addColumn<QByteArray>("decoded");
    // Neither a file name nor a name parameter is given, so the begin line falls back to "data".
    QTest::newRow("text-relabelled")
        << QByteArray("Content-Type: text/plain\n\nhello\n") << QString()
        << QByteArray("begin 644 data") << QByteArray("hello\n");
    QTest::newRow("named-text-relabelled")
        << QByteArray("Content-Type: text/plain\nContent-Disposition: attachment; "
                      "filename=\"n.txt\"\n\nhello\n")
        << QString() << QByteArray("begin 644 n.txt") << QByteArray("hello\n");
    // The node is uuencoded from the start, and new text has to be encoded under the old label.
    // The begin line names "a", as the name parameter does.
    QTest::newRow("text-set-on-uuencoded-node")
        << QByteArray("Content-Type: text/plain; name=a\nContent-Transfer-Encoding: x-uuencode"
                      "\n\nbegin 644 a\n#86)C\n`\nend\n")
        << QStringLiteral("new text") << QByteArray("begin 644 a") << QByteArray("new text");
}

// A decoded body labelled uuencode is written uuencoded and reads back the same.
void tst_Content::uuencodeLabelReadsBack()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, text);
    auto node = parsed(input);
    if (text.isNull())
        node->changeEncoding(Headers::EncUuencode);
    else
        node->fromUnicodeString(text);
    // Writes the new label into the head. Without it the second parse would take the uuencoded
    // lines for plain text.
    node->assemble();
    const QByteArray body = node->encodedBody();
    QTEST(body.left(body.indexOf('\n')), "beginLine");
    // A uuencoded body is complete only with its end line, which the body test by first line would
    // not notice.
    QVERIFY(body.endsWith("\nend\n"));
    const auto again = parsed(node->encodedContent(false));
    QTEST(again->decodedContent(), "decoded");
}

void tst_Content::frozenBodyIsNotEncoded()
{
    Content node;
    node.setFrozen(true);
    node.setContent("Content-Transfer-Encoding: base64\n\naGVs\nbG8K\n");
    node.parse();
    QCOMPARE(node.decodedText(), QStringLiteral("hello"));
    // The text has been decoded in memory, so the encoding says the body needs encoding. A frozen
    // node passes over that and writes the bytes as read, with both of their lines.
    QVERIFY(node.contentTransferEncoding(false)->needToEncode());
    QCOMPARE(node.encodedBody(), QByteArray("aGVs\nbG8K\n"));
}

void tst_Content::size()
{
    auto plain = parsed("A: b\n\nhello\n");
    // The body alone is counted, six bytes with the LF, and not the head.
    QCOMPARE(plain->size(), 6);
    // A base64 node counts what the codec would need for its body as stored, encoded or not.
    const Tessara::Codec *codec = Tessara::Codec::codecForName("base64");
    auto base64 = parsed("Content-Transfer-Encoding: base64\n\naGVsbG8K\n");
    // The stored body is the 9 bytes of base64 with its LF. The result is the codec's upper bound
    // for that input and not the exact length.
    QCOMPARE(base64->size(), codec->maxEncodedSizeFor(9, Tessara::Codec::NewlineLF));
    base64->decodedText();
    QCOMPARE(base64->body().size(), 6);
    // decodedText() left the 6 bytes of "hello\n" in the node, so the same formula now starts from
    // a smaller number.
    QCOMPARE(base64->size(), codec->maxEncodedSizeFor(6, Tessara::Codec::NewlineLF));
    // Six bytes become 8 base64 characters, so the estimate must not be lower than what is really
    // written.
    QVERIFY(base64->size() >= 8);
}

// Runs the tests with a core application and no GUI, so no display is needed.
QTEST_GUILESS_MAIN(tst_Content)
#include "tst_content.moc"
