// SPDX-License-Identifier: LGPL-2.1-or-later
#include <envolo/compose.h>
#include <envolo/content.h>
#include <envolo/filenames.h>
#include <envolo/headers.h>
#include <envolo/message.h>
#include <envolo/util.h>

#include <QTest>

#include <memory>

using Envolo::Content;
using Envolo::Message;
namespace Headers = Envolo::Headers;

// Checks the helpers that build outgoing mail: text parts, attachments, multipart trees and the
// headers, subject and quoted text of a reply. Slots ending in _data fill a table, and the test of
// the same name runs once per row and fetches the columns by name. Built nodes are examined twice,
// first in memory and then after writtenAndRead() has assembled them, written them out and parsed
// the bytes into a new message. A fault in writing or reading thus shows even where the tree looks
// right. The metatype declared here lets an encoding be a table column.
Q_DECLARE_METATYPE(Headers::contentEncoding)

class tst_Compose : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs a slot with the test of the same name by the _data suffix, so renaming one
    // without the other leaves the test without its rows.
    void textPart_data();
    void textPart();
    void setTextContentReplacesParts();
    void attachment_data();
    void attachment();
    void mimeTypeForFileName_data();
    void mimeTypeForFileName();
    void alternativeWithAttachment();
    void setMultipartContentReplacesParts();
    void nullArguments();
    void replySubject_data();
    void replySubject();
    void quotedText_data();
    void quotedText();
    void replyHeaders_data();
    void replyHeaders();
};

namespace {

// @p node written out and read back into a new message.
std::unique_ptr<Message> writtenAndRead(Content *node)
{
    // The head is written as last assembled, so headers set through the API would be missing
    // without this call. It changes the caller's node.
    node->assemble();
    auto message = std::make_unique<Message>();
    // LF line ends are kept so that bodies compare directly with the literals in the tests;
    // parse() then builds the tree from the stored bytes.
    message->setContent(node->encodedContent(/*useCrLf=*/false));
    message->parse();
    return message;
}

} // namespace

void tst_Compose::textPart_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("subtype");
    QTest::addColumn<QByteArray>("mimeType");
    QTest::addColumn<QByteArray>("charset");
    // QFETCH needs the exact type that was declared for the column, so this must stay the enum and
    // not an int.
    QTest::addColumn<Headers::contentEncoding>("encoding");
    QTest::addColumn<QByteArray>("body"); // as written on the wire

    // The written body gains one final LF that the text lacks. decodedText() takes one LF off
    // again, which is why the text itself survives the trip unchanged.
    QTest::newRow("ascii-7bit") << QStringLiteral("hello\nworld") << QByteArray("plain")
                                << QByteArray("text/plain") << QByteArray("us-ascii")
                                << Headers::Enc7Bit << QByteArray("hello\nworld\n");
    // Each of the two umlaut characters takes two bytes in UTF-8. The literal is split before the
    // "e" because that letter is a hex digit and would otherwise be read as part of the \x9f
    // escape.
    QTest::newRow("umlauts-8bit-utf8")
        << QStringLiteral("Gr\u00fc\u00dfe") << QByteArray("plain") << QByteArray("text/plain")
        << QByteArray("utf-8") << Headers::Enc8Bit
        << QByteArray("Gr\xc3\xbc\xc3\x9f"
                      "e\n");
    QTest::newRow("html-subtype") << QStringLiteral("<p>hi</p>") << QByteArray("html")
                                  << QByteArray("text/html") << QByteArray("us-ascii")
                                  << Headers::Enc7Bit << QByteArray("<p>hi</p>\n");
    // The text is pure ASCII, yet its single line of 1000 characters exceeds the 998 that mail
    // allows, so it cannot go out as 7bit. A soft-broken line is 75 characters plus "=", 76 in
    // all.
    QTest::newRow("long-line-quoted-printable")
        << QString(1000, QLatin1Char('a')) << QByteArray("plain") << QByteArray("text/plain")
        << QByteArray("us-ascii") << Headers::EncQuotedPrintable
        << QByteArray(QByteArray(75, 'a') + "=\n" + QByteArray(75, 'a') + "=\n");
    // The length 3 is passed because the text would otherwise end at the NUL. The NUL rules out
    // 7bit and 8bit; the base64 stands for the bytes 61 00 62 0a, the last being the added LF.
    QTest::newRow("nul-base64") << QString::fromLatin1("a\0b", 3) << QByteArray("plain")
                                << QByteArray("text/plain") << QByteArray("utf-8")
                                << Headers::EncBase64 << QByteArray("YQBiCg==\n");
    // A line end the text already has is not mistaken for the added one: "x\n" is written as
    // "x\n\n", and reading drops one LF to give "x\n" again.
    QTest::newRow("trailing-line-end-kept")
        << QStringLiteral("x\n") << QByteArray("plain") << QByteArray("text/plain")
        << QByteArray("us-ascii") << Headers::Enc7Bit << QByteArray("x\n\n");
}

void tst_Compose::textPart()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, subtype);
    QFETCH(QByteArray, mimeType);
    QFETCH(QByteArray, charset);
    QFETCH(Headers::contentEncoding, encoding);
    QFETCH(QByteArray, body);

    // The caller owns the returned part. The getters below pass false, so they do not create a
    // header, and the part must come with both of them already set.
    std::unique_ptr<Content> part(Envolo::createTextPart(text, subtype));
    QCOMPARE(part->contentType(false)->mimeType(), mimeType);
    QCOMPARE(part->contentType(false)->charset(), charset);
    QCOMPARE(part->contentTransferEncoding(false)->encoding(), encoding);
    const QByteArray written = part->encodedBody();
    if (encoding == Headers::EncQuotedPrintable)
        QVERIFY(written.startsWith(body)); // the codec's line layout beyond two lines
    else
        QCOMPARE(written, body);

    // The part stays owned here; it is assembled in place, and the message returned is independent
    // of it.
    const std::unique_ptr<Message> again = writtenAndRead(part.get());
    QCOMPARE(again->contentType(false)->mimeType(), mimeType);
    QCOMPARE(again->decodedText(), text);
}

void tst_Compose::setTextContentReplacesParts()
{
    Message message;
    // Starts from a parsed multipart message with a Subject, so that both the removal of the old
    // structure and the survival of an unrelated header can be seen.
    message.setContent("Subject: s\nContent-Type: multipart/mixed; boundary=b\n\n"
                       "--b\n\none\n--b\n\ntwo\n--b--\n");
    message.parse();
    Envolo::setTextContent(&message, QStringLiteral("only"));
    QVERIFY(message.contents().isEmpty());
    // A boundary left on the type would describe parts that are gone.
    QVERIFY(message.contentType(false)->boundary().isEmpty());
    QCOMPARE(message.subject(false)->asUnicodeString(), QStringLiteral("s"));
    QCOMPARE(writtenAndRead(&message)->decodedText(), QStringLiteral("only"));
}

void tst_Compose::attachment_data()
{
    QTest::addColumn<QString>("fileName");
    // Empty means that the type is to be found from the file name; a type passed in wins.
    QTest::addColumn<QByteArray>("mimeType"); // as passed
    QTest::addColumn<QByteArray>("type"); // as written
    QTest::addColumn<QString>("name"); // as read back
    QTest::addColumn<QByteArray>("disposition"); // the Content-Disposition value written

    // The extension is matched without regard to case, while the name itself keeps its capitals.
    QTest::newRow("pdf-by-extension")
        << QStringLiteral("report.PDF") << QByteArray() << QByteArray("application/pdf")
        << QStringLiteral("report.PDF") << QByteArray("attachment; filename=\"report.PDF\"");
    QTest::newRow("png-by-extension")
        << QStringLiteral("a.png") << QByteArray() << QByteArray("image/png")
        << QStringLiteral("a.png") << QByteArray("attachment; filename=\"a.png\"");
    QTest::newRow("type-given") << QStringLiteral("data") << QByteArray("application/x-thing")
                                << QByteArray("application/x-thing") << QStringLiteral("data")
                                << QByteArray("attachment; filename=\"data\"");
    QTest::newRow("unknown-extension")
        << QStringLiteral("x.qqq") << QByteArray() << QByteArray("application/octet-stream")
        << QStringLiteral("x.qqq") << QByteArray("attachment; filename=\"x.qqq\"");
    // Only the last path component goes into the message, so the sender's directories are not made
    // known to the recipient.
    QTest::newRow("path-dropped") << QStringLiteral("/home/ann/secret/plan.txt") << QByteArray()
                                  << QByteArray("text/plain") << QStringLiteral("plan.txt")
                                  << QByteArray("attachment; filename=\"plan.txt\"");
    // A name outside ASCII takes the percent-encoded form with its charset in front: U+0444 is D1
    // 84 in UTF-8. The dot is escaped as well, as %2E.
    QTest::newRow("cyrillic-name-utf8")
        << QStringLiteral("\u0444.txt") << QByteArray() << QByteArray("text/plain")
        << QStringLiteral("\u0444.txt") << QByteArray("attachment; filename*=UTF-8''%D1%84%2Etxt");
}

void tst_Compose::attachment()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, mimeType);
    QFETCH(QByteArray, type);
    QFETCH(QString, name);
    QFETCH(QByteArray, disposition);

    // The explicit size of 18 is needed because of the NUL inside. CR LF, lone LFs, a NUL and a
    // byte above 127 are all things that line-end conversion or text handling would damage.
    const QByteArray data("\x89PNG\r\n\x1a\n\0\x01line\nend", 18);
    std::unique_ptr<Content> part(Envolo::createAttachment(data, fileName, mimeType));
    QCOMPARE(part->contentType(false)->mimeType(), type);
    QCOMPARE(part->contentTransferEncoding(false)->encoding(), Headers::EncBase64);
    QCOMPARE(part->contentDisposition(false)->as7BitString(false), disposition);
    QCOMPARE(part->decodedContent(), data);
    // The wire form read by an independent base64 decoder.
    QCOMPARE(QByteArray::fromBase64(part->encodedBody()), data);

    Message root;
    // The multipart node takes over its parts, so the pointer is released; keeping it in the
    // unique_ptr too would delete the part twice.
    Envolo::setMultipartContent(
        &root, "mixed", { Envolo::createTextPart(QStringLiteral("see")), part.release() });
    const std::unique_ptr<Message> again = writtenAndRead(&root);
    // These pointers belong to the message read back, which has to outlive them.
    const QVector<Content *> attachments = again->attachments();
    QCOMPARE(attachments.size(), 1);
    QCOMPARE(Envolo::attachmentFileName(attachments.first()), name);
    // The file name is also expected as the name parameter of Content-Type, for readers that look
    // there instead of at the disposition.
    QCOMPARE(attachments.first()->contentType(false)->name(), name);
    QCOMPARE(attachments.first()->decodedContent(), data);
}

void tst_Compose::mimeTypeForFileName_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("type");
    QTest::newRow("jpeg-upper") << QStringLiteral("A.JPEG") << QByteArray("image/jpeg");
    QTest::newRow("html") << QStringLiteral("index.htm") << QByteArray("text/html");
    // The last extension decides: "zip" counts here and "tar" does not.
    QTest::newRow("zip") << QStringLiteral("a.tar.zip") << QByteArray("application/zip");
    QTest::newRow("calendar") << QStringLiteral("invite.ics") << QByteArray("text/calendar");
    QTest::newRow("no-extension") << QStringLiteral("README")
                                  << QByteArray("application/octet-stream");
    // With nothing behind the dot there is no extension to look up, so the fallback type is used
    // as for a name without a dot.
    QTest::newRow("dot-at-end") << QStringLiteral("a.") << QByteArray("application/octet-stream");
    QTest::newRow("empty") << QString() << QByteArray("application/octet-stream");
}

void tst_Compose::mimeTypeForFileName()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, type);
    QCOMPARE(Envolo::mimeTypeForFileName(fileName), type);
}

void tst_Compose::alternativeWithAttachment()
{
    Message message;
    message.from(true)->fromUnicodeString(QStringLiteral("Ann <ann@example.org>"), "utf-8");
    message.subject(true)->fromUnicodeString(QStringLiteral("Report"), "utf-8");
    // Builds mixed { alternative { plain, html }, pdf }. The inner nodes are made first and handed
    // upwards, each owned by the node it is put into.
    Envolo::setMultipartContent(&message, "mixed",
        { Envolo::createMultipart("alternative",
              { Envolo::createTextPart(QStringLiteral("plain")),
                  Envolo::createTextPart(QStringLiteral("<b>html</b>"), "html") }),
            Envolo::createAttachment(QByteArray("%PDF-1.4"), QStringLiteral("r.pdf")) });

    const std::unique_ptr<Message> again = writtenAndRead(&message);
    QCOMPARE(again->contentType(false)->mimeType(), QByteArray("multipart/mixed"));
    QCOMPARE(again->subject(false)->asUnicodeString(), QStringLiteral("Report"));
    const QVector<Content *> parts = again->contents();
    QCOMPARE(parts.size(), 2);
    QCOMPARE(parts.at(0)->contentType(false)->mimeType(), QByteArray("multipart/alternative"));
    QCOMPARE(parts.at(0)->contents().size(), 2);
    // Without an argument the plain text is found although it lies two levels down; with a type,
    // the matching alternative is.
    QCOMPARE(again->mainBodyPart()->decodedText(), QStringLiteral("plain"));
    QCOMPARE(again->mainBodyPart("text/html")->decodedText(), QStringLiteral("<b>html</b>"));
    // The HTML alternative must not be counted as an attachment, so the list is just the second
    // child.
    QCOMPARE(again->attachments(), QVector<Content *>({ parts.at(1) }));
    QCOMPARE(parts.at(1)->decodedContent(), QByteArray("%PDF-1.4"));
    // The boundaries differ, so that the inner one cannot end the outer part.
    QVERIFY(again->contentType(false)->boundary() != parts.at(0)->contentType(false)->boundary());
    QCOMPARE(parts.at(0)->contents().at(1)->contentType(false)->category(),
        Headers::CategoryAlternativePart);
}

void tst_Compose::setMultipartContentReplacesParts()
{
    Content node;
    node.setContent("Content-Type: multipart/mixed; boundary=b\nX-Keep: 1\n\n"
                    "pre\n--b\n\none\n--b\n\ntwo\n--b--\nepi\n");
    node.parse();
    // The null entry is skipped rather than stored, which leaves one child out of a list of two.
    Envolo::setMultipartContent(
        &node, "alternative", { Envolo::createTextPart(QStringLiteral("new")), nullptr });
    QCOMPARE(node.contents().size(), 1);
    QVERIFY(node.preamble().isEmpty() && node.epilogue().isEmpty());
    QVERIFY(node.hasHeader("X-Keep"));
    // The parent pointer must be set on adoption, since the part was built without one.
    QCOMPARE(node.contents().first()->parent(), &node);
    const std::unique_ptr<Message> again = writtenAndRead(&node);
    QCOMPARE(again->contentType(false)->mimeType(), QByteArray("multipart/alternative"));
    QCOMPARE(again->contents().size(), 1);
    QCOMPARE(again->contents().first()->decodedText(), QStringLiteral("new"));
}

void tst_Compose::nullArguments()
{
    Envolo::setTextContent(nullptr, QStringLiteral("x"));
    Envolo::setMultipartContent(nullptr, "mixed", {});
    Message message;
    // With either side null nothing is written, so the one real message must end without a single
    // header, not even an empty one.
    Envolo::setReplyHeaders(&message, nullptr);
    Envolo::setReplyHeaders(nullptr, &message);
    QVERIFY(message.headers().isEmpty());
}

void tst_Compose::replySubject_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("reply");
    QTest::newRow("plain") << QStringLiteral("Hello") << QStringLiteral("Re: Hello");
    // An existing "Re:" in any case, with or without blanks around it, is left as typed and not
    // doubled.
    QTest::newRow("already-re") << QStringLiteral("Re: Hello") << QStringLiteral("Re: Hello");
    QTest::newRow("upper-re-no-blank") << QStringLiteral("RE:Hello") << QStringLiteral("RE:Hello");
    QTest::newRow("leading-blank-re") << QStringLiteral(" re: x") << QStringLiteral(" re: x");
    // The colon is what marks a reply prefix, so a word that merely begins with those letters
    // still gets one.
    QTest::newRow("word-starting-re") << QStringLiteral("Report") << QStringLiteral("Re: Report");
    QTest::newRow("forwarded") << QStringLiteral("Fwd: x") << QStringLiteral("Re: Fwd: x");
    QTest::newRow("empty") << QString() << QStringLiteral("Re: ");
}

void tst_Compose::replySubject()
{
    QFETCH(QString, subject);
    QFETCH(QString, reply);
    QCOMPARE(Envolo::replySubject(subject), reply);
}

void tst_Compose::quotedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("quoted");
    QTest::newRow("two-lines") << QStringLiteral("a\nb") << QStringLiteral("> a\n> b\n");
    QTest::newRow("final-line-end") << QStringLiteral("a\n") << QStringLiteral("> a\n");
    // An empty line gets a bare ">" so that no line ends in a blank.
    QTest::newRow("empty-line") << QStringLiteral("a\n\nb\n") << QStringLiteral("> a\n>\n> b\n");
    // Text that is already quoted gets its new mark without a blank between, so "> a" becomes ">>
    // a" and the depth can be counted.
    QTest::newRow("quoted-again") << QStringLiteral("> a\n>\n") << QStringLiteral(">> a\n>>\n");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("only-line-end") << QStringLiteral("\n") << QStringLiteral(">\n");
}

void tst_Compose::quotedText()
{
    QFETCH(QString, text);
    QFETCH(QString, quoted);
    QCOMPARE(Envolo::quotedText(text), quoted);
}

void tst_Compose::replyHeaders_data()
{
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<QByteArray>("head"); // of the reply, as assembled

    QTest::newRow("from-and-id")
        << QByteArray("From: Ann <ann@example.org>\nSubject: Plans\nMessage-ID: <1@x>\n\nhi\n")
        << QByteArray("To: Ann <ann@example.org>\nSubject: Re: Plans\nIn-Reply-To: <1@x>\n"
                      "References: <1@x>\nMIME-Version: 1.0\n");
    // Reply-To takes precedence over From. The references are the old list with the original's own
    // identifier added at the end.
    QTest::newRow("reply-to-wins-thread-kept")
        << QByteArray("From: ann@example.org\nReply-To: list@example.org\nSubject: Re: Plans\n"
                      "Message-ID: <3@x>\nReferences: <1@x> <2@x>\nIn-Reply-To: <2@x>\n\nhi\n")
        << QByteArray("To: list@example.org\nSubject: Re: Plans\nIn-Reply-To: <3@x>\n"
                      "References: <1@x> <2@x> <3@x>\nMIME-Version: 1.0\n");
    // Without References the thread is continued from In-Reply-To: <1@x> comes first and the
    // original's <2@x> follows.
    QTest::newRow("in-reply-to-stands-for-references")
        << QByteArray("From: a@x\nSubject: s\nMessage-ID: <2@x>\nIn-Reply-To: <1@x>\n\n")
        << QByteArray("To: a@x\nSubject: Re: s\nIn-Reply-To: <2@x>\nReferences: <1@x> <2@x>\n"
                      "MIME-Version: 1.0\n");
    // Without a Message-ID there is nothing to refer to, so both thread fields are left out
    // instead of being written empty.
    QTest::newRow("no-id-no-subject") << QByteArray("From: a@x\n\nhi\n")
                                      << QByteArray("To: a@x\nSubject: Re: \nMIME-Version: 1.0\n");
    // The subject is decoded before "Re: " is put in front, and just the part outside ASCII is
    // encoded again, so the prefix stays readable.
    QTest::newRow("encoded-subject")
        << QByteArray("From: a@x\nSubject: =?utf-8?q?Gr=C3=BC=C3=9Fe?=\n\n")
        << QByteArray("To: a@x\nSubject: Re: =?UTF-8?B?R3LDvMOfZQ==?=\nMIME-Version: 1.0\n");
}

void tst_Compose::replyHeaders()
{
    QFETCH(QByteArray, original);
    QFETCH(QByteArray, head);

    Message message;
    message.setContent(original);
    message.parse();
    Message reply;
    // A recipient set beforehand shows that To is replaced and not extended.
    reply.to(true)->fromUnicodeString(QStringLiteral("old@example.org"), "utf-8");
    Envolo::setReplyHeaders(&reply, &message);
    reply.assemble();
    // The whole head is compared, so a field too many or a changed order fails as well.
    QCOMPARE(reply.head(), head);
}

QTEST_GUILESS_MAIN(tst_Compose)

#include "tst_compose.moc"
