// SPDX-License-Identifier: LGPL-2.1-or-later
// The envolo program: its file-name and mailbox helpers, then the built binary run on the
// fixtures beside this file and on the sample message of examples/.
#include "input.h"
#include "safename.h"
#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

// Calls a handful of EnvoloTool functions directly, then starts the built binary as a child
// process and compares what comes back byte for byte. Process tests go through runTool(), which
// feeds standard input, waits for the end and returns exit status, standard output and standard
// error in a Run. The tests keep no state between them: input comes from the fixtures, from
// literals or from files put in a fresh temporary directory, so each slot can run alone. Across
// them the exit status has fixed meanings: 0 for success, 1 for a negative result such as no HTML
// text, 2 for a usage or file error.
struct Run
{
    // Stays -1 when the program cannot be started, a value no test accepts. The crashed flag stays
    // false in that case, so a check of the flag alone does not notice a missing binary.
    int status = -1;
    bool crashed = false;
    QByteArray out;
    QByteArray err;
};

// Standard output and standard error are kept apart, because many tests require one of them to be
// empty. The input is written in one go even for commands that read a file; it is then empty.
Run runTool(const QStringList &arguments, const QByteArray &input = QByteArray())
{
    QProcess process;
    process.start(QStringLiteral(ENVOLO_TOOL_PATH), arguments);
    Run run;
    if (!process.waitForStarted())
        return run;
    process.write(input);
    // Gives the child its end of file once the pending input has been written. Without it a
    // command that reads "-" to the end would wait for more until the timeout below.
    process.closeWriteChannel();
    // Two minutes instead of Qt's default of 30 seconds, since scans of the whole corpus pass
    // through here too.
    process.waitForFinished(120000);
    run.crashed = process.exitStatus() != QProcess::NormalExit;
    run.status = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// The macro has to expand to a string literal, as it is joined with the "/" at compile time. Names
// are taken as Latin-1, so they should stay ASCII.
QString fixture(const char *name)
{
    return QStringLiteral(ENVOLO_TOOL_DATA_DIR "/") + QLatin1String(name);
}

// Many expected values are tied to the exact bytes of this message: the part sizes in tree() and
// treeJson(), the raw lines in headersRaw_data(), the 378 bytes in extract() and attachments(). An
// edit of the sample has to be carried over to them.
QString sample()
{
    return QStringLiteral(ENVOLO_TOOL_DATA_DIR "/../../examples/sample.eml");
}

// Makes missing parent directories, so a test can name a path such as "Maildir/cur/x" at once, and
// truncates a file that is already there. It returns nothing because QVERIFY leaves the function
// with a plain return; a failure here marks the test as failed, but the calling test still goes on
// to its next line.
void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

} // namespace

// Qt Test runs the slots in the order of their declaration, and a slot ending in _data fills the
// table for the one it is named after. The slots up to notMessageReason() call the helpers in this
// process; from tree() on they run the binary.
class TestTool : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void numberedFileName();
    void saveNewFileNeverOverwrites();
    void splitMbox();
    void looksLikeMessage_data();
    void looksLikeMessage();
    void notMessageReason_data();
    void notMessageReason();

    void tree();
    void treeJson();
    void treeCrlfFromStdin();
    void headers();
    void headersRaw_data();
    void headersRaw();
    void notMessageWarning();
    void text();
    void extract();
    void attachments();
    void saveUnsafeNames();
    void roundtrip();
    void scan();
    void scanSameOnAnyThreadCount_data();
    void scanSameOnAnyThreadCount();
    void scanJson();
    void errors_data();
    void errors();
    void help();
    void scanCorpus();
};

// The number goes before the last extension, so "a.tar.gz" with 2 gives "a.tar-2.gz", and 0 leaves
// the name as it is. A leading dot does not start an extension: ".profile" becomes ".profile-1",
// not "-1.profile".
void TestTool::numberedFileName()
{
    QCOMPARE(EnvoloTool::numberedFileName(QStringLiteral("a.txt"), 0), QStringLiteral("a.txt"));
    QCOMPARE(
        EnvoloTool::numberedFileName(QStringLiteral("a.tar.gz"), 2), QStringLiteral("a.tar-2.gz"));
    QCOMPARE(EnvoloTool::numberedFileName(QStringLiteral("evil"), 1), QStringLiteral("evil-1"));
    QCOMPARE(
        EnvoloTool::numberedFileName(QStringLiteral(".profile"), 1), QStringLiteral(".profile-1"));
}

// A taken name must lead to the next free number, and the name that was really used is what
// saveNewFile() returns.
void TestTool::saveNewFileNeverOverwrites()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("out"));
    const QString outside = dir.filePath(QStringLiteral("outside"));
    QVERIFY(QDir().mkpath(target));
    writeFile(target + QStringLiteral("/a.txt"), "old");
    // The link's target is never created. A check that follows links would therefore call b.txt
    // free, and opening it for writing would create the file "outside". The link itself has to
    // count as a taken name.
    QVERIFY(QFile::link(outside, target + QStringLiteral("/b.txt"))); // dangling link

    QString error;
    QCOMPARE(EnvoloTool::saveNewFile(target, QStringLiteral("a.txt"), "new", &error),
        target + QStringLiteral("/a-1.txt"));
    // Here both a.txt and a-1.txt are taken, so the numbering has to go on to 2 rather than stop
    // after one try.
    QCOMPARE(EnvoloTool::saveNewFile(target, QStringLiteral("a.txt"), "newer", &error),
        target + QStringLiteral("/a-2.txt"));
    QCOMPARE(EnvoloTool::saveNewFile(target, QStringLiteral("b.txt"), "link", &error),
        target + QStringLiteral("/b-1.txt"));
    QCOMPARE(TestUtil::readFile(target + QStringLiteral("/a.txt")), QByteArray("old"));
    QCOMPARE(TestUtil::readFile(target + QStringLiteral("/a-2.txt")), QByteArray("newer"));
    // Shows that nothing was written through the dangling link, which the returned name b-1.txt
    // alone would not prove.
    QVERIFY(!QFileInfo::exists(outside));

    // A directory that does not exist is an error and is not created: the result is a null string,
    // and the message names the full path that failed.
    QVERIFY(EnvoloTool::saveNewFile(
        dir.filePath(QStringLiteral("missing")), QStringLiteral("x"), "x", &error)
                .isNull());
    QVERIFY(error.contains(QLatin1String("missing/x")));
}

// The From_ lines are not part of the messages, and quoting is undone by one level: a line that
// had two ">" before "From" keeps one, as the end of the first message shows.
void TestTool::splitMbox()
{
    const QVector<QByteArray> messages
        = EnvoloTool::splitMbox(TestUtil::readFile(fixture("nested.mbox")));
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages.at(0),
        QByteArray("From: alice@example.org\nSubject: first\n\nA line quoted by the mailbox:\n"
                   "From here on it is mboxrd.\n>From twice quoted.\n"));
    QVERIFY(messages.at(1).startsWith("From: bob@example.org\nSubject: second\n"));
    QVERIFY(messages.at(1).endsWith("two\n--x--\n"));

    // A byte-order mark before the first From_ line, a last message without line end, and
    // ">From" inside a line (not at its start) left alone.
    const QVector<QByteArray> odd
        = EnvoloTool::splitMbox("\xEF\xBB\xBF"
                                "From a\nA: 1\n\nx >From y\n\nFrom b\nB: 2\n\nlast");
    // The empty line before "From b" separates the messages and is dropped, so the first one ends
    // in "y" and a single line end. The last message has no separator behind it and keeps its
    // bytes as they are. In the literal above, the mark is a string of its own because the F of
    // "From" would otherwise be read as another hex digit of the escape.
    QCOMPARE(odd.size(), 2);
    QCOMPARE(odd.at(0), QByteArray("A: 1\n\nx >From y\n"));
    QCOMPARE(odd.at(1), QByteArray("B: 2\n\nlast"));
    QVERIFY(EnvoloTool::splitMbox(QByteArray()).isEmpty());
}

// An mbox also counts as a message, so the "mbox" row has both flags set; the header rows show
// that the reverse does not hold.
void TestTool::looksLikeMessage_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("message");
    QTest::addColumn<bool>("mbox");
    QTest::newRow("header") << QByteArray("Subject: x\n\nbody") << true << false;
    // A blank directly before the colon is tolerated, while the "prose" row has a blank inside the
    // would-be field name and is refused. Together the two rows mark where a header name ends.
    QTest::newRow("blank-before-colon") << QByteArray("Subject : x\n") << true << false;
    QTest::newRow("blank-lines-first") << QByteArray(" \n\nFrom: a\n") << true << false;
    QTest::newRow("bom") << QByteArray("\xEF\xBB\xBF"
                                       "To: a\n")
                         << true << false;
    QTest::newRow("mbox") << QByteArray("From a@b Tue Mar 17\nX: y\n") << true << true;
    QTest::newRow("json") << QByteArray("{\"a\": 1}\n") << false << false;
    QTest::newRow("xml") << QByteArray("<?xml version=\"1.0\"?>\n") << false << false;
    QTest::newRow("header-with-digits") << QByteArray("X-Spam-Score2: 1\n") << true << false;
    QTest::newRow("prose") << QByteArray("Hello world: this is text\n") << false << false;
    QTest::newRow("empty") << QByteArray() << false << false;
}

void TestTool::looksLikeMessage()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, message);
    QFETCH(bool, mbox);
    QCOMPARE(EnvoloTool::looksLikeMessage(data), message);
    QCOMPARE(EnvoloTool::looksLikeMbox(data), mbox);
}

// The rows separate three reasons: nothing but white space, binary bytes, and text that does not
// open with a header line. The order matters for mixed input: a valid header line followed by a
// NUL is still reported as binary.
void TestTool::notMessageReason_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("reason"); // empty: it looks like a message
    QTest::newRow("message") << QByteArray("Subject: x\n\nbody\n") << QString();
    QTest::newRow("mbox") << QByteArray("From a@b Tue Mar 17\nX: y\n") << QString();
    // The carriage returns must not count as control bytes, or ordinary CRLF mail would be called
    // binary. The form feed in the next row is accepted in the same way.
    QTest::newRow("crlf-head") << QByteArray("Subject: x\r\n\r\nbody\r\n") << QString();
    QTest::newRow("form-feed-in-body") << QByteArray("Subject: x\n\n\f\n") << QString();
    QTest::newRow("empty") << QByteArray() << QStringLiteral("empty input");
    QTest::newRow("blank-lines-only") << QByteArray(" \n\r\n\t\n") << QStringLiteral("empty input");
    // The length is given because the constructor would otherwise stop at the NUL: 10 characters
    // of "Subject: x", two line ends, the NUL and one more byte make 14.
    QTest::newRow("nul-after-header")
        << QByteArray("Subject: x\n\n\0\x01", 14) << QStringLiteral("binary data");
    // Starts like a header and holds no NUL, so a NUL cannot be the sole sign of binary data.
    QTest::newRow("control-bytes")
        << QByteArray("X: \x01\x02\x03\x04\x05\x06\x07\x08\n") << QStringLiteral("binary data");
    // The E is written as \x45 because a plain E after \x7f would be taken as one more hex digit.
    // The length 10 keeps the three NULs at the end.
    QTest::newRow("elf") << QByteArray("\x7f\x45LF\x02\x01\x01\0\0\0", 10)
                         << QStringLiteral("binary data");
    QTest::newRow("prose") << QByteArray("Hello world: this is text\n")
                           << QStringLiteral("no header line at the start");
    QTest::newRow("pdf") << QByteArray("%PDF-1.4\n%%EOF\n")
                         << QStringLiteral("no header line at the start");
}

void TestTool::notMessageReason()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, reason);
    QCOMPARE(EnvoloTool::notMessageReason(input), reason);
}

// The root is 0, its children are 1, 2 and 3, and deeper parts add a dotted number. Sizes of
// containers are sums of their leaves: 131 + 179 = 310 for the alternative part, and 310 + 142 +
// 69 = 521 for the root. The 142 counts decoded bytes of the PDF, not its base64 text, and the
// carrier at 3 has the 69 of the text it carries.
void TestTool::tree()
{
    const Run run = runTool({ QStringLiteral("tree"), sample() });
    // Compared before the status, so that a failing run shows the tool's own error text in the
    // test log.
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    QCOMPARE(QString::fromUtf8(run.out),
        QStringLiteral(
            "0    multipart/mixed          encoding=7bit size=521\n"
            "1      multipart/alternative  encoding=7bit size=310\n"
            "1.1      text/plain           charset=UTF-8 encoding=quoted-printable size=131\n"
            "1.2      text/html            charset=UTF-8 encoding=quoted-printable size=179\n"
            "2      application/pdf        encoding=base64 disposition=attachment "
            "filename=\"Protokoll März 2026.pdf\" name=\"Protokoll März 2026.pdf\" size=142\n"
            "3      message/rfc822         encoding=7bit disposition=inline size=69\n"
            "3.1      text/plain           charset=ISO-8859-1 encoding=8bit size=69\n"));
}

void TestTool::treeJson()
{
    const Run run = runTool({ QStringLiteral("tree"), QStringLiteral("--json"), sample() });
    QCOMPARE(run.status, 0);
    QJsonParseError error;
    const QJsonObject root = QJsonDocument::fromJson(run.out, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QStringList keys { QStringLiteral("charset"), QStringLiteral("children"),
        QStringLiteral("disposition"), QStringLiteral("encoding"), QStringLiteral("filename"),
        QStringLiteral("index"), QStringLiteral("name"), QStringLiteral("size"),
        QStringLiteral("type") };
    // QJsonObject returns its keys sorted, so the list above has to stay in alphabetical order and
    // says nothing about the order in the output. Comparing the whole list also means that a key
    // added to the tool's output must be added here.
    QCOMPARE(root.keys(), keys);
    QCOMPARE(root.value(QLatin1String("index")).toString(), QStringLiteral("0"));
    QCOMPARE(root.value(QLatin1String("size")).toInt(), 521);
    const QJsonArray children = root.value(QLatin1String("children")).toArray();
    QCOMPARE(children.size(), 3);
    const QJsonObject pdf = children.at(1).toObject();
    QCOMPARE(pdf.keys(), keys);
    QCOMPARE(pdf.value(QLatin1String("index")).toString(), QStringLiteral("2"));
    QCOMPARE(pdf.value(QLatin1String("type")).toString(), QStringLiteral("application/pdf"));
    QCOMPARE(pdf.value(QLatin1String("encoding")).toString(), QStringLiteral("base64"));
    QCOMPARE(pdf.value(QLatin1String("disposition")).toString(), QStringLiteral("attachment"));
    QCOMPARE(
        pdf.value(QLatin1String("filename")).toString(), QStringLiteral("Protokoll März 2026.pdf"));
    // The key exists, as the comparison of the keys has shown, but toString() gives an empty
    // string for a JSON null too. Either form passes.
    QCOMPARE(pdf.value(QLatin1String("charset")).toString(), QString());
    QCOMPARE(pdf.value(QLatin1String("children")).toArray().size(), 0);
    // The forwarded message is the one child of its carrier.
    const QJsonArray carried = children.at(2).toObject().value(QLatin1String("children")).toArray();
    QCOMPARE(carried.size(), 1);
    QCOMPARE(
        carried.at(0).toObject().value(QLatin1String("index")).toString(), QStringLiteral("3.1"));
    QCOMPARE(carried.at(0).toObject().value(QLatin1String("charset")).toString(),
        QStringLiteral("ISO-8859-1"));
}

// The same message must give the same tree whether it comes from a file with LF or through
// standard input with CRLF, and also with --news. This works because the tree output does not name
// its source.
void TestTool::treeCrlfFromStdin()
{
    const QByteArray lf = TestUtil::readFile(sample());
    // Guards the conversion below: a CRLF already in the sample would turn into CR CR LF and make
    // the comparison meaningless.
    QVERIFY(!lf.contains('\r'));
    // replace() changes the array it is called on, so it works on a copy; the LF form is still
    // needed for the --news run.
    const QByteArray crlf = QByteArray(lf).replace("\n", "\r\n");
    const Run fromFile = runTool({ QStringLiteral("tree"), sample() });
    const Run fromStdin = runTool({ QStringLiteral("tree"), QStringLiteral("-") }, crlf);
    QCOMPARE(fromStdin.status, 0);
    QCOMPARE(fromStdin.out, fromFile.out);
    const Run news
        = runTool({ QStringLiteral("tree"), QStringLiteral("--news"), QStringLiteral("-") }, lf);
    QCOMPARE(news.out, fromFile.out);
}

void TestTool::headers()
{
    const Run top = runTool({ QStringLiteral("headers"), sample() });
    QCOMPARE(top.status, 0);
    const QString text = QString::fromUtf8(top.out);
    // The leading line end in the searched text ties the match to the start of a line. The value
    // is the decoded form of the base64 word that headersRaw_data() lists for the same header.
    QVERIFY2(text.contains(QStringLiteral("\nSubject: Protokoll der Sitzung – Grüße aus Köln\n")),
        qPrintable(text));
    QVERIFY(text.startsWith(QLatin1String("From: ")));

    // Index 3.1 addresses the carried message and shows its own header lines, while index 2 below
    // shows the header lines of a plain part.
    const Run forwarded = runTool({ QStringLiteral("headers"), QStringLiteral("3.1"), sample() });
    QCOMPARE(forwarded.status, 0);
    const QString nested = QString::fromUtf8(forwarded.out);
    QVERIFY2(nested.startsWith(QStringLiteral("From: Jörg Weiß <joerg.weiss@example.net>\n")),
        qPrintable(nested));
    QVERIFY(nested.contains(QLatin1String("\nSubject: Raumplanung ab April\n")));

    // In the file the names are written as name*=UTF-8''... and one header is folded over two
    // lines. Here they come out decoded, quoted and on one line each.
    const Run part = runTool({ QStringLiteral("headers"), QStringLiteral("2"), sample() });
    QCOMPARE(QString::fromUtf8(part.out),
        QStringLiteral("Content-Type: application/pdf; name=\"Protokoll März 2026.pdf\"\n"
                       "Content-Transfer-Encoding: base64\n"
                       "Content-Disposition: attachment; filename=\"Protokoll März 2026.pdf\"\n"));

    // Escape sequences from the sender never reach the terminal.
    const Run hostile = runTool({ QStringLiteral("headers"), QStringLiteral("-") },
        "Subject: a\x1b[2Jb =?UTF-8?Q?c=1B=07d?=\n\nx\n");
    // The first escape byte stands raw in the header, the second one and the BEL arrive as =1B and
    // =07 inside an encoded word. Control bytes therefore have to be escaped after decoding; done
    // before, the second group would get through.
    QCOMPARE(hostile.out, QByteArray("Subject: a\\x1b[2Jb c\\x1b\\x07d\n"));
}

// The arguments column holds what follows "headers --raw": an optional index, then the file.
void TestTool::headersRaw_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input"); // standard input, for FILE "-"
    QTest::addColumn<QByteArray>("lines");
    QTest::newRow("message-undecoded")
        << QStringList { sample() } << QByteArray()
        << QByteArray(
               "From: Anna Schmidt <anna.schmidt@example.org>\n"
               "To: Team Raumplanung <raumplanung@example.com>\n"
               "Subject: =?UTF-8?B?UHJvdG9rb2xsIGRlciBTaXR6dW5nIOKAkyBHcsO8w59lIGF1cyBLw7Zsbg==?=\n"
               "Date: Tue, 17 Mar 2026 09:14:02 +0100\n"
               "Message-ID: <20260317091402.4711@mail.example.org>\n"
               "MIME-Version: 1.0\n"
               "Content-Type: multipart/mixed; boundary=\"=-outer-7f3a\"\n");
    // Unlike the decoded listing, the raw one keeps the line break and the leading blank of the
    // folded header as well as its percent-encoding.
    QTest::newRow("part-folded-line-kept")
        << QStringList { QStringLiteral("2"), sample() } << QByteArray()
        << QByteArray(
               "Content-Type: application/pdf; name*=UTF-8''Protokoll%20M%C3%A4rz%202026.pdf\n"
               "Content-Transfer-Encoding: base64\n"
               "Content-Disposition: attachment;\n"
               " filename*=UTF-8''Protokoll%20M%C3%A4rz%202026.pdf\n");
    QTest::newRow("nested-message")
        << QStringList { QStringLiteral("3.1"), sample() } << QByteArray()
        << QByteArray("From: =?UTF-8?B?SsO2cmcgV2Vpw58=?= <joerg.weiss@example.net>\n"
                      "To: Anna Schmidt <anna.schmidt@example.org>\n"
                      "Subject: Raumplanung ab April\n"
                      "Date: Mon, 16 Mar 2026 17:40:11 +0100\n"
                      "Message-ID: <a81c.20260316@example.net>\n"
                      "MIME-Version: 1.0\n"
                      "Content-Type: text/plain; charset=ISO-8859-1\n"
                      "Content-Transfer-Encoding: 8bit\n");
    // Line ends are shown as LF, yet the fold before " 2" survives, and the output stops before
    // the empty line that ends the head.
    QTest::newRow("crlf-lines-as-lf") << QStringList { QStringLiteral("-") }
                                      << QByteArray("X-A: 1\r\n 2\r\nX-B: 3\r\n\r\nbody\r\n")
                                      << QByteArray("X-A: 1\n 2\nX-B: 3\n");
    // Escape sequences never reach the terminal; 8-bit bytes are shown as they are.
    QTest::newRow("control-bytes-escaped") << QStringList { QStringLiteral("-") }
                                           << QByteArray("Subject: a\x1b[2J\x7f\tb \xc3\xbc\n\nx\n")
                                           << QByteArray("Subject: a\\x1b[2J\\x7f\tb \xc3\xbc\n");
}

void TestTool::headersRaw()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, lines);
    const Run run = runTool(
        QStringList { QStringLiteral("headers"), QStringLiteral("--raw") } + arguments, input);
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, lines);
    QCOMPARE(run.err, QByteArray());
}

// The warning names the input and the reason; the command still does its work.
void TestTool::notMessageWarning()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString empty = dir.filePath(QStringLiteral("empty.eml"));
    writeFile(empty, QByteArray());
    const Run tree = runTool({ QStringLiteral("tree"), empty });
    QCOMPARE(tree.status, 0);
    QCOMPARE(QString::fromUtf8(tree.err),
        QStringLiteral("envolo tree: warning: %1 does not look like a message (empty input)\n")
            .arg(empty));
    // An empty input is still a message to the parser: one part at index 0 with the default type
    // text/plain. That is why the status above is 0 in spite of the warning.
    QVERIFY(tree.out.startsWith("0  text/plain"));

    const Run binary = runTool({ QStringLiteral("roundtrip"), QStringLiteral("-") },
        QByteArray("\x7f\x45LF\x02\x01\x01\0\0\0", 10));
    // Standard input is called by that phrase, not by the "-" given on the command line.
    QCOMPARE(binary.err,
        QByteArray("envolo roundtrip: warning: standard input does not look like a message "
                   "(binary data)\n"));

    // The counterpart of the checks above: a real message must not set off the warning in any of
    // these commands.
    for (const char *command : { "tree", "headers", "text", "attachments", "roundtrip" }) {
        const Run quiet = runTool({ QLatin1String(command), sample() });
        QCOMPARE(quiet.err, QByteArray());
    }

    // scan warns of a file named as such; one found in a directory is skipped instead.
    const QString found = dir.filePath(QStringLiteral("found"));
    writeFile(found + QStringLiteral("/notes.txt"), "no header here\n");
    // Of the three arguments, empty.eml and the sample count as messages because they are named
    // directly, which gives 2. The file notes.txt is met while searching the directory, so it adds
    // to the skipped count and causes no warning.
    const Run scan = runTool({ QStringLiteral("scan"), empty, sample(), found });
    QCOMPARE(scan.status, 0);
    QCOMPARE(QString::fromUtf8(scan.err),
        QStringLiteral("envolo scan: warning: %1 does not look like a message (empty input)\n")
            .arg(empty));
    QVERIFY(scan.out.startsWith("messages:    2\n"));
    QVERIFY(scan.out.contains("\nskipped:     1 files"));
}

// The plain text is the body of part 1.1 alone; the text of the forwarded message is not appended.
// With --html the sibling part 1.2 is shown instead.
void TestTool::text()
{
    const Run plain = runTool({ QStringLiteral("text"), sample() });
    QCOMPARE(plain.status, 0);
    QCOMPARE(QString::fromUtf8(plain.out),
        QStringLiteral("Hallo Team,\n\nanbei das Protokoll der Sitzung vom Dienstag und Jörgs "
                       "weitergeleitete Nachricht\nzur Raumplanung.\n\nViele Grüße\nAnna\n"));
    const Run html = runTool({ QStringLiteral("text"), QStringLiteral("--html"), sample() });
    QCOMPARE(html.status, 0);
    QCOMPARE(QString::fromUtf8(html.out),
        QStringLiteral("<html><body><p>Hallo Team,</p>\n<p>anbei das Protokoll der Sitzung vom "
                       "Dienstag und Jörgs weitergeleitete Nachricht zur Raumplanung.</p>\n"
                       "<p>Viele Grüße<br>Anna</p></body></html>\n"));
    // A Latin-1 body comes out as UTF-8.
    const QByteArray latin1("Content-Type: text/plain; charset=ISO-8859-1\n\nK\xf6ln\n");
    QCOMPARE(runTool({ QStringLiteral("text"), QStringLiteral("-") }, latin1).out,
        QByteArray("K\xc3\xb6ln\n"));
    const Run noHtml = runTool(
        { QStringLiteral("text"), QStringLiteral("--html"), QStringLiteral("-") }, latin1);
    // A message without an HTML part gives status 1 and no output, which a script can tell from
    // the status 2 that errors() expects for wrong usage.
    QCOMPARE(noHtml.status, 1);
    QCOMPARE(noHtml.out, QByteArray());
}

void TestTool::extract()
{
    // The decoded document has 57 + 57 + 28 = 142 bytes, the size that tree and attachments report
    // for part 2.
    const QByteArray pdf = QByteArray::fromBase64(
        "JVBERi0xLjQKMSAwIG9iaiA8PCAvVHlwZSAvQ2F0YWxvZyAvUGFnZXMgMiAwIFIgPj4gZW5kb2Jq"
        "CjIgMCBvYmogPDwgL1R5cGUgL1BhZ2VzIC9LaWRzIFtdIC9Db3VudCAwID4+IGVuZG9iagp0cmFp"
        "bGVyIDw8IC9Sb290IDEgMCBSID4+CiUlRU9GCg==");
    const Run toStdout = runTool({ QStringLiteral("extract"), QStringLiteral("2"), sample() });
    QCOMPARE(toStdout.status, 0);
    QCOMPARE(toStdout.out, pdf);

    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("p.pdf"));
    const Run toFile = runTool(
        { QStringLiteral("extract"), QStringLiteral("2"), sample(), QStringLiteral("-o"), out });
    QCOMPARE(toFile.status, 0);
    // With -o the data goes to the file and nothing may be left on standard output.
    QCOMPARE(toFile.out, QByteArray());
    QCOMPARE(TestUtil::readFile(out), pdf);

    // A carrier gives the carried message as it stands in the file.
    const Run carried = runTool({ QStringLiteral("extract"), QStringLiteral("3"), sample() });
    QCOMPARE(carried.status, 0);
    QVERIFY(
        carried.out.startsWith("From: =?UTF-8?B?SsO2cmcgV2Vpw58=?= <joerg.weiss@example.net>\n"));
    // The carried message stays in its own charset, Latin-1 with \xdf and \xf6, because extract
    // does not convert text as the text command does. The literal is broken after \xdf since the
    // following e is a hex digit too.
    QVERIFY(carried.out.endsWith("\n\nHallo Anna,\n\nab April tagen wir im gro\xdf"
                                 "en Saal im Erdgeschoss.\n\nJ\xf6rg\n"));
    // This is the whole carried message with its head, and the size attachments lists for part 3.
    // The 69 that tree prints for the same part covers the body text alone.
    QCOMPARE(carried.out.size(), 378);
    // Index 0 stands for the message itself and returns the file byte for byte.
    QCOMPARE(runTool({ QStringLiteral("extract"), QStringLiteral("0"), sample() }).out,
        TestUtil::readFile(sample()));
}

void TestTool::attachments()
{
    const Run run = runTool({ QStringLiteral("attachments"), sample() });
    QCOMPARE(run.status, 0);
    const QList<QByteArray> lines = run.out.split('\n');
    // Two attachments and the empty piece behind the last line end. The fields are index, type,
    // size and file name, separated by tabs; the forwarded message has no name, but the tab before
    // the empty field stays.
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0), QByteArray("2\tapplication/pdf\t142\tProtokoll M\xc3\xa4rz 2026.pdf"));
    QCOMPARE(lines.at(1), QByteArray("3\tmessage/rfc822\t378\t"));
}

void TestTool::saveUnsafeNames()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Deep enough that "../../evil" would land inside the temporary directory if followed.
    const QString target = dir.filePath(QStringLiteral("a/b/out"));
    // The target does not exist yet, so --save has to make the whole path a/b/out, whereas
    // saveNewFile() on its own refuses a missing directory.
    const QStringList arguments { QStringLiteral("attachments"), QStringLiteral("--save"), target,
        fixture("unsafe-names.eml") };
    const Run first = runTool(arguments);
    QCOMPARE(first.err, QByteArray());
    QCOMPARE(first.status, 0);
    // Hidden and System are in the filter so that a file saved with a leading dot, or a broken
    // link, would appear in the list and fail the comparison. The name part-4 is made from the
    // part's index in place of a name from the message.
    QCOMPARE(QDir(target).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name),
        QStringList({ QStringLiteral("evil"), QStringLiteral("evil.bat"), QStringLiteral("part-4"),
            QStringLiteral("passwd") }));
    QCOMPARE(TestUtil::readFile(target + QStringLiteral("/evil")), QByteArray("evil\n"));
    QCOMPARE(TestUtil::readFile(target + QStringLiteral("/passwd")),
        QByteArray("root::0:0::/:/bin/sh\n"));
    QCOMPARE(TestUtil::readFile(target + QStringLiteral("/part-4")), QByteArray("dots\n"));
    QCOMPARE(TestUtil::readFile(target + QStringLiteral("/evil.bat")), QByteArray("bat\n"));
    // The fourth field repeats the name as the sender wrote it, and the path behind the arrow is
    // where the data really went. The size 5 is that of "evil" and its line end.
    QVERIFY(first.out.startsWith(
        "2\tapplication/octet-stream\t5\t../../evil\t-> " + target.toUtf8() + "/evil\n"));
    // Nothing was written outside the target directory.
    QCOMPARE(QDir(dir.filePath(QStringLiteral("a/b")))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("out") });
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("a") });

    // A second run adds numbered files and leaves the first ones alone.
    writeFile(target + QStringLiteral("/evil"), "mine");
    const Run second = runTool(arguments);
    QCOMPARE(second.status, 0);
    // Each of the four names is taken by now, so each gets a "-1" twin, placed before the
    // extension in evil-1.bat. The expected list follows the character codes: "-" sorts before
    // ".", which puts evil-1.bat ahead of evil.bat.
    QCOMPARE(QDir(target).entryList(QDir::Files, QDir::Name),
        QStringList({ QStringLiteral("evil"), QStringLiteral("evil-1"),
            QStringLiteral("evil-1.bat"), QStringLiteral("evil.bat"), QStringLiteral("part-4"),
            QStringLiteral("part-4-1"), QStringLiteral("passwd"), QStringLiteral("passwd-1") }));
    // The content was changed to "mine" between the runs, so this tells a file left alone from one
    // written again with the same data.
    QCOMPARE(TestUtil::readFile(target + QStringLiteral("/evil")), QByteArray("mine"));
    QCOMPARE(TestUtil::readFile(target + QStringLiteral("/evil-1")), QByteArray("evil\n"));
}

// The command prints one line for each of its two checks: writing the untouched message back, and
// parsing again what was assembled from it.
void TestTool::roundtrip()
{
    const Run good = runTool({ QStringLiteral("roundtrip"), sample() });
    QCOMPARE(good.status, 0);
    QCOMPARE(good.out, QByteArray("frozen write-back: ok\nparse, assemble, parse: ok\n"));
    const Run fromStdin = runTool({ QStringLiteral("roundtrip"), QStringLiteral("-") },
        TestUtil::readFile(fixture("unsafe-names.eml")).replace("\n", "\r\n"));
    QCOMPARE(fromStdin.status, 0);
    // A head without the empty line after it is written with one; that is no failure.
    const Run headOnly
        = runTool({ QStringLiteral("roundtrip"), QStringLiteral("-") }, "Subject: x\n");
    QCOMPARE(headOnly.status, 0);
    QVERIFY(
        headOnly.out.startsWith("frozen write-back: ok (the head was not ended by an empty line"));
}

// The four messages are the two in box.mbox and one each in cur and new. The parts are 1 + 3 from
// the mailbox, as scanJson() lists them, and one for each maildir file, together 6. Neither the
// file in tmp nor the hidden one is counted, not even as skipped; the one skipped file is
// notes.json.
void TestTool::scan()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString root = dir.path();
    QVERIFY(QFile::copy(fixture("nested.mbox"), root + QStringLiteral("/box.mbox")));
    writeFile(root + QStringLiteral("/Maildir/cur/1.host:2,S"), "Subject: one\n\nbody\n");
    writeFile(root + QStringLiteral("/Maildir/new/2.host"), "Subject: two\r\n\r\nbody\r\n");
    writeFile(root + QStringLiteral("/Maildir/tmp/3.host"), "Subject: half-written\n");
    writeFile(root + QStringLiteral("/notes.json"), "{\"not\": \"mail\"}\n");
    writeFile(root + QStringLiteral("/.hidden"), "Subject: hidden\n\nx\n");

    const Run run = runTool({ QStringLiteral("scan"), root });
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    const QString text = QString::fromUtf8(run.out);
    QVERIFY2(text.startsWith(QLatin1String("messages:    4\nparts:       6\nattachments: 0\n")),
        qPrintable(text));
    QVERIFY(
        text.contains(QLatin1String("\nskipped:     1 files that do not look like messages\n")));
    QVERIFY(text.contains(QLatin1String("\nbroken:      0 messages\n")));

    // The maildir alone, then a message on standard input.
    QVERIFY(runTool({ QStringLiteral("scan"), root + QStringLiteral("/Maildir") })
                .out.startsWith("messages:    2\n"));
    // A folder named through "../" is searched as well.
    const QString relativeMaildir
        = QDir::current().relativeFilePath(root + QStringLiteral("/Maildir"));
    // A precondition of the next check rather than a result: it holds as long as the temporary
    // directory does not lie below the current one.
    QVERIFY(relativeMaildir.startsWith(QLatin1String("../")));
    QVERIFY(
        runTool({ QStringLiteral("scan"), relativeMaildir }).out.startsWith("messages:    2\n"));
    QVERIFY(runTool({ QStringLiteral("scan"), QStringLiteral("-") }, "Subject: x\n\ny\n")
                .out.startsWith("messages:    1\n"));
    // A pipe named by its path, as a shell's <(...) gives it, is an mbox as well.
    if (QFile::exists(QStringLiteral("/dev/stdin"))) {
        // The two From_ lines in the piped text are what makes this two messages; the path has no
        // mailbox suffix to go by.
        QVERIFY(runTool({ QStringLiteral("scan"), QStringLiteral("/dev/stdin") },
            "From a\nSubject: x\n\ny\n\nFrom b\nSubject: z\n\ny\n")
                    .out.startsWith("messages:    2\n"));
    }
}

namespace {

// The output of scan without its time line, which is the only one allowed to differ.
QByteArray withoutTimeLine(const QByteArray &out)
{
    // Splitting and joining at the same character leaves the other lines, their order and the
    // final line end untouched, so the comparison stays exact for them.
    QByteArrayList lines = out.split('\n');
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                    [](const QByteArray &line) { return line.startsWith("time:"); }),
        lines.end());
    return lines.join('\n');
}

// An mbox of every corpus message, each From line in the body quoted the mboxrd way.
QString corpusMbox(const QTemporaryDir &dir)
{
    QByteArray mbox;
    for (const QString &path : TestUtil::corpusMessages()) {
        QByteArray message = TestUtil::readFile(path);
        // Evens out the line ends first, so that a "From " line and the closing empty line look
        // the same for each message in the mailbox.
        message.replace("\r\n", "\n");
        QByteArrayList lines = message.split('\n');
        for (QByteArray &line : lines) {
            // Lines that already carry quotes get one more as well: "From x" becomes ">From x" and
            // ">From x" becomes ">>From x". Taking one ">" away then restores both, which would be
            // ambiguous if the second were left as it is.
            int quotes = 0;
            while (quotes < line.size() && line.at(quotes) == '>')
                ++quotes;
            if (line.mid(quotes).startsWith("From "))
                line.prepend('>');
        }
        mbox += "From corpus@example.org Sat Jan  2 00:00:00 2027\n" + lines.join('\n');
        // The mailbox needs an empty line before the next From_ line. A message ending in a line
        // end needs one more for that; otherwise the first of the two ends its last line.
        mbox += message.endsWith('\n') ? "\n" : "\n\n";
    }
    // The file lives in the caller's temporary directory and is gone with it, so the directory
    // object has to outlive the scans that use the returned path.
    const QString path = dir.filePath(QStringLiteral("corpus.mbox"));
    writeFile(path, mbox);
    return path;
}

} // namespace

void TestTool::scanSameOnAnyThreadCount_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("fixture-mbox") << fixture("nested.mbox");
    // This row exists only where the corpus does; the fixture row keeps the test from being empty
    // elsewhere.
    if (!TestUtil::corpusDir().isEmpty())
        QTest::newRow("corpus-directory") << TestUtil::corpusDir();
}

void TestTool::scanSameOnAnyThreadCount()
{
    QFETCH(QString, path);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList paths { path };
    // Adds one large mailbox to the row's own path, so many messages inside a single file are
    // covered next to many separate files.
    if (!TestUtil::corpusDir().isEmpty())
        paths << corpusMbox(dir);
    for (const QString &scanned : qAsConst(paths)) {
        // The run with one thread is the reference for the others. Comparing the complete output
        // means that the order of lines must not depend on which thread finishes first.
        const Run serial = runTool(
            { QStringLiteral("scan"), QStringLiteral("-j"), QStringLiteral("1"), scanned });
        QVERIFY(!serial.crashed);
        // Without this, runs that all fail in the same way would compare as equal.
        QVERIFY(serial.out.startsWith("messages:    "));
        for (const char *threads : { "2", "8" }) {
            const Run parallel = runTool({ QStringLiteral("scan"), QStringLiteral("-j"),
                QString::fromLatin1(threads), scanned });
            // Equal to the serial status, not to 0, because corpus messages may make scan return
            // 1, as scanCorpus() allows.
            QCOMPARE(parallel.status, serial.status);
            QCOMPARE(withoutTimeLine(parallel.out), withoutTimeLine(serial.out));
            QCOMPARE(parallel.err, serial.err);
        }
    }
}

// There is one JSON object per line and message, in mailbox order even with two threads.
void TestTool::scanJson()
{
    const Run run = runTool({ QStringLiteral("scan"), QStringLiteral("--json"),
        QStringLiteral("-j"), QStringLiteral("2"), fixture("nested.mbox") });
    QCOMPARE(run.status, 0);
    const QByteArrayList lines = run.out.split('\n');
    QCOMPARE(lines.size(), 3); // two objects and the empty rest after the last line end
    QCOMPARE(lines.at(2), QByteArray());
    // The offset of the first message is 0, the place of its From_ line and not of the header
    // behind it. The byte count is that of the message after splitting and unquoting: 117 is the
    // length of the first text in splitMbox().
    const struct
    {
        qint64 offset;
        const char *from;
        const char *subject;
        int parts;
        int bytes;
    } expected[] = { { 0, "alice@example.org", "first", 1, 117 },
        { 168, "bob@example.org", "second", 3, 155 } };
    for (int i = 0; i < 2; ++i) {
        QJsonParseError error;
        const QJsonObject object = QJsonDocument::fromJson(lines.at(i), &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(object.value(QStringLiteral("source")).toString(), fixture("nested.mbox"));
        // JSON numbers are doubles in Qt, which hold whole offsets exactly up to 2^53; the
        // expected value is converted to match.
        QCOMPARE(object.value(QStringLiteral("offset")).toDouble(), double(expected[i].offset));
        QCOMPARE(object.value(QStringLiteral("from")).toString(), QLatin1String(expected[i].from));
        QCOMPARE(
            object.value(QStringLiteral("subject")).toString(), QLatin1String(expected[i].subject));
        QCOMPARE(object.value(QStringLiteral("parts")).toInt(), expected[i].parts);
        QCOMPARE(object.value(QStringLiteral("attachments")).toInt(), 0);
        QCOMPARE(object.value(QStringLiteral("bytes")).toInt(), expected[i].bytes);
        // Neither message has this header or a date. toString() yields an empty string for null as
        // well, so the check does not fix which of the two forms is written.
        QCOMPARE(object.value(QStringLiteral("message_id")).toString(), QString());
        QCOMPARE(object.value(QStringLiteral("date")).toString(), QString());
        QCOMPARE(
            object.value(QStringLiteral("frozen_write_back")).toString(), QStringLiteral("ok"));
        QCOMPARE(
            object.value(QStringLiteral("parse_assemble_parse")).toString(), QStringLiteral("ok"));
    }
    // The summary moves to stderr, so stdout holds JSON alone.
    QVERIFY(run.err.startsWith("messages:    2\n"));

    // A message file has no offset; the date comes in ISO form.
    const Run single
        = runTool({ QStringLiteral("scan"), QStringLiteral("--json"), QStringLiteral("-") },
            "Message-ID: <a@b.example>\nDate: Tue, 17 Mar 2026 09:14:02 +0100\nSubject: x\n\ny\n");
    const QJsonObject object = QJsonDocument::fromJson(single.out).object();
    // A key that is absent would give an undefined value, for which isNull() is false. The key
    // must therefore be there and hold null.
    QVERIFY(object.value(QStringLiteral("offset")).isNull());
    QCOMPARE(object.value(QStringLiteral("source")).toString(), QStringLiteral("-"));
    // The angle brackets around the ID are not part of the value. The date in the next check keeps
    // the sender's +01:00 and is not converted to UTC.
    QCOMPARE(object.value(QStringLiteral("message_id")).toString(), QStringLiteral("a@b.example"));
    QCOMPARE(object.value(QStringLiteral("date")).toString(),
        QStringLiteral("2026-03-17T09:14:02+01:00"));
}

// Each row is a command line that must fail with status 2, next to a piece of text that shows the
// right cause was reported.
void TestTool::errors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("problem"); // a piece of the error line
    const QString file = sample();
    QTest::newRow("no-command") << QStringList() << QStringLiteral("missing command");
    QTest::newRow("unknown-command")
        << QStringList { QStringLiteral("frobnicate") } << QStringLiteral("frobnicate");
    QTest::newRow("unknown-option")
        << QStringList { QStringLiteral("tree"), QStringLiteral("--bogus"), file }
        << QStringLiteral("bogus");
    QTest::newRow("missing-file") << QStringList { QStringLiteral("tree"),
        QStringLiteral("/nonexistent/m.eml") }
                                  << QStringLiteral("/nonexistent/m.eml");
    QTest::newRow("directory") << QStringList { QStringLiteral("text"),
        QStringLiteral(ENVOLO_TOOL_DATA_DIR) }
                               << QStringLiteral("is a directory");
    QTest::newRow("no-file") << QStringList { QStringLiteral("text") }
                             << QStringLiteral("usage: envolo text");
    QTest::newRow("too-many") << QStringList { QStringLiteral("tree"), file, file }
                              << QStringLiteral("too many");
    QTest::newRow("scan-no-threads") << QStringList { QStringLiteral("scan"), QStringLiteral("-j"),
        QStringLiteral("0"), file } << QStringLiteral("-j wants a number");
    // Malformed, so it is refused for its form. The two rows below have well-formed indexes that
    // lead nowhere: the sample has three top-level parts, and part 2 is a PDF without children.
    QTest::newRow("bad-index") << QStringList { QStringLiteral("extract"), QStringLiteral("1..2"),
        file } << QStringLiteral("bad index \"1..2\"");
    QTest::newRow("index-out-of-range") << QStringList { QStringLiteral("headers"),
        QStringLiteral("4"), file } << QStringLiteral("no part at index 4");
    QTest::newRow("index-past-leaf") << QStringList { QStringLiteral("extract"),
        QStringLiteral("2.1"), file } << QStringLiteral("no part at index 2.1");
    QTest::newRow("unwritable-output") << QStringList { QStringLiteral("extract"),
        QStringLiteral("2"), file, QStringLiteral("-o"), QStringLiteral("/nonexistent/out.pdf") }
                                       << QStringLiteral("/nonexistent/out.pdf");
    QTest::newRow("scan-missing") << QStringList { QStringLiteral("scan"),
        QStringLiteral("/nonexistent") }
                                  << QStringLiteral("/nonexistent");
}

void TestTool::errors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, problem);
    const Run run = runTool(arguments);
    QCOMPARE(run.status, 2);
    QCOMPARE(run.out, QByteArray());
    // Exactly one line, and a complete one: a usage text or a second message behind the error
    // would fail here.
    QVERIFY2(run.err.endsWith('\n') && run.err.count('\n') == 1, run.err.constData());
    QVERIFY2(QString::fromUtf8(run.err).contains(problem), run.err.constData());
}

void TestTool::help()
{
    const Run top = runTool({ QStringLiteral("--help") });
    QCOMPARE(top.status, 0);
    QVERIFY(top.out.startsWith("Usage: envolo COMMAND"));
    for (const char *command :
        { "tree", "headers", "text", "extract", "attachments", "roundtrip", "scan" }) {
        // The line start, the two blanks and the blank behind the name make this match the
        // command's own entry in the list and not a mention in a sentence.
        QVERIFY(top.out.contains(QByteArray("\n  ") + command + ' '));
        const Run run = runTool({ QLatin1String(command), QStringLiteral("--help") });
        QCOMPARE(run.status, 0);
        QVERIFY2(run.out.startsWith(QByteArray("Usage: envolo ") + command), run.out.constData());
        QCOMPARE(run.err, QByteArray());
    }
}

void TestTool::scanCorpus()
{
    const QStringList messages = TestUtil::corpusMessages();
    if (messages.isEmpty())
        QSKIP("the shared message corpus is not there");
    // Broken checks are the library's to fix and show up in the report; a crash is the tool's.
    const Run run = runTool(QStringList { QStringLiteral("scan") } + messages);
    QVERIFY(!run.crashed);
    // Status 1 is accepted for messages that fail a check. The -1 that runTool() leaves when the
    // program does not start is refused here, as the crash check above lets it pass.
    QVERIFY2(run.status == 0 || run.status == 1, run.err.constData());
    // A message file that starts with a From_ line is read as a mailbox and may hold several.
    QVERIFY(run.out.startsWith("messages:    "));
    // The label with its four blanks is 13 characters long, so the number runs from there to the
    // line end. Text that is not a number converts to 0 and fails, since the list is not empty.
    QVERIFY(run.out.mid(13, run.out.indexOf('\n') - 13).toInt() >= messages.size());
}

// Sets up a QCoreApplication without a GUI, so the tests need no display. The moc output is
// included below because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestTool)
#include "tst_tool.moc"
