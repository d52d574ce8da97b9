// SPDX-License-Identifier: LGPL-2.1-or-later
#include <envolo/content.h>
#include <envolo/headers.h>
#include <envolo/message.h>

#include "parsers/multipartsplitter.h"

#include <QTest>

using Envolo::Content;
namespace Headers = Envolo::Headers;

// Tests how a multipart body is cut into parts and how the resulting Content tree behaves when it
// is read, changed, written back or nested very deeply. The splitter is first run alone on raw
// bytes; later tests mostly go through parsed(), then check the children or compare
// encodedContent() with the input. Qt Test runs a slot once per row of the slot with the same name
// plus _data, and QFETCH finds the columns by name. Nodes are built anew for each row, so no state
// passes between tests.
class tst_Multipart : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void splitter_data();
    void splitter();
    void partsBecomeChildren();
    void partsCutAsRead_data();
    void partsCutAsRead();
    void partsOutliveTheirSource_data();
    void partsOutliveTheirSource();
    void categories_data();
    void categories();
    void childrenInheritFrozen();
    void unsplittableBecomesText_data();
    void unsplittableBecomesText();
    void otherTypesKeepTheirBody_data();
    void otherTypesKeepTheirBody();
    void missingContentType();
    void bodyIsMessage_data();
    void bodyIsMessage();
    void parseTwice();
    void writtenBack_data();
    void writtenBack();
    void writtenWithBodyBeforeParts();
    void nestingLimit();
    void hostile_data();
    void hostile();
};

namespace {

// The order matters: setContent() supplies the head and body that parse() splits, and frozen is
// set before parse(), which hands it on to the children it creates. The caller owns the returned
// root.
std::unique_ptr<Content> parsed(const QByteArray &raw, bool frozen = false)
{
    auto node = std::make_unique<Content>();
    node->setFrozen(frozen);
    node->setContent(raw);
    node->parse();
    return node;
}

// A multipart entity nested @p depth levels deep, each level with a boundary of its own
// (none a prefix of another), around one text leaf.
QByteArray nestedMultipart(int depth)
{
    QByteArray open;
    QByteArray close;
    for (int i = 0; i < depth; ++i) {
        const QByteArray boundary = "b" + QByteArray::number(i) + "x";
        // The trailing x keeps one boundary from being the start of another. The splitter accepts
        // a delimiter with more text behind it, so with plain b1 and b10 a line --b10 would also
        // count as a delimiter of level 1.
        open += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\n\n--" + boundary
            + "\n";
    }
    // Closes the innermost level first. Depth 2 ends in "leaf\n--b1x--\n\n--b0x--\n": one LF ends
    // the inner closing line, the next belongs to the outer delimiter. The writer uses the same
    // layout, so unfrozen trees can be compared byte for byte.
    for (int i = depth - 1; i >= 0; --i)
        close += "\n--b" + QByteArray::number(i) + "x--\n";
    return open + "Content-Type: text/plain\n\nleaf" + close;
}

// The depth of the deepest node below @p node, walked without recursion.
int treeDepth(Content *node)
{
    int depth = 0;
    // Follows first children only, so the result is the deepest level just for trees whose later
    // children go no deeper, as here. A node without children gives 0.
    while (!node->contents().isEmpty()) {
        node = node->contents().constFirst();
        ++depth;
    }
    return depth;
}

// The node types of a tree, depth first, with the depth of each as indentation.
QByteArray typeTree(Content *node, int indent = 0)
{
    // The "nested" row of writtenBack_data() gives multipart/mixed, then multipart/alternative
    // indented by 1, two text/plain by 2 and one text/plain by 1. Bodies are not in the dump, so
    // equal dumps mean equal types and shape only.
    QByteArray dump = QByteArray(indent, ' ') + node->contentType(true)->mimeType() + '\n';
    for (Content *child : node->contents())
        dump += typeTree(child, indent + 1);
    return dump;
}

} // namespace

// The LF before a delimiter belongs to the delimiter, not to the text in front of it, and the rest
// of a delimiter line is dropped. The other columns are compared even when ok is false, so they
// also fix what a failed split leaves behind.
void tst_Multipart::splitter_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("boundary");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("preamble");
    QTest::addColumn<QByteArrayList>("parts");
    QTest::addColumn<QByteArray>("epilogue");

    // The second part keeps its leading LF, "\ny", because that is the blank line which later
    // separates an empty head from the body. The epilogue keeps its final LF, as no delimiter
    // follows it.
    QTest::newRow("preamble-parts-epilogue")
        << QByteArray("pre\n--b\nA: 1\n\nx\n--b\n\ny\n--b--\nepi\n") << QByteArray("b") << true
        << QByteArray("pre") << QByteArrayList({ "A: 1\n\nx", "\ny" }) << QByteArray("epi\n");
    QTest::newRow("starts-with-delimiter")
        << QByteArray("--b\nx\n--b--\n") << QByteArray("b") << true << QByteArray()
        << QByteArrayList({ "x" }) << QByteArray();
    QTest::newRow("lf-before-first-delimiter")
        << QByteArray("\n--b\nx\n--b--\n") << QByteArray("b") << true << QByteArray()
        << QByteArrayList({ "x" }) << QByteArray();
    QTest::newRow("prefix-counts") << QByteArray("--bx\nx\n--b--") << QByteArray("b") << true
                                   << QByteArray() << QByteArrayList({ "x" }) << QByteArray();
    QTest::newRow("delimiter-inside-line")
        << QByteArray("--b\nsee text --b here\n--b--\n") << QByteArray("b") << true << QByteArray()
        << QByteArrayList({ "see text --b here" }) << QByteArray();
    // The --a at offset 1 does not stand at a line start and is no delimiter. The search goes on
    // to the one at offset 5, and the text passed over becomes the preamble.
    QTest::newRow("first-delimiter-inside-line")
        << QByteArray("x--a\n--a\n1\n--a--\n") << QByteArray("a") << true << QByteArray("x--a")
        << QByteArrayList({ "1" }) << QByteArray();
    QTest::newRow("no-closing-delimiter")
        << QByteArray("--b\nx\n--b\ny\nz\n") << QByteArray("b") << true << QByteArray()
        << QByteArrayList({ "x", "y\nz\n" }) << QByteArray();
    // One LF does two jobs: it ends the first delimiter line and introduces the second delimiter.
    // The part between them is empty, not missing, and still counts.
    QTest::newRow("empty-part-between-delimiters")
        << QByteArray("--b\n--b\nx\n--b--\n") << QByteArray("b") << true << QByteArray()
        << QByteArrayList({ "", "x" }) << QByteArray();
    QTest::newRow("cr-stays-in-part")
        << QByteArray("--b\r\nx\r\n--b--\r\nepi") << QByteArray("b") << true << QByteArray()
        << QByteArrayList({ "x\r" }) << QByteArray("epi");
    QTest::newRow("rest-of-delimiter-lines-skipped")
        << QByteArray("--b  junk\nx\n--b-- trailing\nepi") << QByteArray("b") << true
        << QByteArray() << QByteArrayList({ "x" }) << QByteArray("epi");
    QTest::newRow("closing-without-lf") << QByteArray("--b\nx\n--b--epi") << QByteArray("b") << true
                                        << QByteArray() << QByteArrayList({ "x" }) << QByteArray();
    QTest::newRow("case-sensitive")
        << QByteArray("--B\nx\n--b\ny\n--b--\n") << QByteArray("b") << true << QByteArray("--B\nx")
        << QByteArrayList({ "y" }) << QByteArray();
    // A closing delimiter ahead of the first opening one ends the attempt, even though a usable
    // --b follows on the next line.
    QTest::newRow("opens-with-closing-delimiter")
        << QByteArray("--b--\n--b\nx\n") << QByteArray("b") << false << QByteArray()
        << QByteArrayList() << QByteArray();
    QTest::newRow("no-delimiter") << QByteArray("text\n-- b\n") << QByteArray("b") << false
                                  << QByteArray() << QByteArrayList() << QByteArray();
    // No part can start without an LF after the delimiter, so this fails, but the preamble has
    // been taken by then and stays readable.
    QTest::newRow("delimiter-line-without-lf")
        << QByteArray("pre\n--b") << QByteArray("b") << false << QByteArray("pre")
        << QByteArrayList() << QByteArray();
    // The search goes on behind a match inside a line, past the line start within it.
    QTest::newRow("boundary-holding-lf")
        << QByteArray("x--a\n--a\n--a\n") << QByteArray("a\n--a") << false << QByteArray()
        << QByteArrayList() << QByteArray();
}

void tst_Multipart::splitter()
{
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, boundary);
    QFETCH(bool, ok);
    QFETCH(QByteArray, preamble);
    QFETCH(QByteArrayList, parts);
    QFETCH(QByteArray, epilogue);
    Envolo::Parser::MultipartSplitter splitter(source, boundary);
    QCOMPARE(splitter.parse(), ok);
    QCOMPARE(splitter.preamble(), preamble);
    QCOMPARE(QByteArrayList(splitter.parts().toList()), parts);
    QCOMPARE(splitter.epilogue(), epilogue);

    // The same among the dash lines of a larger array, which has some just outside the source.
    const QByteArray around = "\n-" + source + "\n--";
    // The index covers the whole of around, while the source starts at offset 2. For a source
    // starting with "--b", the dash line in around begins at offset 1, as "---b", and one more
    // follows the source; neither may change the result.
    const Envolo::Parser::DashLines lines(around, 0, around.size());
    QVERIFY(lines.covers(around, 2, source.size()));
    // fromRawData() does not copy, so around has to outlive the splitter. The last argument is the
    // offset of this view in the indexed array.
    Envolo::Parser::MultipartSplitter amongLines(
        QByteArray::fromRawData(around.constData() + 2, source.size()), boundary, &lines, 2);
    QCOMPARE(amongLines.parse(), ok);
    QCOMPARE(amongLines.preamble(), preamble);
    QCOMPARE(QByteArrayList(amongLines.parts().toList()), parts);
    QCOMPARE(amongLines.epilogue(), epilogue);
}

void tst_Multipart::partsBecomeChildren()
{
    auto node = parsed("Content-Type: multipart/mixed; boundary=b\n\n"
                       "pre\n--b\nA: 1\n\nx\n--b\n\ny\n--b--\nepi\n");
    QVERIFY(node->body().isEmpty());
    QCOMPARE(node->preamble(), QByteArray("pre"));
    QCOMPARE(node->epilogue(), QByteArray("epi\n"));
    const QVector<Content *> children = node->contents();
    QCOMPARE(children.size(), 2);
    QCOMPARE(children.at(0)->parent(), node.get());
    // The head keeps the LF of its last header line, and the blank line goes to neither side: "A:
    // 1\n\nx" becomes "A: 1\n" and "x". The part "\ny" starts with the blank line, so its head is
    // empty.
    QCOMPARE(children.at(0)->head(), QByteArray("A: 1\n"));
    QVERIFY(children.at(0)->hasHeader("A"));
    QCOMPARE(children.at(0)->body(), QByteArray("x"));
    QCOMPARE(children.at(1)->head(), QByteArray());
    QCOMPARE(children.at(1)->body(), QByteArray("y"));
    // Parts without a Content-Type are plain text.
    QCOMPARE(children.at(1)->contentType(false)->mimeType(), QByteArray("text/plain"));
    QCOMPARE(children.at(1)->contentType(false)->charset(), QByteArray("us-ascii"));
}

// Each part's head and body whichever part is the largest, on a body of its own or shared.
void tst_Multipart::partsCutAsRead_data()
{
    QTest::addColumn<QByteArray>("parts");
    QTest::addColumn<QByteArrayList>("cut"); // head|body of each child
    const QByteArray first = "--b\nA: 1\n\nlonglonglong\n--b\nB: 2\n\nx\n--b--\n";
    const QByteArrayList firstCut { "A: 1\n|longlonglong", "B: 2\n|x" };
    const QByteArray last = "--b\n\ny\n--b\nC: 3\n\nlonglonglong\n--b--\n";
    const QByteArrayList lastCut { "|y", "C: 3\n|longlonglong" };
    // The first part, "D: 4", has no blank line, so it is all head and its body is empty. The last
    // part is empty altogether, since the only LF between its two delimiter lines belongs to the
    // closing one.
    const QByteArray middle = "--b\nD: 4\n--b\nE: 5\n\n\nlonglonglong\n--b\n\n\nz\n--b\n\n--b--\n";
    const QByteArrayList middleCut { "D: 4|", "E: 5\n|\n\nlonglonglong", "|\n\nz", "|" };
    QTest::newRow("largest-first") << first << firstCut;
    QTest::newRow("largest-last") << last << lastCut;
    QTest::newRow("largest-between-odd-parts") << middle << middleCut;
}

void tst_Multipart::partsCutAsRead()
{
    QFETCH(QByteArray, parts);
    QFETCH(QByteArrayList, cut);
    const QByteArray raw = "Content-Type: multipart/mixed; boundary=b\n\n" + parts;
    for (const bool frozen : { false, true }) {
        auto node = parsed(raw, frozen);
        QByteArrayList seen;
        for (Content *child : node->contents())
            seen.append(child->head() + '|' + child->body());
        QCOMPARE(seen, cut);
    }
}

// What a part holds stays its own when the bytes it was read from change or go.
enum class SourceLoss { CallerArrayChanged, RawViewOverwritten, RawBodyOverwritten, TreeDeleted };
// Lets the enum be stored in a QVariant, as test data columns require. It has to stand at
// namespace scope, before the first use as a column type.
Q_DECLARE_METATYPE(SourceLoss)

void tst_Multipart::partsOutliveTheirSource_data()
{
    QTest::addColumn<SourceLoss>("loss");
    QTest::newRow("caller-array-changed") << SourceLoss::CallerArrayChanged;
    QTest::newRow("raw-view-overwritten") << SourceLoss::RawViewOverwritten;
    QTest::newRow("raw-body-overwritten") << SourceLoss::RawBodyOverwritten;
    QTest::newRow("tree-deleted") << SourceLoss::TreeDeleted;
}

void tst_Multipart::partsOutliveTheirSource()
{
    QFETCH(SourceLoss, loss);
    char bytes[] = "Content-Type: multipart/mixed; boundary=b\n\n--b\n\nx\n--b\n\nz\n"
                   "--b\nContent-Type: message/rfc822\n\nSubject: s\n\ny\n--b--\n";
    const int size = int(sizeof(bytes)) - 1;
    QByteArray raw = loss == SourceLoss::CallerArrayChanged || loss == SourceLoss::TreeDeleted
        ? QByteArray(bytes, size)
        : QByteArray::fromRawData(bytes, size);
    std::unique_ptr<Content> root;
    if (loss == SourceLoss::RawBodyOverwritten) {
        const int bodyStart = raw.indexOf("\n\n") + 2;
        root = std::make_unique<Content>();
        // bodyStart lies behind the blank line, so left(bodyStart - 1) keeps the head's final LF
        // and drops the blank line. left() copies, which makes the body set next the one view of
        // bytes in this node.
        root->setHead(raw.left(bodyStart - 1));
        root->setBody(QByteArray::fromRawData(bytes + bodyStart, size - bodyStart));
        root->parse();
    } else {
        root = parsed(raw);
    }
    std::unique_ptr<Content> first(root->contents().at(0));
    // Fetched before the removal below, which moves the later parts down by one: afterwards index
    // 0 is the part holding z.
    const QSharedPointer<Envolo::Message> message = root->contents().at(2)->bodyAsMessage();
    QVERIFY(message);
    // With del false the node is detached but not deleted, which leaves first as its owner and
    // lets it outlive root in the TreeDeleted case.
    root->removeContent(first.get(), /*del=*/false);
    switch (loss) {
    case SourceLoss::CallerArrayChanged:
        raw.fill('#');
        break;
    case SourceLoss::RawViewOverwritten:
    case SourceLoss::RawBodyOverwritten:
        // This write bypasses QByteArray, so no copy-on-write takes place: a node still looking at
        // bytes would now read '#'.
        std::fill(bytes, bytes + size, '#');
        break;
    case SourceLoss::TreeDeleted:
        root.reset();
        break;
    }
    QCOMPARE(first->body(), QByteArray("x"));
    QCOMPARE(first->decodedContent(), QByteArray("x"));
    QCOMPARE(message->head(), QByteArray("Subject: s\n"));
    QCOMPARE(message->body(), QByteArray("y"));
    QCOMPARE(message->encodedContent(), QByteArray("Subject: s\n\ny"));
    if (root)
        QCOMPARE(root->contents().at(0)->body(), QByteArray("z"));
}

void tst_Multipart::categories_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<int>("category");
    QTest::newRow("alternative") << QByteArray("multipart/alternative")
                                 << int(Headers::CategoryAlternativePart);
    QTest::newRow("alternative-any-case")
        << QByteArray("Multipart/ALTERNATIVE") << int(Headers::CategoryAlternativePart);
    QTest::newRow("mixed") << QByteArray("multipart/mixed") << int(Headers::CategoryMixedPart);
    QTest::newRow("related") << QByteArray("multipart/related") << int(Headers::CategoryMixedPart);
}

void tst_Multipart::categories()
{
    QFETCH(QByteArray, type);
    QFETCH(int, category);
    // The row's type goes on the outer entity only; the inner one stays multipart/mixed. This
    // tells a category taken from the direct parent from one taken from the root: in the
    // alternative rows the inner leaf is still a mixed part.
    auto node = parsed("Content-Type: " + type
        + "; boundary=o\n\n--o\n\nplain\n"
          "--o\nContent-Type: multipart/mixed; boundary=i\n\n--i\n\ninner\n--i--\n"
          "--o--\n");
    QCOMPARE(int(node->contentType(false)->category()), int(Headers::CategoryContainer));
    const QVector<Content *> children = node->contents();
    QCOMPARE(children.size(), 2);
    QCOMPARE(int(children.at(0)->contentType(false)->category()), category);
    // A part that is itself multipart gets the part category, not the container one.
    QCOMPARE(children.at(1)->contents().size(), 1);
    QCOMPARE(int(children.at(1)->contentType(false)->category()), category);
    QCOMPARE(int(children.at(1)->contents().at(0)->contentType(false)->category()),
        int(Headers::CategoryMixedPart));
}

void tst_Multipart::childrenInheritFrozen()
{
    // Delimiter lines with trailing text and no LF after the closing one are not what the
    // writer produces; a frozen tree keeps them anyway.
    const QByteArray raw = "Content-Type: multipart/mixed; boundary=b\n\n"
                           "--b junk\nX-A:   a\n\nx\n--b\n\ny\n--b-- end";
    auto node = parsed(raw, true);
    QCOMPARE(node->contents().size(), 2);
    for (Content *child : node->contents())
        QVERIFY(child->isFrozen());
    node->assemble();
    QCOMPARE(node->encodedContent(), raw);
    QCOMPARE(node->contents().at(0)->encodedContent(), QByteArray("X-A:   a\n\nx"));

    auto thawed = parsed(raw);
    QVERIFY(!thawed->contents().at(0)->isFrozen());
    // Without frozen the delimiter lines are written anew: "--b junk" becomes "--b", and "--b--
    // end" becomes "--b--" with an LF. The part's head is still the stored text, three blanks
    // included, as assemble() was not called.
    QCOMPARE(thawed->encodedContent(),
        QByteArray("Content-Type: multipart/mixed; boundary=b\n\n"
                   "--b\nX-A:   a\n\nx\n--b\n\ny\n--b--\n"));
}

void tst_Multipart::unsplittableBecomesText_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::newRow("no-boundary") << QByteArray("Content-Type: multipart/mixed\n\n--b\nx\n--b--\n");
    QTest::newRow("empty-boundary")
        << QByteArray("Content-Type: multipart/mixed; boundary=\"\"\n\n--\nx\n");
    QTest::newRow("opens-with-closing")
        << QByteArray("Content-Type: multipart/mixed; boundary=b\n\n--b--\nx\n");
    QTest::newRow("no-delimiter") << QByteArray(
        "Content-Type: multipart/mixed; boundary=b\n\njust text\n");
}

void tst_Multipart::unsplittableBecomesText()
{
    QFETCH(QByteArray, raw);
    Content node;
    node.setContent(raw);
    const QByteArray body = node.body();
    node.setPreamble("P");
    node.setEpilogue("E");
    node.parse();
    QCOMPARE(node.contentType(false)->mimeType(), QByteArray("text/plain"));
    QCOMPARE(node.contentType(false)->charset(), QByteArray("US-ASCII"));
    QVERIFY(node.contents().isEmpty());
    QCOMPARE(node.body(), body);
    QCOMPARE(node.preamble(), QByteArray("P"));
    QCOMPARE(node.epilogue(), QByteArray("E"));
    // The type changed in the parsed header, but without assemble() the stored head, still naming
    // multipart/mixed, is what gets written. P and E stay out of the output, as there are no parts
    // to stand around.
    QCOMPARE(node.encodedContent(), raw);
}

void tst_Multipart::otherTypesKeepTheirBody_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::newRow("image") << QByteArray("image/png");
    QTest::newRow("octet-stream") << QByteArray("application/octet-stream");
    QTest::newRow("other-message") << QByteArray("message/partial");
}

void tst_Multipart::otherTypesKeepTheirBody()
{
    QFETCH(QByteArray, type);
    // Body and head hold all that a split needs, so it is the media type alone that keeps this
    // body whole.
    const QByteArray body = "--b\nA: 1\n\nx\n--b--\n";
    auto node = parsed("Content-Type: " + type + "; boundary=b\n\n" + body);
    QCOMPARE(node->body(), body);
    QVERIFY(node->contents().isEmpty());
    QCOMPARE(node->contentType(false)->mimeType(), type);
}

void tst_Multipart::missingContentType()
{
    auto node = parsed("A: b\n\nbody\n");
    QCOMPARE(node->headers().size(), 2);
    QCOMPARE(node->contentType(false)->mimeType(), QByteArray("text/plain"));
    QCOMPARE(node->contentType(false)->charset(), QByteArray("us-ascii"));
    node->assemble();
    QCOMPARE(node->encodedContent(),
        QByteArray("A: b\nContent-Type: text/plain; charset=\"us-ascii\"\n\nbody\n"));
}

void tst_Multipart::bodyIsMessage_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<bool>("isMessage");
    QTest::newRow("rfc822") << QByteArray("Content-Type: message/rfc822\n") << true;
    QTest::newRow("any-case") << QByteArray("Content-Type: Message/RFC822\n") << true;
    QTest::newRow("partial") << QByteArray("Content-Type: message/partial\n") << false;
    QTest::newRow("no-content-type") << QByteArray("X-A: b\n") << false;
}

void tst_Multipart::bodyIsMessage()
{
    QFETCH(QByteArray, head);
    QFETCH(bool, isMessage);
    Content node;
    node.setHead(head);
    QVERIFY(!node.bodyIsMessage()); // nothing parsed yet
    node.parse();
    QCOMPARE(node.bodyIsMessage(), isMessage);
    // Without a Content-Type the answer is false, and none is made for asking.
    node.removeHeader("Content-Type");
    // parse() gave even the row without a Content-Type a default one, so the removal above takes a
    // header away in every row. The count is taken after it, to show that asking adds none back.
    const int headerCount = node.headers().size();
    QVERIFY(!node.bodyIsMessage());
    QCOMPARE(node.headers().size(), headerCount);
}

void tst_Multipart::parseTwice()
{
    auto node = parsed("Subject: s\nContent-Type: text/plain; charset=utf-8\n\nbody\n");
    const int headerCount = node->headers().size();
    const QByteArray once = node->encodedContent();
    node->parse();
    QCOMPARE(node->headers().size(), headerCount);
    QCOMPARE(node->encodedContent(), once);
    QCOMPARE(node->contentType(false)->charset(), QByteArray("utf-8"));
}

// These inputs already have the writer's layout: nothing behind a boundary on its line, and a
// closing delimiter with its LF. An unfrozen tree normalises other layouts, so they would not come
// back byte for byte.
void tst_Multipart::writtenBack_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::newRow("two-parts") << QByteArray(
        "Content-Type: multipart/mixed; boundary=b\n\n--b\nA: 1\n\nx\n--b\n\ny\n"
        "--b--\n");
    QTest::newRow("preamble-and-epilogue")
        << QByteArray("Content-Type: multipart/mixed; boundary=b\n\npre\nlines\n--b\n\nx\n--b--\n"
                      "epi\nlogue\n");
    QTest::newRow("nested") << QByteArray(
        "Content-Type: multipart/mixed; boundary=o\n\n--o\n"
        "Content-Type: multipart/alternative; boundary=i\n\n--i\n\na\n--i\n\nb\n"
        "--i--\n\n--o\n\nc\n--o--\n");
    QTest::newRow("parts-with-empty-head-and-body")
        << QByteArray("Content-Type: multipart/mixed; boundary=b\n\n--b\n\n\n--b\n\n\n--b--\n");
    QTest::newRow("parts-end-with-lf")
        << QByteArray("Content-Type: multipart/mixed; boundary=b\n\n--b\n\nx\n\n--b\n\ny\n\n"
                      "--b--\n");
    // The splitter reports an empty preamble with or without an LF before the first delimiter, yet
    // this row has one LF more there than "two-parts" and must get it back.
    QTest::newRow("body-starts-with-empty-line")
        << QByteArray("Content-Type: multipart/mixed; boundary=b\n\n\n--b\n\nx\n--b--\n");
}

void tst_Multipart::writtenBack()
{
    QFETCH(QByteArray, raw);
    QCOMPARE(parsed(raw)->encodedContent(), raw);
    QCOMPARE(parsed(raw, true)->encodedContent(), raw);

    // Assembled and read again, the tree keeps its shape and its leaves.
    auto first = parsed(raw);
    first->assemble();
    auto second = parsed(first->encodedContent());
    QCOMPARE(typeTree(second.get()), typeTree(first.get()));
}

void tst_Multipart::writtenWithBodyBeforeParts()
{
    auto node = parsed("Content-Type: multipart/mixed; boundary=b\n\n--b\n\n1\n--b\n\n2\n--b--\n");
    QCOMPARE(node->encodedBody(), QByteArray("\n--b\n\n1\n--b\n\n2\n--b--\n"));
    node->setBody("text");
    node->setPreamble("pre");
    // The body comes first and the preamble follows with nothing between them; the LF after "pre"
    // is the one that belongs to the first delimiter.
    QCOMPARE(node->encodedBody(), QByteArray("textpre\n--b\n\n1\n--b\n\n2\n--b--\n"));
}

void tst_Multipart::nestingLimit()
{
    const QByteArray raw = nestedMultipart(150);
    for (bool frozen : { false, true }) {
        auto root = parsed(raw, frozen);
        // The root is level 0 and each split adds one, so splitting b0x to b99x puts the deepest
        // node at 100. It holds the entity with boundary b100x unsplit, and 50 of the 150 levels
        // remain inside its body.
        QCOMPARE(treeDepth(root.get()), 100);
        Content *deepest = root.get();
        while (!deepest->contents().isEmpty())
            deepest = deepest->contents().constFirst();
        // Kept as stored, still multipart, nothing lost.
        QVERIFY(deepest->contentType(false)->isMultipart());
        QVERIFY(deepest->body().startsWith("--b100x\nContent-Type: multipart/mixed;"));
        QVERIFY(deepest->body().endsWith("\n--b101x--\n\n--b100x--\n"));
        QCOMPARE(root->encodedContent(), raw);
    }
}

void tst_Multipart::hostile_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<int>("children");
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("frozen");
    const QByteArray head = "Content-Type: multipart/mixed; boundary=b\n\n";
    // The limit counts multipart levels and embedded messages alike: this row and the next both
    // stop at depth 100, with the rest kept in the deepest node.
    QTest::newRow("nested-100000-deep") << nestedMultipart(100000) << 1 << 100 << false;
    QTest::newRow("nested-messages-100000-deep")
        << QByteArray("Content-Type: message/rfc822\n\n").repeated(100000) + "leaf\n"
        << 1 << 100 << false;
    // Each LF ends one delimiter line and introduces the next delimiter, so 100000 openings give
    // 100000 empty parts. The frozen tree writes these bytes back as they were.
    QTest::newRow("100000-empty-parts") << head + QByteArray("--b\n").repeated(100000) + "--b--\n"
                                        << 100000 << 1 << true;
    QTest::newRow("no-closing-delimiter")
        << head + "--b\n\n" + QByteArray("line of text\n").repeated(100000) << 1 << 1 << true;
    // One line holds 200000 occurrences of --a, none at a line start. All are passed over, leaving
    // a single part.
    QTest::newRow("one-character-boundary")
        << "Content-Type: multipart/mixed; boundary=a\n\n--a\n\n"
            + QByteArray("x--a--a").repeated(100000) + "\n--a--\n"
        << 1 << 1 << true;
    // The outermost entity takes every --b line as its own delimiter, so the inner entities become
    // 100000 siblings instead of levels. Each is left with no delimiter in its own body, cannot be
    // split, and the depth stays 1.
    QTest::newRow("same-boundary-nested-100000")
        << head + QByteArray("--b\nContent-Type: multipart/mixed; boundary=b\n\n").repeated(100000)
        << 100000 << 1 << true;
}

void tst_Multipart::hostile()
{
    QFETCH(QByteArray, raw);
    QFETCH(int, children);
    QFETCH(int, depth);
    QFETCH(bool, frozen);
    auto root = parsed(raw, frozen);
    QCOMPARE(root->contents().size(), children);
    QCOMPARE(treeDepth(root.get()), depth);
    QCOMPARE(root->encodedContent(), raw);
    root.reset();
}

// The class uses Q_OBJECT inside a source file, so its moc output has to be included after the
// class, as below.
QTEST_GUILESS_MAIN(tst_Multipart)
#include "tst_multipart.moc"
