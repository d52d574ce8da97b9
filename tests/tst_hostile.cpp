// SPDX-License-Identifier: LGPL-2.1-or-later
// Hostile input, generated here at full size: every shape must complete, without a crash and
// in bounded time, with the result the library's rules give.
#include "hostileshapes.h"
#include "parsers/multipartsplitter.h"
#include "parsers/nonmimeparser.h"

#include <envolo/content.h>
#include <envolo/contentindex.h>
#include <envolo/headerparsing.h>
#include <envolo/headers.h>
#include <envolo/message.h>

#include <QFile>
#include <QLoggingCategory>
#include <QTest>

using namespace Envolo;

class tst_Hostile : public QObject
{
    Q_OBJECT
private:
    void checkNesting();

private Q_SLOTS:
    void initTestCase();
    void nestedMultipart_data();
    void nestedMultipart();
    void nestedMessage_data();
    void nestedMessage();
    void nestedMessageMemory();
    void manyParts_data();
    void manyParts();
    void uuencodedMessage();
    void yencHugeSizeMessage();
    void nestedComment_data();
    void nestedComment();
    void rfc2231Sections();
    void manyHeaders();
    void longHeaderLine_data();
    void longHeaderLine();
    void nulInHeaderName_data();
    void nulInHeaderName();
    void splitterManyParts_data();
    void splitterManyParts();
    void uuencodedBackToBack();
    void yencHugeSize_data();
    void yencHugeSize();
};

void tst_Hostile::initTestCase()
{
    // Malformed input by the megabyte would log by the megabyte.
    QLoggingCategory::setFilterRules(QStringLiteral("envolo.debug=false\nenvolo.warning=false"));
}

// The nodes from @p root down along the first entry of every contents list.
static QVector<Content *> firstChain(Content *root)
{
    QVector<Content *> chain { root };
    while (!chain.last()->contents().isEmpty())
        chain.append(chain.last()->contents().first());
    return chain;
}

void tst_Hostile::checkNesting()
{
    QFETCH(QByteArray, message);
    QFETCH(bool, frozen);
    QFETCH(QByteArray, deepestBody);

    // Below depth 100 nothing is split: the node there keeps the rest of the input as body.
    Message root;
    root.setFrozen(frozen);
    root.setContent(message);
    root.parse();
    const QVector<Content *> chain = firstChain(&root);
    QCOMPARE(chain.size(), 101);
    QVERIFY(chain.last()->body().startsWith(deepestBody));
    QCOMPARE(chain.last()->index().toString().count(QLatin1Char('.')), 99);

    if (frozen) {
        QCOMPARE(root.encodedContent(/*useCrLf=*/false), message);
        return;
    }
    // Heads are written anew, the structure down to the limit too, the rest as it was.
    root.assemble();
    const QByteArray written = root.encodedContent(/*useCrLf=*/false);
    QVERIFY(written.contains("\nleaf\n"));
    QVERIFY(written.size() > message.size() / 2);
}

// Rows of one nested shape, as parsed and as frozen.
static void addNestingRows(const QByteArray &message, const QByteArray &deepestBody)
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<bool>("frozen");
    QTest::addColumn<QByteArray>("deepestBody"); // how the unsplit body at the limit starts

    QTest::newRow("parsed") << message << false << deepestBody;
    QTest::newRow("frozen") << message << true << deepestBody;
}

void tst_Hostile::nestedMultipart_data()
{
    addNestingRows(
        HostileShapes::nestedMultipart(100000), QByteArray("--b100x\nContent-Type: multipart"));
}

void tst_Hostile::nestedMultipart()
{
    checkNesting();
}

void tst_Hostile::nestedMessage_data()
{
    addNestingRows(
        HostileShapes::nestedMessage(100000), QByteArray("Content-Type: message/rfc822\n\n"));
}

void tst_Hostile::nestedMessage()
{
    checkNesting();
}

// The peak resident size of the process in kB since the last resetPeakResident(); -1 where
// the system does not tell (Linux does).
static qint64 peakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

static bool resetPeakResident()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

void tst_Hostile::nestedMessageMemory()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer keeps freed memory resident");
#endif
    // Each level of a deep message/rfc822 chain once held its body while the levels below it
    // were parsed: a hundred copies of the input at the bottom.
    const QByteArray message = HostileShapes::nestedMessage(100000);
    if (!resetPeakResident() || peakResidentKb() < 0)
        QSKIP("no peak resident size on this system");
    const qint64 before = peakResidentKb();
    {
        Message root;
        root.setContent(message);
        root.parse();
    }
    QVERIFY2(peakResidentKb() - before < 10 * message.size() / 1024,
        QByteArray::number(peakResidentKb() - before) + " kB more");
}

void tst_Hostile::manyParts_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("partBody");

    QTest::newRow("100000-parts") << HostileShapes::manyParts(100000) << QByteArray("part");
    QTest::newRow("one-char-boundary")
        << HostileShapes::oneCharBoundary(100000) << QByteArray("x--a--a-a--a");
}

void tst_Hostile::manyParts()
{
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, partBody);

    Message root;
    root.setFrozen(true);
    root.setContent(message);
    root.parse();
    const QVector<Content *> parts = root.contents();
    QCOMPARE(parts.size(), 100000);
    QCOMPARE(parts.first()->body(), partBody);
    QCOMPARE(parts.last()->body(), partBody);
    QCOMPARE(parts.last()->index().toString(), QStringLiteral("100000"));
    QCOMPARE(root.content(ContentIndex(QStringLiteral("100000"))), parts.last());
    QCOMPARE(root.encodedContent(/*useCrLf=*/false), message);
}

void tst_Hostile::uuencodedMessage()
{
    // Back-to-back blocks become one attachment each; every one holds its own file only.
    const int count = 2000;
    Message root;
    root.setContent("Subject: files\n\n" + HostileShapes::uuencodedBlocks(count));
    root.parse();
    QVERIFY(root.contentType()->isMultipart());
    const QVector<Content *> parts = root.contents();
    QCOMPARE(parts.size(), count + 1);
    QCOMPARE(parts.first()->body(), QByteArray());
    for (const int i : { 1, count }) {
        QCOMPARE(
            parts.at(i)->contentDisposition()->filename(), QStringLiteral("f%1.bin").arg(i - 1));
        QCOMPARE(parts.at(i)->decodedContent(), HostileShapes::uuencodedData());
    }
}

void tst_Hostile::yencHugeSizeMessage()
{
    const QByteArray body = "=ybegin line=128 size=4000000000 name=big.bin\nabc\n"
                            "=yend size=4000000000\n";
    Message root;
    root.setContent("Subject: big\n\n" + body);
    root.parse();
    QCOMPARE(root.contentType()->mimeType(), QByteArray("text/plain"));
    QVERIFY(root.contents().isEmpty());
    QCOMPARE(root.body(), body);
}

void tst_Hostile::nestedComment_data()
{
    QTest::addColumn<QByteArray>("input"); // behind the opening "("
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("consumed");
    QTest::addColumn<int>("resultLength");

    const int depth = 100000;
    const QByteArray closed = HostileShapes::nestedComment(depth);
    QTest::newRow("closed") << closed << true << closed.size() << closed.size() - 1;
    QTest::newRow("closed-then-text") << closed + "x" << true << closed.size() << closed.size() - 1;
    // Unclosed: the cursor stays behind the last ")" read, or where it started.
    QTest::newRow("never-closed") << QByteArray("(").repeated(depth) << false << 0 << 0;
    QTest::newRow("one-close-missing")
        << closed.chopped(1) << false << closed.size() - 1 << closed.size() - 1;
}

void tst_Hostile::nestedComment()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, ok);
    QFETCH(int, consumed);
    QFETCH(int, resultLength);

    const char *scursor = input.constData();
    QString result;
    QCOMPARE(HeaderParsing::parseComment(scursor, input.constData() + input.size(), result,
                 /*crlf=*/false, /*save=*/true),
        ok);
    QCOMPARE(int(scursor - input.constData()), consumed);
    QCOMPARE(result.size(), resultLength);

    // Skipping it as CFWS: an unclosed comment leaves the cursor on its "(".
    const QByteArray cfws = "(" + input;
    scursor = cfws.constData();
    HeaderParsing::eatCFWS(scursor, cfws.constData() + cfws.size(), /*crlf=*/false);
    QCOMPARE(int(scursor - cfws.constData()), ok ? consumed + 1 : 0);
}

void tst_Hostile::rfc2231Sections()
{
    const int count = 10000;
    const QByteArray list = HostileShapes::rfc2231Sections(count);
    const char *scursor = list.constData();
    QMap<QString, QString> result;
    QByteArray charset;
    QVERIFY(HeaderParsing::parseParameterListWithCharset(
        scursor, list.constData() + list.size(), result, charset, /*crlf=*/false));
    QCOMPARE(result.keys(), QStringList { QStringLiteral("x") });
    QCOMPARE(
        result.value(QStringLiteral("x")), QString::fromLatin1(HostileShapes::rfc2231Value(count)));
    QCOMPARE(charset, QByteArray("us-ascii"));
}

void tst_Hostile::manyHeaders()
{
    const int count = 100000;
    Content node;
    node.setContent(HostileShapes::manyHeaders(count));
    node.parse();
    QCOMPARE(node.headersByType("X-H").size(), count);
    QCOMPARE(node.body(), QByteArray("body\n"));
    QCOMPARE(node.headerByType("x-h")->asUnicodeString(), QStringLiteral("v"));
    // The head written back holds every header once more.
    node.assemble();
    QCOMPARE(node.head().count("X-H: v\n"), count);
}

void tst_Hostile::longHeaderLine_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("unit");
    QTest::addColumn<int>("items"); // text length, or mailboxes, identifiers, groups

    const int bytes = 10 << 20;
    QTest::newRow("subject") << QByteArray("Subject") << QByteArray("abc ") << bytes;
    QTest::newRow("unknown") << QByteArray("X-Long") << QByteArray("abc ") << bytes;
    QTest::newRow("subject-one-word") << QByteArray("Subject") << QByteArray("a") << bytes;
    // Long items keep the count of objects (and the time under a sanitizer) moderate.
    const QByteArray mailbox = "a-rather-long-local-part.of-a-mailbox@mail.example.com, ";
    const QByteArray id = "<a-rather-long-identifier.of-a-message@news.example.com> ";
    const QByteArray group = "comp.a-rather-long.newsgroup-name.with-many.parts,";
    QTest::newRow("to") << QByteArray("To") << mailbox << bytes / mailbox.size();
    QTest::newRow("references") << QByteArray("References") << id << bytes / id.size();
    QTest::newRow("newsgroups") << QByteArray("Newsgroups") << group << bytes / group.size();
    QTest::newRow("content-type") << QByteArray("Content-Type") << QByteArray("x")
                                  << 0; // one huge media type
}

void tst_Hostile::longHeaderLine()
{
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, unit);
    QFETCH(int, items);

    Content node;
    node.setContent(HostileShapes::longHeaderLine(header, unit, 10 << 20));
    node.parse();
    Headers::Base *h = node.headerByType(header.constData());
    QVERIFY(h);
    if (auto list = dynamic_cast<Headers::Generics::AddressList *>(h))
        QCOMPARE(list->mailboxes().size(), items);
    else if (auto ids = dynamic_cast<Headers::Generics::Ident *>(h))
        QCOMPARE(ids->identifiers().size(), items);
    else if (auto groups = dynamic_cast<Headers::Newsgroups *>(h))
        QCOMPARE(groups->groups().size(), items);
    else if (dynamic_cast<Headers::Generics::Unstructured *>(h))
        QCOMPARE(h->asUnicodeString().size(), items);
    QCOMPARE(node.body(), QByteArray("body\n"));
}

void tst_Hostile::nulInHeaderName_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("mimeType");
    QTest::addColumn<QString>("subject");

    // A header name is kept up to a NUL; it must then be of the class of that name, or the
    // typed getters would take a Generic for a Content-Type.
    QTest::newRow("content-type") << QByteArray("Content-Type\0junk: text/html\n\nbody\n", 35)
                                  << QByteArray("text/html") << QString();
    QTest::newRow("subject") << QByteArray("Subject\0\0: hello\n\nbody\n", 23)
                             << QByteArray("text/plain") << QStringLiteral("hello");
}

void tst_Hostile::nulInHeaderName()
{
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, mimeType);
    QFETCH(QString, subject);

    Message node;
    node.setContent(message);
    node.parse();
    QCOMPARE(node.contentType()->mimeType(), mimeType);
    QCOMPARE(node.subject() ? node.subject()->asUnicodeString() : QString(), subject);
    QCOMPARE(node.headers().size(), subject.isEmpty() ? 1 : 2); // a Content-Type is added
    QVERIFY(!node.bodyIsMessage());
}

void tst_Hostile::splitterManyParts_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("boundary");
    QTest::addColumn<QByteArray>("part");

    QTest::newRow("100000-parts") << HostileShapes::manyParts(100000) << QByteArray("b")
                                  << QByteArray("\npart");
    QTest::newRow("one-char-boundary") << HostileShapes::oneCharBoundary(100000) << QByteArray("a")
                                       << QByteArray("\nx--a--a-a--a");
}

void tst_Hostile::splitterManyParts()
{
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, boundary);
    QFETCH(QByteArray, part);

    QByteArray head, body;
    HeaderParsing::extractHeaderAndBody(message, head, body);
    Parser::MultipartSplitter splitter(body, boundary);
    QVERIFY(splitter.parse());
    const QVector<QByteArray> parts = splitter.parts();
    QCOMPARE(parts.size(), 100000);
    QCOMPARE(parts.first(), part);
    QCOMPARE(parts.last(), part);
    QVERIFY(splitter.preamble().isEmpty());
    QVERIFY(splitter.epilogue().isEmpty());
}

void tst_Hostile::uuencodedBackToBack()
{
    const int count = 10000;
    Parser::UUEncoded parser(HostileShapes::uuencodedBlocks(count), QByteArray());
    QVERIFY(parser.parse());
    QCOMPARE(parser.fileNames().size(), count);
    QCOMPARE(parser.fileNames().last(), "f" + QByteArray::number(count - 1) + ".bin");
    QCOMPARE(parser.text(), QByteArray());
    QCOMPARE(parser.fileBlocks().last(), HostileShapes::uuencodedBlock(count - 1));
}

void tst_Hostile::yencHugeSize_data()
{
    QTest::addColumn<QByteArray>("size");

    QTest::newRow("four-billion") << QByteArray("4000000000");
    QTest::newRow("int-max") << QByteArray("2147483647");
    QTest::newRow("two-billion") << QByteArray("2000000000");
    QTest::newRow("many-digits") << QByteArray("9").repeated(100);
}

void tst_Hostile::yencHugeSize()
{
    QFETCH(QByteArray, size);

    // A size far beyond the data is a false claim: nothing is recognised and nothing of that
    // size is allocated.
    Parser::YENCEncoded parser(
        "=ybegin line=128 size=" + size + " name=big.bin\nabc\n=yend size=" + size + "\n");
    QVERIFY(!parser.parse());
    QVERIFY(parser.fileContents().isEmpty());
}

QTEST_GUILESS_MAIN(tst_Hostile)

#include "tst_hostile.moc"
