// SPDX-License-Identifier: LGPL-2.1-or-later
// Every message of the shared corpus, read and written back.
#include <envolo/content.h>
#include <envolo/headers.h>

#include "testutil.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QTest>

using Envolo::Content;

class tst_Corpus : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void frozenWritesBackExactly_data();
    void frozenWritesBackExactly();
    void assembledReadsBackTheSame_data();
    void assembledReadsBackTheSame();
    void treeMatchesGolden_data();
    void treeMatchesGolden();

private:
    void addMessageRows();
};

namespace {

// Messages that cannot survive assembling, with the reason.
struct KnownLoss
{
    const char *path;
    const char *reason;
};
const KnownLoss knownLosses[] = {
    // A part without head whose body starts with an empty line: once parsing gives it a
    // Content-Type, head and body are written with a single LF between them and the body's
    // leading empty line becomes the separator.
    { "flanker/messages/torture.eml", "headless part whose body starts with an empty line" },
};

std::unique_ptr<Content> parsed(const QByteArray &raw, bool frozen)
{
    auto node = std::make_unique<Content>();
    node->setFrozen(frozen);
    node->setContent(raw);
    node->parse();
    return node;
}

// Whether the head is ended by an empty line (otherwise the writer adds one).
bool headEndsWithEmptyLine(const QByteArray &raw)
{
    return raw.startsWith('\n') || raw.contains("\n\n");
}

// One line per node, depth first: its position, media type and, for a leaf, its decoded body.
void describe(Content *node, const QByteArray &path, QByteArrayList &lines)
{
    const QVector<Content *> contents = node->contents();
    QByteArray line = path + ' ' + node->contentType(true)->mimeType();
    if (contents.isEmpty()) {
        const QByteArray decoded = node->decodedContent();
        line += ' ' + QByteArray::number(decoded.size()) + ' '
            + QCryptographicHash::hash(decoded, QCryptographicHash::Sha1).toHex();
    }
    lines << line;
    for (int i = 0; i < contents.size(); ++i)
        describe(contents.at(i), path + '.' + QByteArray::number(i + 1), lines);
}

QByteArray description(Content *root)
{
    QByteArrayList lines;
    describe(root, "1", lines);
    return lines.join('\n');
}

} // namespace

void tst_Corpus::initTestCase()
{
    if (TestUtil::corpusMessages().isEmpty())
        QSKIP("the message corpus is not there");
}

void tst_Corpus::addMessageRows()
{
    QTest::addColumn<QString>("path");
    const QString dir = TestUtil::corpusDir();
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
    if (!headEndsWithEmptyLine(raw))
        QSKIP("no empty line after the head");
    auto root = parsed(raw, true);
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
    const QByteArray written = first->encodedContent(false);
    auto second = parsed(written, false);
    for (const KnownLoss &loss : knownLosses) {
        if (path.endsWith(QLatin1String(loss.path)))
            QEXPECT_FAIL("", loss.reason, Abort);
    }
    QCOMPARE(description(second.get()), description(first.get()));
}

namespace {

// The reviewed trees under tests/data/golden/ (scripts/golden.sh writes them).
QString goldenDir()
{
    return QStringLiteral(ENVOLO_TEST_DATA_DIR "/golden");
}

QByteArray toolTree(const QStringList &arguments, const QByteArray &input)
{
#ifdef ENVOLO_TOOL_PATH
    QProcess tool;
    tool.start(QStringLiteral(ENVOLO_TOOL_PATH),
        QStringList { QStringLiteral("tree"), QStringLiteral("--json") } + arguments);
    if (!tool.waitForStarted())
        return QByteArray();
    tool.write(input);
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
    QVERIFY2(!golden.isEmpty(), qPrintable(expected));
    QCOMPARE(toolTree({ path }, QByteArray()), golden);
    // The CRLF copy of a message gives the same tree.
    const QByteArray crlf = TestUtil::toLf(TestUtil::readFile(path)).replace('\n', "\r\n");
    QCOMPARE(toolTree({ QStringLiteral("-") }, crlf), golden);
}

QTEST_GUILESS_MAIN(tst_Corpus)
#include "tst_corpus.moc"
