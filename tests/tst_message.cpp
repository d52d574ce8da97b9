// SPDX-License-Identifier: LGPL-2.1-or-later
#include <envolo/headers.h>
#include <envolo/message.h>
#include <envolo/newsarticle.h>

#include "testutil.h"

#include <QTest>

#include <memory>

using namespace Envolo;

// Checks Message as a whole: what assemble() adds to a head, how typed getters find headers, which
// node mainBodyPart() picks, and how a message/rfc822 body becomes a Message of its own inside the
// tree. The usual path is setContent(), parse(), a look at the nodes by index, then assemble() and
// a comparison of head() or encodedContent(). The order matters, since parse() builds the tree and
// adds a default Content-Type, while assemble() writes changed headers into the head. The nested
// message tests share one input, the forwarded text, and differ in ownership and freezing.
class tst_Message : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void assembleCompletesHead_data();
    void assembleCompletesHead();
    void assembleSetsVersionOnAnyObject();
    void newsArticleAddsNoLinesValue();
    void typedGettersFindOrCreate();
    void mainBodyPart_data();
    void mainBodyPart();
    void nestedMessageIsParsed();
    void nestedMessageOutlivesCarrier();
    void nestedMessageRespectsFrozen();
    void encodedNestedMessage_data();
    void encodedNestedMessage();
    void forwardedCorpusMessage();
};

void tst_Message::assembleCompletesHead_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("head");
    // This row is never parsed, so no default Content-Type appears in the head.
    QTest::newRow("empty-message") << QByteArray() << QByteArray("MIME-Version: 1.0\n");
    // The version is corrected where it stood, in front of the subject, while the Content-Type
    // that parsing added goes to the end.
    QTest::newRow("version-replaced")
        << QByteArray("MIME-Version: 2.0\nSubject: x\n\nbody\n")
        << QByteArray(
               "MIME-Version: 1.0\nSubject: x\nContent-Type: text/plain; charset=\"us-ascii\"\n");
    // The Content-Type comes before the version because parse() appends the one and assemble(),
    // later, the other.
    QTest::newRow("date-and-from-kept")
        << QByteArray("From: a@b.c\nDate: Tue, 22 Dec 2026 10:00:00 +0000\n\nx\n")
        << QByteArray("From: a@b.c\nDate: Tue, 22 Dec 2026 10:00:00 +0000\n"
                      "Content-Type: text/plain; charset=\"us-ascii\"\nMIME-Version: 1.0\n");
}

void tst_Message::assembleCompletesHead()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, head);
    Message message;
    if (!input.isEmpty()) {
        message.setContent(input);
        message.parse();
    }
    message.assemble();
    QCOMPARE(message.head(), head);
    // The empty Date and From that assembling adds are there, but not written.
    QVERIFY(message.date());
    QVERIFY(message.from());
}

void tst_Message::assembleSetsVersionOnAnyObject()
{
    // A caller's own object under the name is the header that gets the value.
    Message message;
    // 12 is the length of "MIME-Version". The object is a Generic on purpose: assembling has to
    // find the header by its name, not by its class, or a second version line would appear in the
    // head.
    message.appendHeader(new Headers::Generic("MIME-Version", 12));
    message.headers().constLast()->from7BitString("3.0");
    message.assemble();
    QCOMPARE(message.head(), QByteArray("MIME-Version: 1.0\n"));
}

void tst_Message::newsArticleAddsNoLinesValue()
{
    NewsArticle article;
    article.setContent("Newsgroups: a.b\nSubject: s\n\nbody\n");
    article.parse();
    article.assemble();
    // The header object exists after assembling but holds no number yet, and a header without a
    // value is not written.
    QVERIFY(article.lines());
    QVERIFY(!article.head().contains("Lines"));
    article.lines()->setNumberOfLines(1);
    // Setting the number changes only the header object; the head shows it after another
    // assemble().
    article.assemble();
    QVERIFY(article.head().contains("Lines: 1\n"));
}

void tst_Message::typedGettersFindOrCreate()
{
    Message message;
    message.setContent("subject: first\nSUBJECT: second\nX-Other: y\n\n");
    message.parse();
    // Names match without regard to case, and of two headers with the same name the first one
    // wins.
    QCOMPARE(message.subject()->asUnicodeString(), QStringLiteral("first"));
    QVERIFY(!message.to());
    QCOMPARE(message.headers().size(), 4); // three read, plus the default Content-Type
    // Without create a missing header gives null and leaves the list alone; with it, a new header
    // goes to the end of the list.
    QVERIFY(message.to(/*create=*/true));
    QCOMPARE(message.headers().size(), 5);
    QCOMPARE(message.headers().constLast()->type(), "To");
    QCOMPARE(Message::mimeType(), QStringLiteral("message/rfc822"));
}

void tst_Message::mainBodyPart_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QString>("expected"); // index of the expected node, "none" or "root"
    QTest::addColumn<QByteArray>("rootType"); // set on the root after parsing, when not empty

    const QByteArray plain("Content-Type: text/plain\n\nx\n");
    // The tree is 1 for the alternative, with 1.1 plain and 1.2 html below it, and 2 for the
    // image.
    const QByteArray mixed("Content-Type: multipart/mixed; boundary=\"o\"\n\n"
                           "--o\nContent-Type: multipart/alternative; boundary=\"i\"\n\n"
                           "--i\nContent-Type: text/plain\n\nplain\n"
                           "--i\nContent-Type: text/html\n\n<p>html</p>\n"
                           "--i--\n"
                           "--o\nContent-Type: image/png\n\npng\n"
                           "--o--\n");
    // Here 1 is a mixed node that holds the html as 1.1, and 2 is the plain text.
    const QByteArray caseFolded("Content-Type: multipart/alternative; boundary=\"i\"\n\n"
                                "--i\nContent-Type: multipart/mixed; boundary=\"j\"\n\n"
                                "--j\nContent-Type: text/html\n\nh\n--j--\n"
                                "--i\nContent-Type: text/plain\n\np\n--i--\n");
    QTest::newRow("plain-any") << plain << QByteArray() << QStringLiteral("root") << QByteArray();
    QTest::newRow("plain-wrong-type")
        << plain << QByteArray("text/html") << QStringLiteral("none") << QByteArray();
    QTest::newRow("mixed-any") << mixed << QByteArray() << QStringLiteral("1.1") << QByteArray();
    QTest::newRow("mixed-html") << mixed << QByteArray("text/html") << QStringLiteral("1.2")
                                << QByteArray();
    // The image does exist, as node 2, but a mixed node is searched through its first entry only,
    // so it is not found.
    QTest::newRow("mixed-png") << mixed << QByteArray("image/png") << QStringLiteral("none")
                               << QByteArray();
    // Parsing lower-cases the type, a caller may not: the alternative subtype is compared with
    // its case, so this one is searched as mixed.
    QTest::newRow("subtype-case") << caseFolded << QByteArray("text/html") << QStringLiteral("1.1")
                                  << QByteArray("Multipart/ALTERNATIVE");
}

void tst_Message::mainBodyPart()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, type);
    QFETCH(QString, expected);
    QFETCH(QByteArray, rootType);
    Message message;
    message.setContent(input);
    message.parse();
    // This has to follow parse(), which would lower-case the type again.
    if (!rootType.isEmpty())
        message.contentType()->setMimeType(rootType);
    // An empty type accepts any leaf; the results are compared as pointers, so it must be the very
    // node of the tree and not an equal one.
    Content *found = message.mainBodyPart(type);
    if (expected == QLatin1String("none"))
        QCOMPARE(found, nullptr);
    else if (expected == QLatin1String("root"))
        QCOMPARE(found, &message);
    else
        QCOMPARE(found, message.content(ContentIndex(expected)));
}

// Indexes in this tree: 1 is the text, 2 the carrier, 2.1 the inner message, 2.1.1 and 2.1.2 its
// two parts. The carried message takes a level of its own, which is why its parts have three
// numbers. Line ends are plain LF so that a frozen tree can be compared with this text byte for
// byte.
static const char forwarded[] = "Subject: outer\nContent-Type: multipart/mixed; boundary=\"b\"\n\n"
                                "--b\nContent-Type: text/plain\n\nsee below\n"
                                "--b\nContent-Type: message/rfc822\n\n"
                                "Subject: inner\nContent-Type: multipart/mixed; boundary=\"c\"\n\n"
                                "--c\n\nfirst\n--c\n\nsecond\n--c--\n"
                                "--b--\n";

void tst_Message::nestedMessageIsParsed()
{
    Message message;
    message.setContent(forwarded);
    message.parse();
    Content *carrier = message.content(ContentIndex(QStringLiteral("2")));
    QVERIFY(carrier && carrier->bodyIsMessage());
    // The text has moved into the child node; the carrier keeps no second copy of it.
    QVERIFY(carrier->body().isEmpty());
    QVERIFY(!carrier->contentTransferEncoding()); // reading it made no header
    QCOMPARE(carrier->contents().size(), 1);
    auto *inner = dynamic_cast<Message *>(carrier->contents().constFirst());
    QVERIFY(inner);
    QCOMPARE(inner->parent(), carrier);
    QCOMPARE(inner->subject()->asUnicodeString(), QStringLiteral("inner"));
    Content *second = message.content(ContentIndex(QStringLiteral("2.1.2")));
    QVERIFY(second);
    // No newline at the end: the line break before a boundary belongs to the boundary.
    QCOMPARE(second->decodedContent(), QByteArray("second"));
    QCOMPARE(second->index().toString(), QStringLiteral("2.1.2"));
    QCOMPARE(second->topLevel(), &message);
}

void tst_Message::nestedMessageOutlivesCarrier()
{
    // Declared outside the block so that it outlives the tree it is taken from.
    QSharedPointer<Message> kept;
    {
        auto message = std::make_unique<Message>();
        message->setContent(forwarded);
        message->parse();
        kept = message->content(ContentIndex(QStringLiteral("2")))->bodyAsMessage();
        QVERIFY(kept);
        // Shows that the parent was set while the tree lived, so the null checked below is the
        // work of the destructor.
        QVERIFY(kept->parent());
    }
    // The carrier is gone: the kept message is a root of its own now.
    QCOMPARE(kept->parent(), nullptr);
    QCOMPARE(kept->topLevel(), kept.data());
    QVERIFY(!kept->index().isValid());
    // The parts belong to the inner message, so they survive along with it.
    QCOMPARE(kept->contents().size(), 2);

    Message again;
    again.setContent(forwarded);
    again.parse();
    QSharedPointer<Message> held
        = again.content(ContentIndex(QStringLiteral("2")))->bodyAsMessage();
    // Parsing again replaces the nodes, so a shared pointer is what keeps the earlier message
    // alive; a plain pointer from before this call would dangle.
    again.parse(); // drops the old nested message
    QCOMPARE(held->parent(), nullptr);
    QCOMPARE(held->topLevel(), held.data());
}

void tst_Message::nestedMessageRespectsFrozen()
{
    Message message;
    // Set on the root before parsing; the nodes that parse() creates must carry the flag as well.
    message.setFrozen(true);
    message.setContent(forwarded);
    message.parse();
    Content *inner = message.content(ContentIndex(QStringLiteral("2.1")));
    QVERIFY(inner && inner->isFrozen());
    message.assemble();
    // Even after assemble() the frozen tree gives back its input unchanged, nested message
    // included.
    QCOMPARE(message.encodedContent(false), QByteArray(forwarded));
}

void tst_Message::encodedNestedMessage_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("subject"); // of the carried message
    QTest::addColumn<QByteArray>("text"); // its body, decoded

    const QByteArray head("Subject: outer\nContent-Type: message/rfc822\n");
    // "Subject: inner\r\n\r\nHello\r\n", as a Windows mailer forwards it.
    QTest::newRow("base64-crlf") << head
            + "Content-Transfer-Encoding: base64\n\n"
              "U3ViamVjdDogaW5uZXINCg0KSGVsbG8NCg==\n"
                                 << QStringLiteral("inner") << QByteArray("Hello\n");
    // The carried head is encoded too: "=3D" has to become "=" before its charset can be read,
    // "=C3=A9" becomes the two UTF-8 bytes of the accented letter, and the "=" at the line end
    // joins "soft" and "ly" into "softly".
    QTest::newRow("quoted-printable") << head
            + "Content-Transfer-Encoding: quoted-printable\n\n"
              "Subject: caf=C3=A9\nContent-Type: text/plain; charset=3Dutf-8\n\nsoft=\nly\n"
                                      << QStringLiteral("caf\u00e9") << QByteArray("softly\n");
    QTest::newRow("7bit-as-before") << head
            + "Content-Transfer-Encoding: 7bit\n\n"
              "Subject: plain\n\nbody\n"
                                    << QStringLiteral("plain") << QByteArray("body\n");
}

// The carried message is read from what the transfer encoding holds, and stays so when
// written and read again; a frozen tree writes back what it read.
void tst_Message::encodedNestedMessage()
{
    QFETCH(QByteArray, input);
    Message message;
    message.setContent(input);
    message.parse();
    // The root is itself the carrier here, so its body is asked for directly and not through an
    // index.
    QSharedPointer<Message> inner = message.bodyAsMessage();
    QVERIFY(inner);
    // With create set, a lost subject fails the comparison instead of dereferencing null.
    QTEST(inner->subject(/*create=*/true)->asUnicodeString(), "subject");
    QTEST(inner->decodedContent(), "text");

    message.assemble();
    Message again;
    // Only the meaning is compared after this round trip, not the bytes; byte equality is asked of
    // the frozen tree alone.
    again.setContent(message.encodedContent(false));
    again.parse();
    inner = again.bodyAsMessage();
    QVERIFY(inner);
    QTEST(inner->subject(/*create=*/true)->asUnicodeString(), "subject");
    QTEST(inner->decodedContent(), "text");

    Message frozen;
    frozen.setFrozen(true);
    frozen.setContent(input);
    frozen.parse();
    // Reading the decoded message must not disturb the encoded text that is written back below.
    QVERIFY(frozen.bodyAsMessage());
    frozen.assemble();
    QCOMPARE(frozen.encodedContent(false), input);
}

void tst_Message::forwardedCorpusMessage()
{
    const QString dir = TestUtil::corpusDir();
    if (dir.isEmpty())
        QSKIP("message corpus not found");
    // The corpus file may have CRLF line ends, and the parser is given LF as in the other tests.
    const QByteArray input = TestUtil::toLf(
        TestUtil::readFile(dir + QStringLiteral("/flanker/messages/enclosed.eml")));
    if (input.isEmpty())
        QSKIP("enclosed.eml not in the corpus");
    Message message;
    message.setContent(input);
    message.parse();
    // Walk down to the first carried message and check that its own parts are reachable.
    QVector<Content *> pending = { &message };
    // A plain pointer is enough: the tree keeps the nested message alive as long as the root is
    // neither parsed again nor destroyed.
    Message *nested = nullptr;
    while (!pending.isEmpty() && !nested) {
        // Taking from the front and appending the children at the back visits the tree level by
        // level, so the carrier found is one nearest to the root.
        Content *node = pending.takeFirst();
        if (node->bodyIsMessage())
            nested = node->bodyAsMessage().data();
        pending += node->contents();
    }
    QVERIFY(nested);
    QVERIFY(!nested->contents().isEmpty());
    // An index counts from the outermost root, so looking it up there has to lead through the
    // carrier back to the same node.
    for (Content *part : nested->contents())
        QCOMPARE(message.content(part->index()), part);
}

// The moc include has to stay below, because a class with Q_OBJECT is declared in this source file
// and not in a header.
QTEST_GUILESS_MAIN(tst_Message)
#include "tst_message.moc"
