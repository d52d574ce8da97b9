// SPDX-License-Identifier: LGPL-2.1-or-later
#include <envolo/content.h>
#include <envolo/filenames.h>
#include <envolo/headers.h>

#include <QTest>

// Checks how a name proposed by a message becomes a file name, and where that name is taken from
// in a message part. The first table gives safeFileName proposed names together with one fixed
// fallback, which comes back when nothing usable is left. The second parses small parts and asks
// attachmentFileName for their name, which must not alter the part.
class tst_FileNames : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void safeFileName_data();
    void safeFileName();
    void longNamesAreCut();
    void attachmentFileName_data();
    void attachmentFileName();
};

void tst_FileNames::safeFileName_data()
{
    QTest::addColumn<QString>("proposed");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << QStringLiteral("report.pdf") << QStringLiteral("report.pdf");
    QTest::newRow("unicode-kept") << QStringLiteral("Grüße.txt") << QStringLiteral("Grüße.txt");
    QTest::newRow("parent-dirs") << QStringLiteral("../../evil") << QStringLiteral("evil");
    QTest::newRow("absolute") << QStringLiteral("/etc/passwd") << QStringLiteral("passwd");
    // Backslashes separate directories just as slashes do, on whatever platform the test runs.
    QTest::newRow("backslashes") << QStringLiteral("..\\..\\win.ini") << QStringLiteral("win.ini");
    QTest::newRow("drive-and-path")
        << QStringLiteral("C:\\Windows\\evil.bat") << QStringLiteral("evil.bat");
    // There is no separator here, so the drive prefix has to be dropped by a step of its own.
    QTest::newRow("drive-only") << QStringLiteral("c:evil.txt") << QStringLiteral("evil.txt");
    QTest::newRow("blanks-trimmed") << QStringLiteral("  a b.txt ") << QStringLiteral("a b.txt");
    QTest::newRow("hidden-kept") << QStringLiteral(".profile") << QStringLiteral(".profile");
    // Just "." and ".." are refused for their dots; three dots are an ordinary name.
    QTest::newRow("three-dots-kept") << QStringLiteral("...") << QStringLiteral("...");
    QTest::newRow("empty") << QString() << QStringLiteral("part-2.1");
    QTest::newRow("dot") << QStringLiteral(".") << QStringLiteral("part-2.1");
    QTest::newRow("dot-dot") << QStringLiteral("..") << QStringLiteral("part-2.1");
    // The test for ".." must come after the directories are cut off, since "a/.." turns into ".."
    // at that point.
    QTest::newRow("dot-dot-after-dir") << QStringLiteral("a/..") << QStringLiteral("part-2.1");
    QTest::newRow("trailing-slash") << QStringLiteral("dir/") << QStringLiteral("part-2.1");
    QTest::newRow("only-blanks") << QStringLiteral("   ") << QStringLiteral("part-2.1");
    // A control character rejects the whole name; it is not cut out to leave "ab.txt".
    QTest::newRow("newline") << QStringLiteral("a\nb.txt") << QStringLiteral("part-2.1");
    // The length 6 keeps the NUL and the ".exe" behind it in the string.
    QTest::newRow("nul") << QString::fromLatin1("a\0.exe", 6) << QStringLiteral("part-2.1");
    QTest::newRow("escape") << QStringLiteral("\x1b[2Jx") << QStringLiteral("part-2.1");
    QTest::newRow("c1-control") << QStringLiteral("a") + QChar(0x85) + QStringLiteral("x")
                                << QStringLiteral("part-2.1");
    // With the override a display would show this name as "invoiceexe.pdf", although it ends in
    // ".exe".
    QTest::newRow("right-to-left-override") << QStringLiteral("invoice") + QChar(0x202e)
            + QStringLiteral("fdp.exe") << QStringLiteral("part-2.1");
}

void tst_FileNames::safeFileName()
{
    QFETCH(QString, proposed);
    QFETCH(QString, expected);
    QCOMPARE(Envolo::safeFileName(proposed, QStringLiteral("part-2.1")), expected);
}

void tst_FileNames::longNamesAreCut()
{
    // A long name is cut so that it still fits a file system, keeping its extension.
    const QString longName = Envolo::safeFileName(
        QString(300, QLatin1Char('x')) + QStringLiteral(".pdf"), QStringLiteral("part-1"));
    // 304 bytes go in, and the limit is on the UTF-8 size.
    QVERIFY(longName.toUtf8().size() <= 240);
    // The x before the dot shows that the stem was shortened and the extension kept whole.
    QVERIFY(longName.endsWith(QLatin1String("x.pdf")));
    const QString longUnicode
        = Envolo::safeFileName(QString(200, QChar(0x00e4)), QStringLiteral("part-1"));
    QVERIFY(longUnicode.toUtf8().size() <= 240);
    // Each character takes two bytes in UTF-8, so 240 bytes hold at most 120 of the 200. The lower
    // bound of 100 catches a cut that throws away far too much.
    QVERIFY(longUnicode.size() >= 100);
}

void tst_FileNames::attachmentFileName_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QString>("name");
    // Both headers carry a name here, and the disposition's filename wins over the type's name.
    QTest::newRow("disposition-filename")
        << QByteArray("Content-Type: image/png; name=\"b.png\"\n"
                      "Content-Disposition: attachment; filename=\"a.png\"\n")
        << QStringLiteral("a.png");
    QTest::newRow("type-name-only")
        << QByteArray("Content-Type: image/png; name=\"b.png\"\n") << QStringLiteral("b.png");
    // The RFC 2231 form names its charset and percent-encodes the bytes: C3 A4 in UTF-8 is U+00E4.
    QTest::newRow("extended-filename")
        << QByteArray("Content-Disposition: attachment; filename*=utf-8''%C3%A4.txt\n")
        << QStringLiteral("\u00e4.txt");
    QTest::newRow("none") << QByteArray("Content-Disposition: attachment\n") << QString();
}

void tst_FileNames::attachmentFileName()
{
    QFETCH(QByteArray, head);
    QFETCH(QString, name);
    Envolo::Content node;
    // The head already ends in LF, so the added one forms the empty line that starts the body.
    node.setContent(head + "\nx\n");
    node.parse();
    // Counted after parse() and compared again after the lookup, so a lookup that creates a
    // missing header in the node would fail the test.
    const int headers = node.headers().size();
    QCOMPARE(Envolo::attachmentFileName(&node), name);
    QCOMPARE(node.headers().size(), headers);
    QCOMPARE(Envolo::attachmentFileName(nullptr), QString());
}

QTEST_GUILESS_MAIN(tst_FileNames)

#include "tst_filenames.moc"
