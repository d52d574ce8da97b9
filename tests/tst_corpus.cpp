// SPDX-License-Identifier: LGPL-2.1-or-later
// Every message of the shared corpus, read and written back.
#include <envolo/content.h>
#include <envolo/headers.h>

#include "testutil.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QTest>

using Envolo::Content;

// Sends corpus messages through parse(), assemble() and encodedContent() and checks what has to
// survive. The data slots make one row per file, and the tests bring the text to LF line ends
// before reading it. A frozen message must come back byte for byte; an unfrozen one may change its
// form but must keep its tree, decoded bodies and filled fields, and must settle after one
// rewrite. The last test compares the JSON tree printed by the command line tool with stored
// files. Without a corpus, initTestCase() skips the whole run.
class tst_Corpus : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void frozenWritesBackExactly_data();
    void frozenWritesBackExactly();
    void assembledReadsBackTheSame_data();
    void assembledReadsBackTheSame();
    void rewriteKeepsEveryHeader_data();
    void rewriteKeepsEveryHeader();
    void secondRewriteIsTheFirst_data();
    void secondRewriteIsTheFirst();
    void treeMatchesGolden_data();
    void treeMatchesGolden();

private:
    // Declared outside the slots, since QTest would otherwise run it as a test of its own.
    void addMessageRows();
};

namespace {

// The names of the fields of @p head whose value is not blank, lower-cased and trimmed, in
// head order.
QByteArrayList filledFields(const QByteArray &head)
{
    QByteArrayList names;
    QByteArray name;
    QByteArray value;
    // Closes the field read so far. A null name means that no field is open, as before the first
    // line or after a line without a colon.
    const auto flush = [&]() {
        if (!name.isNull() && !value.trimmed().isEmpty())
            names << name.trimmed().toLower();
        name = QByteArray();
        value.clear();
    };
    for (const QByteArray &line : head.split('\n')) {
        // A leading space or tab continues the field above, so "X: a" followed by " b" has the
        // value " a b".
        if (!line.isEmpty() && (line.at(0) == ' ' || line.at(0) == '\t')) {
            value += line;
            continue;
        }
        flush();
        // A line without a colon opens no field. Continuation lines below it still add to the
        // value, but the null name makes the next flush drop them.
        const int colon = line.indexOf(':');
        if (colon >= 0) {
            name = line.left(colon);
            value = line.mid(colon + 1);
        }
    }
    // The last field has no following line that would close it.
    flush();
    return names;
}

// The filled fields of every node of the tree, depth first, one list per node.
void collectFields(Content *node, QVector<QByteArrayList> &fields)
{
    // The parent goes before its children, so equal trees give lists that can be compared by
    // position.
    fields << filledFields(node->head());
    const QVector<Content *> contents = node->contents();
    for (Content *child : contents)
        collectFields(child, fields);
}

// Lets two texts be compared without regard to folding and line ends. The parameter is a copy, so
// the caller's bytes stay as they are.
QByteArray withoutWhiteSpace(QByteArray bytes)
{
    bytes.replace(' ', QByteArray()).replace('\t', QByteArray()).replace('\n', QByteArray());
    return bytes.replace('\r', QByteArray());
}

std::unique_ptr<Content> parsed(const QByteArray &raw, bool frozen)
{
    auto node = std::make_unique<Content>();
    // Set before the content is given and parsed, so that the reading itself already runs with the
    // flag.
    node->setFrozen(frozen);
    node->setContent(raw);
    node->parse();
    return node;
}

// Whether the head is ended by an empty line (otherwise the writer adds one).
bool headEndsWithEmptyLine(const QByteArray &raw)
{
    // A line break at the very start means an empty head. The input must already have LF line
    // ends, because "\r\n\r\n" does not contain "\n\n".
    return raw.startsWith('\n') || raw.contains("\n\n");
}

// One line per node, depth first: its position, media type and, for a leaf, its decoded body.
void describe(Content *node, const QByteArray &path, QByteArrayList &lines)
{
    const QVector<Content *> contents = node->contents();
    QByteArray line = path + ' ' + node->contentType(true)->mimeType();
    if (contents.isEmpty()) {
        // Size and SHA-1 stand in for the body, which keeps the line short: a first child holding
        // "text" gives "1.1 text/plain 4" and then 40 hex digits.
        const QByteArray decoded = node->decodedContent();
        line += ' ' + QByteArray::number(decoded.size()) + ' '
            + QCryptographicHash::hash(decoded, QCryptographicHash::Sha1).toHex();
    }
    lines << line;
    // Positions count from 1 below the parent's path. Unlike in a ContentIndex, the root itself is
    // "1" here, so its second child is "1.2".
    for (int i = 0; i < contents.size(); ++i)
        describe(contents.at(i), path + '.' + QByteArray::number(i + 1), lines);
}

QByteArray description(Content *root)
{
    QByteArrayList lines;
    describe(root, "1", lines);
    return lines.join('\n');
}

// The message read, assembled and written.
QByteArray rewritten(const QByteArray &raw)
{
    auto root = parsed(raw, false);
    root->assemble();
    return root->encodedContent(false);
}

} // namespace

void tst_Corpus::initTestCase()
{
    // QTest runs this slot first, and a skip here skips the tests that follow.
    if (TestUtil::corpusMessages().isEmpty())
        QSKIP("the message corpus is not there");
}

void tst_Corpus::addMessageRows()
{
    QTest::addColumn<QString>("path");
    const QString dir = TestUtil::corpusDir();
    // The row is named by the path below the corpus directory; the extra 1 drops the slash. With
    // the directory "/c", the file "/c/a/b.eml" becomes "a/b.eml".
    for (const QString &path : TestUtil::corpusMessages())
        QTest::newRow(qPrintable(path.mid(dir.size() + 1))) << path;
}

void tst_Corpus::frozenWritesBackExactly_data()
{
    addMessageRows();
}

void tst_Corpus::frozenWritesBackExactly()
{
    QFETCH(QString, path);
    const QByteArray raw = TestUtil::toLf(TestUtil::readFile(path));
    // The writer would add the missing empty line, so the bytes could not match.
    if (!headEndsWithEmptyLine(raw))
        QSKIP("no empty line after the head");
    auto root = parsed(raw, true);
    // On a frozen tree assemble() must leave the written bytes as they were read.
    root->assemble();
    QCOMPARE(root->encodedContent(false), raw);
}

void tst_Corpus::assembledReadsBackTheSame_data()
{
    addMessageRows();
}

void tst_Corpus::assembledReadsBackTheSame()
{
    QFETCH(QString, path);
    const QByteArray raw = TestUtil::toLf(TestUtil::readFile(path));
    auto first = parsed(raw, false);
    first->assemble();
    // Written out before description() runs, because that calls contentType(true), which can add a
    // header to a node.
    const QByteArray written = first->encodedContent(false);
    auto second = parsed(written, false);
    QCOMPARE(description(second.get()), description(first.get()));
}

void tst_Corpus::rewriteKeepsEveryHeader_data()
{
    addMessageRows();
}

// Every field of the input with a value that is not blank is still there after a rewrite.
void tst_Corpus::rewriteKeepsEveryHeader()
{
    QFETCH(QString, path);
    const QByteArray raw = TestUtil::toLf(TestUtil::readFile(path));
    auto first = parsed(raw, false);
    QVector<QByteArrayList> before;
    // Collected before assemble(), which may change the heads.
    collectFields(first.get(), before);
    first->assemble();
    auto second = parsed(first->encodedContent(false), false);
    QVector<QByteArrayList> after;
    collectFields(second.get(), after);
    // Gathers the losses of the whole tree, so one failure names them together instead of stopping
    // at the first.
    QByteArrayList missing;
    if (after.size() != before.size())
        missing << "nodes:" + QByteArray::number(before.size()) + '>'
                + QByteArray::number(after.size());
    // The smaller count keeps both lists in range when nodes were lost or gained; the difference
    // itself is already noted as, say, "nodes:3>2".
    for (int i = 0; i < qMin(before.size(), after.size()); ++i) {
        // Each match is used up, so repeated fields count: two "received" before and one after
        // report "0:received" for the root. Fields added by the rewrite are not reported.
        QByteArrayList left = after.at(i);
        for (const QByteArray &name : before.at(i)) {
            if (!left.removeOne(name))
                missing << QByteArray::number(i) + ':' + name;
        }
    }
    QCOMPARE(missing.join(", "), QByteArray());
}

void tst_Corpus::secondRewriteIsTheFirst_data()
{
    addMessageRows();
}

void tst_Corpus::secondRewriteIsTheFirst()
{
    QFETCH(QString, path);
    // The first rewrite may still change the form of the message. From then on, another one may
    // alter no more than white space.
    const QByteArray once = rewritten(TestUtil::toLf(TestUtil::readFile(path)));
    QCOMPARE(withoutWhiteSpace(rewritten(once)), withoutWhiteSpace(once));
}

namespace {

// The reviewed trees under tests/data/golden/ (scripts/golden.sh writes them).
QString goldenDir()
{
    // The macro must be a string literal, since it is joined with "/golden" at compile time.
    return QStringLiteral(ENVOLO_TEST_DATA_DIR "/golden");
}

QByteArray toolTree(const QStringList &arguments, const QByteArray &input)
{
#ifdef ENVOLO_TOOL_PATH
    QProcess tool;
    tool.start(QStringLiteral(ENVOLO_TOOL_PATH),
        QStringList { QStringLiteral("tree"), QStringLiteral("--json") } + arguments);
    // A tool that does not start gives empty output, which the caller's check for a non-empty
    // golden file turns into a failure.
    if (!tool.waitForStarted())
        return QByteArray();
    tool.write(input);
    // Signals the end of the input; a tool reading up to that end would otherwise wait until the
    // timeout.
    tool.closeWriteChannel();
    tool.waitForFinished(60000);
    return tool.readAllStandardOutput();
#else
    Q_UNUSED(arguments);
    Q_UNUSED(input);
    return QByteArray();
#endif
}

} // namespace

void tst_Corpus::treeMatchesGolden_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    const QByteArrayList lines
        = TestUtil::readFile(goldenDir() + QStringLiteral("/messages.txt")).split('\n');
    // The rows come from this list and not from the whole corpus. Blank lines and lines starting
    // with # are passed over, and "a.eml" is compared with "golden/a.eml.json".
    for (const QByteArray &line : lines) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QString path = QString::fromUtf8(line);
        QTest::newRow(line.constData()) << TestUtil::corpusDir() + QLatin1Char('/')
                + path << goldenDir() + QLatin1Char('/') + path + QStringLiteral(".json");
    }
}

void tst_Corpus::treeMatchesGolden()
{
#ifndef ENVOLO_TOOL_PATH
    QSKIP("the envolo tool is not built");
#endif
    QFETCH(QString, path);
    QFETCH(QString, expected);
    const QByteArray golden = TestUtil::readFile(expected);
    // Without this check, an empty or unread golden file would match the empty output of a tool
    // that failed to start.
    QVERIFY2(!golden.isEmpty(), qPrintable(expected));
    QCOMPARE(toolTree({ path }, QByteArray()), golden);
    // The CRLF copy of a message gives the same tree.
    const QByteArray crlf = TestUtil::toLf(TestUtil::readFile(path)).replace('\n', "\r\n");
    // The argument "-" goes with the message on standard input, while the first run names the
    // file. toLf() comes first above, so existing CRLF line ends do not turn into "\r\r\n".
    QCOMPARE(toolTree({ QStringLiteral("-") }, crlf), golden);
}

QTEST_GUILESS_MAIN(tst_Corpus)
#include "tst_corpus.moc"
