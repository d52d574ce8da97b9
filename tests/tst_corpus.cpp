// SPDX-License-Identifier: LGPL-2.1-or-later
// Every message of the shared corpus, read and written back.
#include <envolo/content.h>
#include <envolo/headers.h>

#include "testutil.h"

#include <QCryptographicHash>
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
    // Folding may break a quoted parameter at a space and unfolding turns the blanks around
    // the break into one, so a boundary with a run of spaces changes when written.
    { "james-mime4j/testmsgs/very-long-boundary.msg", "run of spaces in a folded boundary" },
    { "james-mime4j/testmsgs/very-very-long-boundary.msg", "run of spaces in a folded boundary" },
    { "james-mime4j/testmsgs/weird-boundary.msg", "run of spaces in a folded boundary" },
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

QTEST_GUILESS_MAIN(tst_Corpus)
#include "tst_corpus.moc"
