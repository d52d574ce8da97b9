// SPDX-License-Identifier: LGPL-2.1-or-later
// Independent trees on many threads at once give what one thread gives, and the process-wide
// state stays whole. Built with -DENVOLO_TSAN=ON, ThreadSanitizer checks every access as well.
#include <envolo/content.h>
#include <envolo/headers.h>
#include <envolo/message.h>
#include <envolo/util.h>

#include "testutil.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

using Envolo::Content;

class tst_Threads : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // First: it checks what the first use of dates in a process does.
    void firstDatesOfTheProcessOnEightThreads();
    void corpusOnEightThreadsMatchesOneThread();
    void charsetNamesAreOneCopyAcrossThreads_data();
    void charsetNamesAreOneCopyAcrossThreads();
    void uniqueStringsDifferAcrossThreads();
    void outlookSwitchFlippedWhileWriting();
};

namespace {

constexpr int threadCount = 8;

// Runs @p work(thread) on threadCount threads at once and waits for all of them.
void onThreads(const std::function<void(int)> &work)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t)
        threads.emplace_back(work, t);
    for (std::thread &thread : threads)
        thread.join();
}

// Every header and, for a leaf, the decoded body (and text for a text leaf) of every node.
void describe(Content *node, QByteArrayList &lines)
{
    for (const Envolo::Headers::Base *header : node->headers())
        lines << QByteArray(header->type()) + ": " + header->asUnicodeString().toUtf8();
    const QVector<Content *> contents = node->contents();
    if (contents.isEmpty()) {
        lines << node->decodedContent();
        if (node->contentType(/*create=*/true)->isText())
            lines
                << node->decodedText(/*trimText=*/false, /*removeTrailingNewlines=*/false).toUtf8();
    }
    for (Content *child : contents)
        describe(child, lines);
}

// What one message gives: the frozen write-back, the parsed tree read in full, and the
// assembled form.
QByteArray workOn(const QByteArray &raw)
{
    QByteArrayList lines;
    {
        Envolo::Message frozen;
        frozen.setFrozen(true);
        frozen.setContent(raw);
        frozen.parse();
        lines << frozen.encodedContent(/*useCrLf=*/false);
    }
    Envolo::Message message;
    message.setContent(raw);
    message.parse();
    describe(&message, lines);
    message.assemble();
    lines << message.encodedContent(/*useCrLf=*/false) << message.encodedContent(/*useCrLf=*/true);
    // A body holding uuencoded or yEnc files becomes a multipart with a fresh boundary.
    static const QRegularExpression boundary(QStringLiteral("nextPart[0-9]+\\.[0-9a-zA-Z]{10}"));
    return QString::fromLatin1(lines.join('\n'))
        .replace(boundary, QStringLiteral("nextPart-boundary"))
        .toLatin1();
}

} // namespace

void tst_Threads::firstDatesOfTheProcessOnEightThreads()
{
    // The obsolete "dd/MM/yy" form is read by QDateTime::fromString(), whose calendar Qt sets
    // up on first use.
    std::vector<QDateTime> read(threadCount);
    std::atomic<int> waiting { threadCount };
    onThreads([&](int t) {
        --waiting;
        while (waiting > 0)
            std::this_thread::yield();
        Envolo::Headers::Date date;
        date.from7BitString("01/07/96 15:55:20");
        read[t] = date.dateTime();
    });
    for (const QDateTime &dateTime : read)
        QCOMPARE(dateTime, QDateTime(QDate(2096, 7, 1), QTime(15, 55, 20)));
}

void tst_Threads::corpusOnEightThreadsMatchesOneThread()
{
    const QStringList paths = TestUtil::corpusMessages();
    if (paths.isEmpty())
        QSKIP("the message corpus is not there");
    QVector<QByteArray> inputs;
    for (const QString &path : paths)
        inputs << TestUtil::toLf(TestUtil::readFile(path));

    // The threads go first, so that charsets and codecs are met for the first time on them.
    // Each thread takes every message, starting at its own place, so different messages and
    // the same input bytes are worked on at once.
    const int n = inputs.size();
    std::vector<std::vector<QByteArray>> results(threadCount, std::vector<QByteArray>(n));
    onThreads([&](int t) {
        for (int k = 0; k < n; ++k) {
            const int i = (k + t * n / threadCount) % n;
            results[t][i]
                = QCryptographicHash::hash(workOn(inputs.at(i)), QCryptographicHash::Sha1);
        }
    });
    for (int i = 0; i < n; ++i) {
        const QByteArray expected
            = QCryptographicHash::hash(workOn(inputs.at(i)), QCryptographicHash::Sha1);
        for (int t = 0; t < threadCount; ++t)
            QVERIFY2(results[t][i] == expected, qPrintable(paths.at(i)));
    }
}

void tst_Threads::charsetNamesAreOneCopyAcrossThreads_data()
{
    QTest::addColumn<QByteArray>("prefix");
    QTest::newRow("common-names") << QByteArray();
    QTest::newRow("names-first-met-here") << QByteArray("x-thread-test-");
}

void tst_Threads::charsetNamesAreOneCopyAcrossThreads()
{
    QFETCH(QByteArray, prefix);
    QByteArrayList names;
    if (prefix.isEmpty())
        names << "utf-8"
              << "iso-8859-1"
              << "us-ascii"
              << "windows-1252"
              << "koi8-r";
    for (int i = 0; prefix.size() && i < 300; ++i)
        names << prefix + QByteArray::number(i);

    // Each thread asks for every name in its own order and in its own spelling; all must get
    // the same upper-case bytes at the same place.
    // std::vector: copies of one QVector would share it until the first write.
    std::vector<std::vector<const char *>> seen(
        threadCount, std::vector<const char *>(names.size()));
    std::vector<QByteArrayList> values(threadCount);
    onThreads([&](int t) {
        Envolo::Headers::Subject subject;
        for (int k = 0; k < names.size(); ++k) {
            const int i = t % 2 ? names.size() - 1 - k : k;
            subject.setRFC2047Charset(t % 3 ? names.at(i) : names.at(i).toUpper());
            seen[t][i] = subject.rfc2047Charset().constData();
            values[t] << subject.rfc2047Charset();
        }
    });
    for (int t = 0; t < threadCount; ++t) {
        QVERIFY(seen[t] == seen[0]);
        for (const QByteArray &value : values[t])
            QCOMPARE(value, value.toUpper());
    }
}

void tst_Threads::uniqueStringsDifferAcrossThreads()
{
    constexpr int perThread = 500;
    std::vector<QByteArrayList> made(threadCount);
    onThreads([&](int t) {
        for (int i = 0; i < perThread; ++i) {
            made[t] << Envolo::multiPartBoundary();
            Envolo::Headers::MessageID id;
            id.generate("example.org");
            made[t] << id.identifier();
        }
    });
    QSet<QByteArray> all;
    for (const QByteArrayList &list : made) {
        for (const QByteArray &value : list)
            all.insert(value.mid(value.indexOf('.')));
    }
    QCOMPARE(all.size(), threadCount * perThread * 2);
}

namespace {

// The head of an attachment named @p name, as assemble() writes it.
QByteArray headNaming(const QString &name)
{
    Content node;
    node.setContent("Content-Type: application/pdf\n"
                    "Content-Disposition: attachment\n"
                    "\n"
                    "body\n");
    node.parse();
    node.contentDisposition(/*create=*/true)->setFilename(name);
    node.assemble();
    return node.head();
}

} // namespace

void tst_Threads::outlookSwitchFlippedWhileWriting()
{
    const QString name = QStringLiteral("Grüße.pdf");
    const QByteArray plain = headNaming(name);
    Envolo::setUseOutlookAttachmentEncoding(true);
    const QByteArray outlook = headNaming(name);
    Envolo::setUseOutlookAttachmentEncoding(false);
    QVERIFY(plain != outlook);

    std::vector<QSet<QByteArray>> written(threadCount);
    onThreads([&](int t) {
        for (int i = 0; i < 200; ++i) {
            if (t == 0)
                Envolo::setUseOutlookAttachmentEncoding(i % 2);
            else
                written[t] << headNaming(name);
        }
    });
    Envolo::setUseOutlookAttachmentEncoding(false);
    // Each head takes the switch as it stood: one of the two forms, never a mix.
    for (const QSet<QByteArray> &heads : written) {
        for (const QByteArray &head : heads)
            QVERIFY2(head == plain || head == outlook, head.constData());
    }
}

QTEST_GUILESS_MAIN(tst_Threads)
#include "tst_threads.moc"
