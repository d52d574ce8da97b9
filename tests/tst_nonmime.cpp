// SPDX-License-Identifier: LGPL-2.1-or-later
#include "parsers/nonmimeparser.h"
#include "testutil.h"

#include <envolo/content.h>
#include <envolo/headerparsing.h>
#include <envolo/headers.h>
#include <envolo/util.h>
#include <tessara/codecs.h>

#include "tessara/codecs_p.h"

#include <QRandomGenerator>
#include <QTest>

#include <memory>

using Envolo::Content;
using Envolo::Parser::NonMimeParser;
using Envolo::Parser::UUEncoded;
using Envolo::Parser::YENCEncoded;

namespace {

// Uuencoded by an independent encoder (Python's binascii).
const QByteArray foxText("The quick brown fox jumps over the lazy dog. "
                         "The quick brown fox jumps over the lazy dog. 0123456789");
// Each data line opens with a length character, 32 plus the number of bytes. "M" is 77, so 45
// bytes; "*" is 42, so 10. Together 45 + 45 + 10 gives the 100 bytes of foxText, and the "`" line
// stands for zero bytes and closes the data. The first M line holds exactly one copy of the
// sentence, which rebuildPiece relies on.
const QByteArray foxLines("M5&AE('%U:6-K(&)R;W=N(&9O>\"!J=6UP<R!O=F5R('1H92!L87IY(&1O9RX@\n"
                          "M5&AE('%U:6-K(&)R;W=N(&9O>\"!J=6UP<R!O=F5R('1H92!L87IY(&1O9RX@\n"
                          "*,#$R,S0U-C<X.0``\n`\n");
const QByteArray jugsText("Pack my box with five dozen liquor jugs! Yes. "
                          "Pack my box with five dozen liquor jugs! Yes. !");
// The text is 93 bytes, split 45 + 45 + 3 ("#" is 35, so 3). The sentence with its blank is 46
// bytes long, so the line breaks fall at other places than in foxLines. The length of 93 also
// matters to the padding check in rebuildKeepsEachFile.
const QByteArray jugsLines("M4&%C:R!M>2!B;W@@=VET:\"!F:79E(&1O>F5N(&QI<75O<B!J=6=S(2!997,N\n"
                           "M(%!A8VL@;7D@8F]X('=I=&@@9FEV92!D;WIE;B!L:7%U;W(@:G5G<R$@665S\n"
                           "#+B`A\n`\n");

// The text, files and part numbers a parser found, against the columns of the current row.
void compareFiles(const NonMimeParser &parser)
{
    // QFETCH reads the current row of the running test function, so a caller's data function must
    // declare these five columns with these names and types. A failing QCOMPARE returns from this
    // helper alone and not from the test, which is why callers run it as their last step.
    QFETCH(QByteArray, text);
    QFETCH(QByteArrayList, names);
    QFETCH(QByteArrayList, contents);
    QFETCH(int, number);
    QFETCH(int, total);

    QCOMPARE(parser.text(), text);
    QCOMPARE(QByteArrayList(parser.fileNames().toList()), names);
    QCOMPARE(QByteArrayList(parser.fileContents().toList()), contents);
    // The types run parallel to the names, so a count that differs would pair a file with the
    // wrong type.
    QCOMPARE(parser.fileTypes().size(), names.size());
    QCOMPARE(parser.partNumber(), number);
    QCOMPARE(parser.partTotal(), total);
}

// yEnc of @p data in lines of @p lineLength with @p lineEnd, written here: each byte plus 42,
// NUL, LF, CR and "=" escaped.
QByteArray yencFile(const QByteArray &data, int lineLength, const QByteArray &lineEnd)
{
    // "size" is the length of the data before escaping, which is what the decoder compares its
    // output with. The line end is passed in so that the same data can be tested with LF and CRLF.
    QByteArray out = "=ybegin line=" + QByteArray::number(lineLength)
        + " size=" + QByteArray::number(data.size()) + " name=f" + lineEnd;
    int column = 0;
    for (const char byte : data) {
        // The sum wraps at 256, and the cast to uchar keeps a negative char from upsetting it. 'a'
        // (97) becomes 0x8B, 0xD6 (214) becomes NUL and is therefore escaped, and 0x13 (19)
        // becomes "=" and is written as "=}", because 61 + 64 is 125.
        const char c = char(uchar(byte) + 42);
        if (c == '\0' || c == '\n' || c == '\r' || c == '=')
            out += '=' + QByteArray(1, char(uchar(c) + 64));
        else
            out += c;
        // The column counts source bytes, not written ones. An escaped byte takes two characters
        // but one column, so a written line can be up to twice as long as lineLength.
        if (++column == lineLength) {
            out += lineEnd;
            column = 0;
        }
    }
    // Data that is empty or an exact multiple of lineLength has already had its last line ended,
    // and a second line end here would add an empty line.
    if (column)
        out += lineEnd;
    return out + "=yend size=" + QByteArray::number(data.size()) + lineEnd;
}

// What a yEnc parse of @p source gives at the current vector level, as one string.
QByteArray yencOutcome(const QByteArray &source)
{
    // Success flag, remaining text and decoded contents are put into one string so that two runs
    // can be compared with a single test. Names and part numbers are left out of the comparison.
    YENCEncoded parser(source);
    const bool ok = parser.parse();
    return QByteArray(ok ? "ok " : "failed ") + parser.text() + " files "
        + QByteArrayList(parser.fileContents().toList()).join(" | ");
}

// Empty when every vector level gives what the scalar path gives on @p source, else the input.
QByteArray yencDisagreement(const QByteArray &source)
{
    using Tessara::Internal::SimdLevel;
    // The scalar result is the reference and has to be taken first. The limit stays in force after
    // the call: on agreement it is left at Avx2, on a difference at the level that differed.
    Tessara::Internal::limitSimdLevel(SimdLevel::Scalar);
    const QByteArray scalar = yencOutcome(source);
    for (const SimdLevel level : { SimdLevel::Sse2, SimdLevel::Ssse3, SimdLevel::Avx2 }) {
        Tessara::Internal::limitSimdLevel(level);
        if (yencOutcome(source) != scalar)
            return "level " + QByteArray::number(int(level)) + " input "
                + source.toPercentEncoding();
    }
    return QByteArray();
}

QByteArray repeated(const QByteArray &line, int count)
{
    QByteArray result;
    for (int i = 0; i < count; ++i)
        result += line;
    return result;
}

// A parsed node from @p head and @p body.
std::unique_ptr<Content> parsed(const QByteArray &head, const QByteArray &body)
{
    // The head has to end with its own line end, because the "\n" put between head and body is the
    // empty line that separates them. Content::parse() is what looks for embedded files, so the
    // returned node may already have been turned into a multipart or a partial message.
    std::unique_ptr<Content> node(new Content);
    node->setContent(head + "\n" + body);
    node->parse();
    return node;
}

// The body of a corpus message, LF line ends, and its raw Subject value.
bool corpusBody(const QString &relative, QByteArray &body, QByteArray &subject)
{
    const QString dir = TestUtil::corpusDir();
    // False means that there is no corpus directory or that the file is missing or empty; body and
    // subject are then left as they were. Callers turn this into a skip, so the tests still run
    // where the corpus is not installed.
    if (dir.isEmpty())
        return false;
    const QByteArray raw = TestUtil::toLf(TestUtil::readFile(dir + QLatin1Char('/') + relative));
    if (raw.isEmpty())
        return false;
    QByteArray head;
    // The conversion to LF comes before the split, so the parsers get bodies without CR, even from
    // messages stored with CRLF.
    Envolo::HeaderParsing::extractHeaderAndBody(raw, head, body);
    subject = Envolo::extractHeader(head, "Subject");
    return true;
}

} // namespace

// Qt Test runs each slot, once per row where a slot of the same name with "_data" exists. The
// first tests call the parser helpers and the two parsers directly; the rebuild tests go through
// Content::parse() and check the node tree made from the parsers' results. Tests with "corpus" in
// their name need sample messages and skip themselves without them. The tests share no data
// members, but the vector level limit set by the yEnc comparison is global state and outlives a
// test.
class tst_NonMime : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void mimeTypeForFileName_data();
    void mimeTypeForFileName();
    void yencParameter_data();
    void yencParameter();
    void uuencode_data();
    void uuencode();
    void uuencodeBlocksDecodeApart();
    void yenc_data();
    void yenc();
    void yencNumbersStayAfterFailure();
    void yencVectorPathsMatchScalar_data();
    void yencVectorPathsMatchScalar();
    void hostileInput();
    void corpusUuencode_data();
    void corpusUuencode();
    void corpusYencPieces();
    void rebuildUuencode();
    void rebuildKeepsEachFile();
    void rebuildPiece_data();
    void rebuildPiece();
    void rebuildYenc();
    void rebuildYencPiece();
    void rebuildLeavesPlainText();
    void rebuildManyFiles();
    void rebuildCorpus_data();
    void rebuildCorpus();
};

void tst_NonMime::mimeTypeForFileName_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("type");
    QTest::newRow("upper-jpg") << QByteArray("x.JPG") << QByteArray("image/jpeg");
    QTest::newRow("jpeg") << QByteArray("x.jpeg") << QByteArray("image/jpeg");
    QTest::newRow("gif") << QByteArray("a.gif") << QByteArray("image/gif");
    QTest::newRow("png") << QByteArray("a.Png") << QByteArray("image/png");
    QTest::newRow("tif") << QByteArray("a.tif") << QByteArray("image/tiff");
    QTest::newRow("xpm") << QByteArray("a.xpm") << QByteArray("image/x-xpixmap");
    QTest::newRow("xbm") << QByteArray("a.xbm") << QByteArray("image/x-xbitmap");
    QTest::newRow("bmp") << QByteArray("a.bmp") << QByteArray("image/bmp");
    QTest::newRow("cpp") << QByteArray("x.cpp") << QByteArray("text/plain");
    QTest::newRow("h") << QByteArray("x.h") << QByteArray("text/plain");
    QTest::newRow("asc") << QByteArray("sig.asc") << QByteArray("text/plain");
    QTest::newRow("htm") << QByteArray("index.htm") << QByteArray("text/html");
    // The type comes from what follows the last dot, so "a.txt.gz" is looked up as "gz" and not as
    // "txt". An unknown, empty or missing extension falls back to application/octet-stream.
    QTest::newRow("last-dot-counts")
        << QByteArray("x.tar.gz") << QByteArray("application/octet-stream");
    QTest::newRow("txt-then-gz") << QByteArray("a.txt.gz")
                                 << QByteArray("application/octet-stream");
    QTest::newRow("no-dot") << QByteArray("README") << QByteArray("application/octet-stream");
    QTest::newRow("empty") << QByteArray() << QByteArray("application/octet-stream");
    QTest::newRow("trailing-dot") << QByteArray("a.") << QByteArray("application/octet-stream");
    // The blank counts as part of the extension, and "txt " is not "txt". This matters because a
    // blank at the end of a yEnc name line stays in the file name, as corpusYencPieces shows.
    QTest::newRow("trailing-blank")
        << QByteArray("a.txt ") << QByteArray("application/octet-stream");
}

void tst_NonMime::mimeTypeForFileName()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, type);
    QCOMPARE(NonMimeParser::mimeTypeForFileName(name), type);
}

void tst_NonMime::yencParameter_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");
    // In the failing rows the expected value is -7, the number the test stores before the call.
    // They check that a failed lookup leaves the output argument alone as well as returning false.
    const QByteArray begin("=ybegin line=128 size=3 name=a b.txt\n");
    QTest::newRow("size") << begin << QByteArray("size") << true << 3;
    QTest::newRow("line") << begin << QByteArray("line") << true << 128;
    QTest::newRow("absent") << begin << QByteArray("part") << false << -7;
    QTest::newRow("cr-ends-field")
        << QByteArray("=yend size=42\r\n") << QByteArray("size") << true << 42;
    QTest::newRow("tab-ends-field") << QByteArray("size=7\tx") << QByteArray("size") << true << 7;
    // A value counts only when something ends it: a blank, tab, CR or LF in the rows here. Without
    // an end the number might be cut short, so "size=3" at the very end of the data is refused.
    QTest::newRow("no-end-of-field")
        << QByteArray("=yend size=3") << QByteArray("size") << false << -7;
    QTest::newRow("empty-value") << QByteArray("size= \n") << QByteArray("size") << false << -7;
    QTest::newRow("not-a-digit") << QByteArray("size=x3 \n") << QByteArray("size") << false << -7;
    // The field runs to the blank and the number is read after its last "=", so "name=a=12" gives
    // 12.
    QTest::newRow("value-after-last-equals")
        << QByteArray("name=a=12 \n") << QByteArray("name") << true << 12;
    // In "sizes=3" the name is followed by "s" and not by "=", so the search goes on and finds
    // "size=5".
    QTest::newRow("name-must-be-followed-by-equals")
        << QByteArray("sizes=3 size=5\n") << QByteArray("size") << true << 5;
    // The value does not fit an int, whose largest value is 2147483647. It has to fail, since a
    // wrapped number would pass for a real size.
    QTest::newRow("four-billion") << QByteArray("size=4000000000 \n") << QByteArray("size") << false
                                  << -7;
}

void tst_NonMime::yencParameter()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, name);
    QFETCH(bool, ok);
    QFETCH(int, value);
    int read = -7;
    QCOMPARE(Envolo::Parser::yencParameter(line, name, read), ok);
    QCOMPARE(read, value);
}

void tst_NonMime::uuencode_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("subject");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArrayList>("names");
    QTest::addColumn<QByteArrayList>("contents");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("total");

    // Two M lines are enough for a block to be accepted. They are not valid uuencoded data, which
    // shows that the parser goes by the shape of the lines and leaves decoding to others.
    const QByteArray twoM("M1\nM2\n`\n");
    // Body lines with neither a begin nor an end line, as in the middle piece of a file that was
    // split over several messages.
    const QByteArray piece = repeated("Mxx\n", 20);
    QTest::newRow("file-between-text")
        << QByteArray("Hello\nbegin 644 a.gif\n" + twoM + "end\nBye\n") << QByteArray() << true
        << QByteArray("Hello\nBye\n") << QByteArrayList({ "a.gif" }) << QByteArrayList({ twoM })
        << -1 << -1;
    QTest::newRow("two-files") << QByteArray(
        "begin 644 a.txt\n" + twoM + "end\nmid\nbegin 600 b.png\n" + twoM + "end\n")
                               << QByteArray("x") << true << QByteArray("mid\n")
                               << QByteArrayList({ "a.txt", "b.png" })
                               << QByteArrayList({ twoM, twoM }) << -1 << -1;
    // The last line of a body may lack its LF, and the block still counts as complete. The yEnc
    // parser is stricter: see the row "yend-without-lf".
    QTest::newRow("end-line-without-lf")
        << QByteArray("Hi\nbegin 644 a\n" + twoM + "end") << QByteArray() << true
        << QByteArray("Hi\n") << QByteArrayList({ "a" }) << QByteArrayList({ twoM }) << -1 << -1;
    // The name runs up to the LF, so a CR before it stays in. Callers have to convert line ends
    // first if they want a usable name; the yEnc parser stops at the CR by itself.
    QTest::newRow("cr-stays-in-name")
        << QByteArray("begin 644 a.gif\r\n" + twoM + "end\n") << QByteArray() << true
        << QByteArray() << QByteArrayList({ "a.gif\r" }) << QByteArrayList({ twoM }) << -1 << -1;
    QTest::newRow("begin-line-without-name")
        << QByteArray("begin 644\n" + twoM + "end\n") << QByteArray() << true << QByteArray()
        << QByteArrayList({ "" }) << QByteArrayList({ twoM }) << -1 << -1;
    QTest::newRow("begin-not-at-line-start")
        << QByteArray("xbegin 644 a\n" + twoM + "end\n") << QByteArray() << false
        << QByteArray("xbegin 644 a\n" + twoM + "end\n") << QByteArrayList() << QByteArrayList()
        << -1 << -1;
    // Only the first match of the begin pattern is looked at.
    QTest::newRow("first-begin-match-decides")
        << QByteArray("see xbegin 644 x\nbegin 644 a\n" + twoM + "end\n") << QByteArray() << false
        << QByteArray("see xbegin 644 x\nbegin 644 a\n" + twoM + "end\n") << QByteArrayList()
        << QByteArrayList() << -1 << -1;
    QTest::newRow("begin-line-without-lf")
        << QByteArray("text\nbegin 644 a") << QByteArray() << false
        << QByteArray("text\nbegin 644 a") << QByteArrayList() << QByteArrayList() << -1 << -1;
    // One M line is not enough. Ordinary text with a begin line, an end line and a single line
    // that happens to start with "M" is left alone, and the whole source comes back as text.
    QTest::newRow("only-first-line-is-m") << QByteArray("begin 644 a\nMabc\nend\n") << QByteArray()
                                          << false << QByteArray("begin 644 a\nMabc\nend\n")
                                          << QByteArrayList() << QByteArrayList() << -1 << -1;
    QTest::newRow("end-right-after-begin")
        << QByteArray("begin 644 a\nend\n") << QByteArray() << false
        << QByteArray("begin 644 a\nend\n") << QByteArrayList() << QByteArrayList() << -1 << -1;
    // This row and the next pin the limit from both sides: with two M lines in the block, ten
    // lines that start otherwise are accepted and eleven are refused.
    const QByteArray tenOther("begin 644 a\nMa\nMb\n" + repeated("x\n", 10) + "end\n");
    QTest::newRow("ten-other-lines")
        << tenOther << QByteArray() << true << QByteArray() << QByteArrayList({ "a" })
        << QByteArrayList({ "Ma\nMb\n" + repeated("x\n", 10) }) << -1 << -1;
    const QByteArray elevenOther("begin 644 a\nMa\nMb\n" + repeated("x\n", 11) + "end\n");
    QTest::newRow("eleven-other-lines") << elevenOther << QByteArray() << false << elevenOther
                                        << QByteArrayList() << QByteArrayList() << -1 << -1;
    // There is no begin line, so the numbers come from the subject: "(2/5)" gives part 2 of 5. The
    // name is empty because a middle piece carries none.
    QTest::newRow("piece-from-subject")
        << piece << QByteArray("pic (2/5)") << true << QByteArray() << QByteArrayList({ "" })
        << QByteArrayList({ piece }) << 2 << 5;
    QTest::newRow("single-piece") << piece << QByteArray("pic (1/1)") << true << QByteArray()
                                  << QByteArrayList({ "" }) << QByteArrayList({ piece }) << 1 << 1;
    // With an empty subject the same lines are accepted without numbers, while the next row, with
    // a subject that holds no numbers, is refused. An empty subject and one without numbers are
    // thus two separate cases.
    QTest::newRow("piece-without-subject")
        << piece << QByteArray() << true << QByteArray() << QByteArrayList({ "" })
        << QByteArrayList({ piece }) << -1 << -1;
    QTest::newRow("piece-subject-without-numbers")
        << piece << QByteArray("pic") << false << piece << QByteArrayList() << QByteArrayList()
        << -1 << -1;
    const QByteArray shortPiece = repeated("Mxx\n", 15);
    // Fifteen M lines are still refused even though the subject has numbers, while the twenty
    // lines of the rows above pass. The limit lies above fifteen.
    QTest::newRow("piece-needs-fifteen-m-lines")
        << shortPiece << QByteArray("pic (2/5)") << false << shortPiece << QByteArrayList()
        << QByteArrayList() << -1 << -1;
    // Once a complete file has been found, later M lines without a begin line are plain text. The
    // numbers in the subject are then not used, so both stay at -1.
    const QByteArray pieceSecond("begin 644 a\n" + twoM + "end\n" + piece);
    QTest::newRow("piece-only-as-first-block")
        << pieceSecond << QByteArray("pic (2/5)") << true << piece << QByteArrayList({ "a" })
        << QByteArrayList({ twoM }) << -1 << -1;
}

void tst_NonMime::uuencode()
{
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, subject);
    QFETCH(bool, ok);

    UUEncoded parser(source, subject);
    QCOMPARE(parser.parse(), ok);
    // This runs for refused input as well: a failed parse has to hand back the whole source as
    // text and list no files.
    compareFiles(parser);
}

void tst_NonMime::uuencodeBlocksDecodeApart()
{
    UUEncoded parser("Two files:\nbegin 644 fox.txt\n" + foxLines + "end\n\nbegin 644 jugs.txt\n"
            + jugsLines + "end\nThat's all.\n",
        QByteArray("files"));
    QVERIFY(parser.parse());
    QCOMPARE(parser.text(), QByteArray("Two files:\n\nThat's all.\n"));
    // A block keeps its own begin and end lines, unlike fileContents(), so each can be given to
    // uudecode() alone. Decoding the joined source would mix the two files.
    const QVector<QByteArray> blocks = parser.fileBlocks();
    QCOMPARE(blocks.size(), 2);
    QCOMPARE(blocks.at(0), "begin 644 fox.txt\n" + foxLines + "end\n");
    QCOMPARE(Tessara::uudecode(blocks.at(0)), foxText);
    QCOMPARE(Tessara::uudecode(blocks.at(1)), jugsText);
}

void tst_NonMime::yenc_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArrayList>("names");
    QTest::addColumn<QByteArrayList>("contents");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("total");

    // "abc" is 0x8B 0x8C 0x8D in yEnc (each byte plus 42).
    const QByteArray abc("=ybegin line=128 size=3 name=a b.txt\n\x8B\x8C\x8D\n=yend size=3\n");
    QTest::newRow("name-with-blank") << abc << true << QByteArray() << QByteArrayList({ "a b.txt" })
                                     << QByteArrayList({ "abc" }) << -1 << -1;
    QTest::newRow("text-around") << QByteArray("Hi\n" + abc + "Bye\n") << true
                                 << QByteArray("Hi\nBye\n") << QByteArrayList({ "a b.txt" })
                                 << QByteArrayList({ "abc" }) << -1 << -1;
    QTest::newRow("two-files") << QByteArray(abc + "mid\n" + abc) << true << QByteArray("mid\n")
                               << QByteArrayList({ "a b.txt", "a b.txt" })
                               << QByteArrayList({ "abc", "abc" }) << -1 << -1;
    // An escape takes off 64 as well as 42, modulo 256. "J" is 74, and 74 - 64 - 42 is -32, which
    // wraps to 0xE0; the plain "k" is 107 and gives 65, or 0x41. The two characters "=J" count as
    // one byte towards size=2.
    QTest::newRow("escape-wraps") << QByteArray(
        "=ybegin line=128 size=2 name=x.bin\n=Jk\n=yend size=2\n")
                                  << true << QByteArray() << QByteArrayList({ "x.bin" })
                                  << QByteArrayList({ "\xE0\x41" }) << -1 << -1;
    // A byte below 42 wraps without an escape: 5 - 42 is -37, which is 0xDB.
    QTest::newRow("plain-byte-wraps")
        << QByteArray("=ybegin line=128 size=1 name=x\n\x05\n=yend size=1\n") << true
        << QByteArray() << QByteArrayList({ "x" }) << QByteArrayList({ "\xDB" }) << -1 << -1;
    QTest::newRow("name-ends-at-cr")
        << QByteArray("=ybegin line=128 size=3 name=a.txt\r\n\x8B\x8C\x8D\r\n=yend size=3\r\n")
        << true << QByteArray() << QByteArrayList({ "a.txt" }) << QByteArrayList({ "abc" }) << -1
        << -1;
    QTest::newRow("empty-file") << QByteArray("=ybegin line=128 size=0 name=e\n=yend size=0\n")
                                << true << QByteArray() << QByteArrayList({ "e" })
                                << QByteArrayList({ "" }) << -1 << -1;
    // A line longer than "line" fails only at a CR, and only before the last byte.
    const QByteArray crLines(
        "=ybegin line=2 size=4 name=a\r\n\x8B\x8C\x8D\r\n\x8E\r\n=yend size=4\r\n");
    // Three bytes stand before the first CR although the header promises lines of two. The next
    // row has the same bytes with bare LF and passes, giving "abcd".
    QTest::newRow("line-length-checked-at-cr")
        << crLines << false << crLines << QByteArrayList() << QByteArrayList() << -1 << -1;
    QTest::newRow("line-length-unchecked-with-lf")
        << QByteArray("=ybegin line=2 size=4 name=a\n\x8B\x8C\x8D\n\x8E\n=yend size=4\n") << true
        << QByteArray() << QByteArrayList({ "a" }) << QByteArrayList({ "abcd" }) << -1 << -1;

    const QByteArray hundred(100, 'k'); // 'k' decodes to 'A'
    // The part covers bytes 1 to 100, so 100 decoded bytes are right although the whole file has
    // 300. Without a "total" field the parser reports the part number plus one, here 2, which
    // keeps the part from looking like a complete file.
    QTest::newRow("piece-without-total")
        << QByteArray("=ybegin part=1 line=128 size=300 name=a.bin\n=ypart begin=1 end=100\n"
               + hundred + "\n=yend size=100 part=1\n")
        << true << QByteArray() << QByteArrayList({ "a.bin" })
        << QByteArrayList({ QByteArray(100, 'A') }) << 1 << 2;
    // The range 1 to 3 covers the whole size of 3, so the file is complete. The parser reports
    // part 1 of 1 and disregards total=4.
    QTest::newRow("piece-is-whole-file")
        << QByteArray("=ybegin part=1 total=4 line=128 size=3 name=a\n=ypart begin=1 end=3\n"
                      "\x8B\x8C\x8D\n=yend size=3\n")
        << true << QByteArray() << QByteArrayList({ "a" }) << QByteArrayList({ "abc" }) << 1 << 1;

    // Expects the source back untouched as text, no files and both numbers at -1. Sources with a
    // readable "part" field do not fit here, because their numbers survive a failure;
    // yencNumbersStayAfterFailure covers that.
    const auto rejected = [](const char *name, const QByteArray &source) {
        QTest::newRow(name) << source << false << source << QByteArrayList() << QByteArrayList()
                            << -1 << -1;
    };
    rejected("yend-size-differs", "=ybegin line=128 size=3 name=a\n\x8B\x8C\x8D\n=yend size=4\n");
    rejected(
        "data-longer-than-size", "=ybegin line=128 size=2 name=a\n\x8B\x8C\x8D\n=yend size=2\n");
    rejected(
        "data-shorter-than-size", "=ybegin line=128 size=4 name=a\n\x8B\x8C\x8D\n=yend size=4\n");
    rejected("yend-without-lf", "=ybegin line=128 size=3 name=a\n\x8B\x8C\x8D\n=yend size=3");
    rejected("no-name", "=ybegin line=128 size=3\n\x8B\x8C\x8D\n=yend size=3\n");
    rejected("no-line", "=ybegin size=3 name=a\n\x8B\x8C\x8D\n=yend size=3\n");
    rejected("ybegin-not-at-line-start",
        "x=ybegin line=128 size=3 name=a\n\x8B\x8C\x8D\n=yend size=3\n");
    rejected("ybegin-without-lf", "=ybegin name=");
    rejected(
        "size-four-billion", "=ybegin line=128 size=4000000000 name=a\n=yend size=4000000000\n");
    // 2000000000 fits an int, so the field itself can be read. It is the comparison with the few
    // bytes present that has to refuse it.
    rejected("size-beyond-data",
        "=ybegin line=128 size=2000000000 name=a\n\x8B\x8C\x8D\n=yend size=2000000000\n");
    // The escape mark is the last byte of the source. The decoder must not read on for the byte it
    // would apply to.
    rejected("equals-at-end", "=ybegin line=128 size=3 name=a\n\x8B\x8C=");
}

void tst_NonMime::yenc()
{
    QFETCH(QByteArray, source);
    QFETCH(bool, ok);

    YENCEncoded parser(source);
    QCOMPARE(parser.parse(), ok);
    compareFiles(parser);
}

void tst_NonMime::yencNumbersStayAfterFailure()
{
    // The range gives three bytes but =yend claims four, so the parse fails after the part fields
    // were read. The numbers and isPartial() keep what the header said, so a caller has to check
    // the result of parse() before using them.
    YENCEncoded parser("=ybegin part=3 total=9 line=128 size=300 name=a\n=ypart begin=1 end=3\n"
                       "\x8B\x8C\x8D\n=yend size=4\n");
    QVERIFY(!parser.parse());
    QCOMPARE(parser.partNumber(), 3);
    QCOMPARE(parser.partTotal(), 9);
    QVERIFY(parser.isPartial());
}

// Large hostile bodies: each scan must stay linear and allocate nothing out of proportion.
void tst_NonMime::yencVectorPathsMatchScalar_data()
{
    QTest::addColumn<int>("lineLength");
    QTest::addColumn<QByteArray>("lineEnd");
    // SSE registers hold 16 bytes and AVX2 registers 32. Lengths one below, at and one above these
    // widths put the line ends just before, on and just after a block edge; 128 exceeds the 70
    // data bytes, so there the data is a single line.
    for (const int length : { 15, 16, 17, 31, 32, 33, 128 }) {
        const QByteArray name = QByteArray::number(length);
        QTest::newRow(("lines-of-" + name).constData()) << length << QByteArray("\n");
        QTest::newRow(("crlf-lines-of-" + name).constData()) << length << QByteArray("\r\n");
    }
}

// The vector paths of the yEnc decoder against its scalar path, for every file size up to a few
// blocks, and with what it must judge (escape marks, line ends, "=y" at a line start) put in
// at every place of the data of one size.
void tst_NonMime::yencVectorPathsMatchScalar()
{
    QFETCH(int, lineLength);
    QFETCH(QByteArray, lineEnd);

    // A fixed seed gives the same data on each run, so a reported failure can be repeated.
    QRandomGenerator generator(17);
    // 70 bytes fill two blocks of 32 and leave a rest, so the block loop and the handling of the
    // tail both get work.
    QByteArray data(70, Qt::Uninitialized);
    for (char &c : data)
        c = char(generator.bounded(256));
    for (int i = 0; i < data.size(); i += 3)
        data[i] = char('=' - 42); // escapes everywhere, now and then two in a row
    // Index 6 is already an escaped byte from the loop above, so setting index 7 makes certain
    // that two escapes follow each other directly: "=}=}".
    data[7] = char('=' - 42);
    // Sizes from 0 to 70 move the end of the data through the positions within a block, including
    // the empty file.
    for (int size = 0; size <= data.size(); ++size)
        QCOMPARE(yencDisagreement(yencFile(data.left(size), lineLength, lineEnd)), QByteArray());
    const QByteArray file = yencFile(data, lineLength, lineEnd);
    const int dataStart = file.indexOf('\n') + 1;
    // The search cannot stop inside the data, because yencFile() follows an "=" there only with
    // "@", "J", "M" or "}", and so never with "y".
    const int dataEnd = file.lastIndexOf("=yend");
    for (int at = dataStart; at < dataEnd; ++at) {
        for (const char *special : { "=", "\n", "\r", "k", "=y", "\n=y", "==" }) {
            QByteArray changed = file;
            // As many bytes are overwritten as are put in, so the rest of the file keeps its place
            // relative to the blocks. Near the end the longer marks reach into the =yend line.
            // Many of these files are broken, which is fine: the paths only have to agree, not
            // succeed.
            changed.replace(at, int(qstrlen(special)), special);
            QCOMPARE(yencDisagreement(changed), QByteArray());
        }
    }
    // Later tests in this process parse with whatever limit is in force, so it is put at the
    // highest level used here.
    Tessara::Internal::limitSimdLevel(Tessara::Internal::SimdLevel::Avx2);
}

void tst_NonMime::hostileInput()
{
    const int count = 100000;
    UUEncoded uu(repeated("begin 644 f\nM1\nM2\nend\n", count), QByteArray());
    QVERIFY(uu.parse());
    QCOMPARE(uu.fileNames().size(), count);
    QVERIFY(uu.text().isEmpty());

    YENCEncoded yenc(repeated("=ybegin line=128 size=1 name=f\nk\n=yend size=1\n", count));
    QVERIFY(yenc.parse());
    QCOMPARE(yenc.fileContents().size(), count);

    // "begin" without a mode is not a begin line, so there are many near matches and no file. The
    // numbers in the subject do not help, since there are no M lines either.
    const QByteArray noDigits = repeated("begin x\n", count);
    UUEncoded noBegin(noDigits, QByteArray("1/2"));
    QVERIFY(!noBegin.parse());
    QCOMPARE(noBegin.text(), noDigits);

    const QByteArray emptyBlocks = repeated("begin 644 a\nend\n", count);
    UUEncoded empty(emptyBlocks, QByteArray());
    QVERIFY(!empty.parse());

    // 2147483647 is the largest int, so the field can be read, but each header claims far more
    // than the body holds. The claim has to be refused without reserving that much memory.
    const QByteArray claims = repeated("=ybegin line=128 size=2147483647 name=f\nk\n", count);
    YENCEncoded huge(claims);
    QVERIFY(!huge.parse());
    QCOMPARE(huge.text(), claims);
}

void tst_NonMime::corpusUuencode_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("plain") << QStringLiteral("uudeview/test/plain-uuencode.good.msg")
                           << QByteArray("test.txt");
    // corpusBody() has already turned CRLF into LF, so no CR is left in the name here, unlike in
    // the row "cr-stays-in-name".
    QTest::newRow("crlf") << QStringLiteral("uudeview/test/uuencode-dos-crlf.good.msg")
                          << QByteArray("test.txt");
    // The begin line of this message has no name. The parser reports an empty one and does not
    // take a name from the subject.
    QTest::newRow("no-name") << QStringLiteral("uudeview/test/filename-from-subject.good.msg")
                             << QByteArray();
    // "begin 1477": the name is what follows the first ten characters of the line.
    QTest::newRow("four-digit-mode")
        << QStringLiteral("uudeview/test/uuencode-suid-permissions.good.msg")
        << QByteArray(" test.txt");
}

void tst_NonMime::corpusUuencode()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, name);
    QByteArray body;
    QByteArray subject;
    if (!corpusBody(file, body, subject))
        QSKIP("corpus not available");
    // Read without any change of line ends, so the decoded data has to match the file byte for
    // byte.
    const QByteArray expected
        = TestUtil::readFile(TestUtil::corpusDir() + QStringLiteral("/uudeview/doc/test.txt"));
    UUEncoded parser(body, subject);
    QVERIFY(parser.parse());
    QCOMPARE(parser.fileNames().size(), 1);
    QCOMPARE(parser.fileNames().at(0), name);
    QCOMPARE(Tessara::uudecode(parser.fileBlocks().at(0)), expected);

    // uuencode is tried first; yEnc finds nothing here.
    YENCEncoded yenc(body);
    QVERIFY(!yenc.parse());
}

void tst_NonMime::corpusYencPieces()
{
    QByteArray first;
    QByteArray second;
    QByteArray plain;
    QByteArray subject;
    if (!corpusBody(QStringLiteral("mimekit/yenc/00000020.ntx"), first, subject)
        || !corpusBody(QStringLiteral("mimekit/yenc/00000021.ntx"), second, subject)
        || !corpusBody(QStringLiteral("uudeview/test/plain-yenc.good.msg"), plain, subject))
        QSKIP("corpus not available");
    const QString dir = TestUtil::corpusDir();

    YENCEncoded whole(plain);
    QVERIFY(whole.parse());
    QVERIFY(!whole.isPartial());
    QCOMPARE(whole.fileContents().at(0),
        TestUtil::readFile(dir + QStringLiteral("/uudeview/doc/test.txt")));

    YENCEncoded one(first);
    YENCEncoded two(second);
    QVERIFY(one.parse());
    QVERIFY(two.parse());
    QCOMPARE(one.partNumber(), 1);
    // The two pieces together make up the whole picture, yet the second reports a total of 3. The
    // totals follow the part number plus one, so they cannot be used here to tell how many pieces
    // to wait for.
    QCOMPARE(one.partTotal(), 2);
    QCOMPARE(two.partNumber(), 2);
    QCOMPARE(two.partTotal(), 3);
    // The piece's name line ends with a blank, which stays in the name.
    QCOMPARE(one.fileNames().at(0), QByteArray("joystick.jpg "));
    QCOMPARE(one.fileContents().at(0) + two.fileContents().at(0),
        TestUtil::readFile(dir + QStringLiteral("/mimekit/yenc/joystick.jpg")));
}

void tst_NonMime::rebuildUuencode()
{
    // Parsing turns the text node itself into the container: its text becomes the first child, and
    // the attachments follow in the order in which they were found.
    std::unique_ptr<Content> node
        = parsed("Subject: pic\nContent-Type: text/plain; charset=us-ascii\n",
            "Hello\nbegin 644 a.gif\n" + foxLines + "end\nBye\n");
    Envolo::Headers::ContentType *ct = node->contentType();
    QCOMPARE(ct->mimeType(), QByteArray("multipart/mixed"));
    QVERIFY(ct->boundary().startsWith("nextPart"));
    // The charset described the old text body and has no meaning on a multipart, so it must not be
    // carried over.
    QVERIFY(!ct->hasParameter(QStringLiteral("charset")));
    QCOMPARE(ct->category(), Envolo::Headers::CategoryContainer);
    // MIME allows no base64 or quoted-printable on a multipart; such encodings belong to the
    // children.
    QCOMPARE(node->contentTransferEncoding()->encoding(), Envolo::Headers::Enc7Bit);
    QVERIFY(node->body().isEmpty());

    const QVector<Content *> parts = node->contents();
    QCOMPARE(parts.size(), 2);
    QCOMPARE(parts.at(0)->parent(), node.get());
    QCOMPARE(parts.at(0)->contentType()->mimeType(), QByteArray("text/plain"));
    QCOMPARE(parts.at(0)->body(), QByteArray("Hello\nBye\n"));

    Content *file = parts.at(1);
    QCOMPARE(file->parent(), node.get());
    QCOMPARE(file->contentType()->mimeType(), QByteArray("image/gif"));
    QCOMPARE(file->contentType()->name(), QStringLiteral("a.gif"));
    QCOMPARE(file->contentDisposition()->disposition(), Envolo::Headers::DispositionAttachment);
    QCOMPARE(file->contentDisposition()->filename(), QStringLiteral("a.gif"));
    QCOMPARE(file->contentTransferEncoding()->encoding(), Envolo::Headers::EncBase64);
    // The body already holds base64 text. Were it marked as decoded, it would be encoded a second
    // time when written.
    QVERIFY(!file->contentTransferEncoding()->isDecoded());
    QCOMPARE(QByteArray::fromBase64(file->body()), foxText);
    QVERIFY(!file->isFrozen());

    // What is written back reads as the same tree.
    node->assemble();
    std::unique_ptr<Content> again(new Content);
    again->setContent(node->encodedContent());
    again->parse();
    QCOMPARE(again->contents().size(), 2);
    QCOMPARE(again->contents().at(0)->decodedContent(), QByteArray("Hello\nBye\n"));
    QCOMPARE(again->contents().at(1)->decodedContent(), foxText);
    QCOMPARE(again->contents().at(1)->contentDisposition()->filename(), QStringLiteral("a.gif"));
}

void tst_NonMime::rebuildKeepsEachFile()
{
    std::unique_ptr<Content> node = parsed("Subject: two\n",
        "begin 644 fox.bin\n" + foxLines + "end\nand\nbegin 644 jugs.txt\n" + jugsLines + "end\n");
    const QVector<Content *> parts = node->contents();
    QCOMPARE(parts.size(), 3);
    // The text around the files is gathered in the first child, wherever it stood. Here it comes
    // from between the two files, so its place among them is not kept.
    QCOMPARE(parts.at(0)->body(), QByteArray("and\n"));
    QCOMPARE(parts.at(1)->contentType()->mimeType(), QByteArray("application/octet-stream"));
    QCOMPARE(parts.at(1)->decodedContent(), foxText);
    // A text file is kept decoded (with a final line end) and only labelled base64.
    QCOMPARE(parts.at(2)->contentType()->mimeType(), QByteArray("text/plain"));
    QCOMPARE(parts.at(2)->contentTransferEncoding()->encoding(), Envolo::Headers::EncBase64);
    QVERIFY(parts.at(2)->contentTransferEncoding()->isDecoded());
    QCOMPARE(parts.at(2)->decodedContent(), jugsText + "\n");
    const QByteArray written = parts.at(2)->encodedBody();
    // This also shows that the final line end was added. 93 bytes divide by 3 and would need no
    // padding; 94 leave one byte over, so the base64 ends in "=".
    QVERIFY(written.endsWith("=\n"));
    QCOMPARE(QByteArray::fromBase64(written), jugsText + "\n");
}

void tst_NonMime::rebuildPiece_data()
{
    QTest::addColumn<QByteArray>("subject");
    QTest::addColumn<bool>("partial");
    QTest::newRow("second-of-five") << QByteArray("pic (2/5)") << true;
    QTest::newRow("one-of-one") << QByteArray("pic (1/1)") << false;
}

void tst_NonMime::rebuildPiece()
{
    QFETCH(QByteArray, subject);
    QFETCH(bool, partial);
    // 61 characters are the "M" and the 60 that encode 45 bytes. Twenty such lines are enough to
    // be taken as a piece without a begin line.
    const QByteArray piece = repeated(foxLines.left(61) + "\n", 20);
    std::unique_ptr<Content> node = parsed("Subject: " + subject + "\n", piece);
    Envolo::Headers::ContentType *ct = node->contentType();
    if (partial) {
        // One piece cannot be decoded into a file, so the node keeps its body as it came and gets
        // no children. Number and count are stored in the type so that the pieces can be put
        // together later.
        QCOMPARE(ct->mimeType(), QByteArray("message/partial"));
        QCOMPARE(ct->partialNumber(), 2);
        QCOMPARE(ct->partialCount(), 5);
        QCOMPARE(node->contentTransferEncoding()->encoding(), Envolo::Headers::Enc7Bit);
        QCOMPARE(node->body(), piece);
        QVERIFY(node->contents().isEmpty());
        return;
    }
    // Part 1 of 1 is the complete file, so it takes the same way as a file with a begin line.
    // Having no name, it gets the type for unknown names; it decodes to 20 times 45 bytes.
    QCOMPARE(ct->mimeType(), QByteArray("multipart/mixed"));
    QCOMPARE(node->contents().size(), 2);
    Content *file = node->contents().at(1);
    QCOMPARE(file->contentType()->mimeType(), QByteArray("application/octet-stream"));
    QVERIFY(file->contentType()->name().isEmpty());
    QCOMPARE(file->decodedContent(), repeated(foxText.left(45), 20));
}

void tst_NonMime::rebuildYenc()
{
    std::unique_ptr<Content> node = parsed(
        "Subject: y\n", "=ybegin line=128 size=3 name=a b.txt\n\x8B\x8C\x8D\n=yend size=3\n");
    QCOMPARE(node->contentType()->mimeType(), QByteArray("multipart/mixed"));
    const QVector<Content *> parts = node->contents();
    QCOMPARE(parts.size(), 2);
    // The text child is made even when no text is left over, so the files start at index 1 in each
    // rebuilt container.
    QVERIFY(parts.at(0)->body().isEmpty());
    QCOMPARE(parts.at(1)->contentType()->mimeType(), QByteArray("text/plain"));
    QCOMPARE(parts.at(1)->contentType()->name(), QStringLiteral("a b.txt"));
    QCOMPARE(parts.at(1)->contentDisposition()->filename(), QStringLiteral("a b.txt"));
    // Exactly the three bytes of the file are expected, without the final line end that
    // rebuildKeepsEachFile sees on a uuencoded text file.
    QCOMPARE(parts.at(1)->decodedContent(), QByteArray("abc"));
}

void tst_NonMime::rebuildYencPiece()
{
    const QByteArray body("=ybegin part=1 line=128 size=300 name=a.bin\n=ypart begin=1 end=100\n"
        + QByteArray(100, 'k') + "\n=yend size=100 part=1\n");
    std::unique_ptr<Content> node = parsed("Subject: y\n", body);
    QCOMPARE(node->contentType()->mimeType(), QByteArray("message/partial"));
    QCOMPARE(node->contentType()->partialNumber(), 1);
    QCOMPARE(node->contentType()->partialCount(), 2);
    // yEnc data uses byte values above 127, so the piece is stored as base64, while a uuencoded
    // piece stays 7bit. What is encoded is the whole source with its =ybegin, =ypart and =yend
    // lines, not the decoded bytes.
    QCOMPARE(node->contentTransferEncoding()->encoding(), Envolo::Headers::EncBase64);
    QVERIFY(!node->contentTransferEncoding()->isDecoded());
    QCOMPARE(QByteArray::fromBase64(node->body()), body);
    QVERIFY(node->contents().isEmpty());
}

void tst_NonMime::rebuildLeavesPlainText()
{
    // The begin and end lines are there but no line starts with "M", so nothing is found. Type,
    // charset and body then have to stay as they were.
    const QByteArray body("begin 644 a\nnot data\nend\n");
    std::unique_ptr<Content> node = parsed("Content-Type: text/plain; charset=utf-8\n", body);
    QCOMPARE(node->contentType()->mimeType(), QByteArray("text/plain"));
    QCOMPARE(node->contentType()->charset(), QByteArray("utf-8"));
    QCOMPARE(node->body(), body);
    QVERIFY(node->contents().isEmpty());

    // Only text bodies are searched.
    std::unique_ptr<Content> binary = parsed(
        "Content-Type: application/octet-stream\n", "begin 644 a.gif\n" + foxLines + "end\n");
    QVERIFY(binary->contents().isEmpty());
}

void tst_NonMime::rebuildManyFiles()
{
    const int count = 100000;
    std::unique_ptr<Content> node
        = parsed("Subject: many\n", repeated("begin 644 f.gif\nM1\nM2\nend\n", count));
    // One child per file and one more for the text. With this many files, work per file that grew
    // with the number of children would show as a very slow test.
    QCOMPARE(node->contents().size(), count + 1);
}

void tst_NonMime::rebuildCorpus_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("name");
    QTest::newRow("uuencode") << QStringLiteral("uudeview/test/plain-uuencode.good.msg")
                              << QStringLiteral("test.txt");
    QTest::newRow("yenc") << QStringLiteral("uudeview/test/plain-yenc.good.msg")
                          << QStringLiteral("test.txt");
    QTest::newRow("crlf") << QStringLiteral("uudeview/test/uuencode-dos-crlf.good.msg")
                          << QStringLiteral("test.txt");
}

void tst_NonMime::rebuildCorpus()
{
    QFETCH(QString, file);
    QFETCH(QString, name);
    const QString dir = TestUtil::corpusDir();
    if (dir.isEmpty())
        QSKIP("corpus not available");
    std::unique_ptr<Content> node(new Content);
    // The message is converted to LF before parsing, but the expected file below is read as it is,
    // so the attachment has to match the original bytes.
    node->setContent(TestUtil::toLf(TestUtil::readFile(dir + QLatin1Char('/') + file)));
    node->parse();
    QCOMPARE(node->contents().size(), 2);
    Content *attachment = node->contents().at(1);
    QCOMPARE(attachment->contentDisposition()->filename(), name);
    QCOMPARE(attachment->decodedContent(),
        TestUtil::readFile(dir + QStringLiteral("/uudeview/doc/test.txt")));
}

QTEST_GUILESS_MAIN(tst_NonMime)

#include "tst_nonmime.moc"
