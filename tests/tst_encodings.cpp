// SPDX-License-Identifier: LGPL-2.1-or-later
// Transfer-encoding choice, unique strings, boundaries and the bidirectional-text guards.
#include <envolo/headers.h>
#include <envolo/util.h>

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <cstdlib>

using Envolo::Headers::contentEncoding;
using Encodings = QVector<contentEncoding>;

// Qt makes QVector of a type usable in a test column once the element type is declared here, which
// the Encodings column needs. The macro specialises a Qt template, so it has to stand at global
// scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(Envolo::Headers::contentEncoding)

namespace {

const QChar LRE(0x202A);
const QChar RLE(0x202B);
const QChar PDF(0x202C);
const QChar LRO(0x202D);
const QChar RLO(0x202E);

const contentEncoding e7 = Envolo::Headers::Enc7Bit;
const contentEncoding e8 = Envolo::Headers::Enc8Bit;
const contentEncoding qp = Envolo::Headers::EncQuotedPrintable;
const contentEncoding b64 = Envolo::Headers::EncBase64;

// Shared between countingHandler and balanceBidiState, which sets it back to 0 for each row before
// the handler goes in.
int warningCount = 0;
// Holds what qInstallMessageHandler returned. It is used twice: to pass messages on, and to put
// the framework's handler back.
QtMessageHandler previousHandler = nullptr;

// Counts warnings and hands every message on to the test framework's handler.
void countingHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg)
        ++warningCount;
    // Passing the message on is required: QTest::ignoreMessage is matched in the framework's
    // handler, and an expected message that does not arrive there fails the test.
    previousHandler(type, context, message);
}

} // namespace

// Qt Test runs each slot once per row of its _data twin and once where there is no twin. Most
// tables pair an input with the exact result of one library function. The Outlook switch, the
// message handler and the logging rules are process-wide, so the slots that change them put them
// back before later slots run.
class tst_Encodings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void isUsAscii_data();
    void isUsAscii();
    void nameForEncoding_data();
    void nameForEncoding();
    void encodingsForData_data();
    void encodingsForData();
    void outlookSwitch();
    void boundaryShape();
    void uniqueIdIgnoresCRand();
    void balanceBidiState_data();
    void balanceBidiState();
    void manyStrayPdfsRemoved();
    void removeBidiControlChars_data();
    void removeBidiControlChars();
};

void tst_Encodings::isUsAscii_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ascii");
    QTest::newRow("empty") << QString() << true;
    QTest::newRow("plain") << QStringLiteral("abc") << true;
    // The accepted range runs from 0x01 through 0x7F, so control characters and DEL count as
    // ASCII.
    QTest::newRow("controls-and-del") << QStringLiteral("\x01\t\n\x7f") << true;
    // This string has length 1, unlike the empty row above. NUL is refused although its value is
    // below 0x80.
    QTest::newRow("nul") << QString(QChar(0)) << false;
    QTest::newRow("nul-after-text") << (QStringLiteral("abc") + QChar(0)) << false;
    QTest::newRow("u0080") << (QStringLiteral("a") + QChar(0x80)) << false;
    QTest::newRow("e-acute") << QString(QChar(0xE9)) << false;
    // One character outside the BMP is two UTF-16 units in a QString, and both are far above 0x7F.
    QTest::newRow("surrogate-pair") << QString::fromUtf8("\xF0\x9F\x98\x80") << false;
}

void tst_Encodings::isUsAscii()
{
    QFETCH(QString, text);
    QFETCH(bool, ascii);
    QCOMPARE(Envolo::isUsAscii(text), ascii);
}

void tst_Encodings::nameForEncoding_data()
{
    // The column is an int, not the enum, so that rows can hold numbers outside the enum and cast
    // them in the test.
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("name");
    QTest::newRow("7bit") << 0 << "7bit";
    QTest::newRow("8bit") << 1 << "8bit";
    QTest::newRow("qp") << 2 << "quoted-printable";
    QTest::newRow("base64") << 3 << "base64";
    QTest::newRow("uuencode") << 4 << "uuencode";
    QTest::newRow("binary") << 5 << "binary";
    // Valid values run from 0 to 5, so 6 and -1 are the nearest misses on either side.
    QTest::newRow("past-end") << 6 << "unknown";
    QTest::newRow("negative") << -1 << "unknown";
}

void tst_Encodings::nameForEncoding()
{
    QFETCH(int, value);
    QFETCH(QString, name);
    QCOMPARE(Envolo::nameForEncoding(contentEncoding(value)), name);
}

void tst_Encodings::encodingsForData_data()
{
    QTest::addColumn<QByteArray>("data");
    // The order of the list is part of the result: QCOMPARE on two vectors fails if qp and b64
    // merely change places.
    QTest::addColumn<Encodings>("expected");

    const QByteArray line988(988, 'x');
    const QByteArray line989(989, 'x');

    QTest::newRow("empty") << QByteArray() << Encodings { e7, e8, b64, qp };
    // 11 of 12 bytes are printable, about 0.92, which is above 5/6 and puts qp before b64.
    QTest::newRow("text") << QByteArray("hello world\n") << Encodings { e7, e8, qp, b64 };
    // 5 of 6 bytes printable: the float share lies just below 5/6.
    QTest::newRow("printable-share-five-sixths")
        << QByteArray("hello\n") << Encodings { e7, e8, b64, qp };
    // The LF does not count towards the length: the line takes 989 bytes with it and still keeps
    // e7 and e8.
    QTest::newRow("line-988") << line988 + '\n' << Encodings { e7, e8, qp, b64 };
    // The CR of a CRLF pair is not counted either, so 990 bytes per line still pass.
    QTest::newRow("line-988-crlf") << line988 + "\r\n" + line988 + "\r\n"
                                   << Encodings { e7, e8, qp, b64 };
    QTest::newRow("line-988-unterminated") << line988 << Encodings { e7, e8, qp, b64 };
    QTest::newRow("line-989") << line989 + '\n' << Encodings { qp, b64 };
    // The last line is measured even without an LF; otherwise the short first line would let e7
    // and e8 through.
    QTest::newRow("line-989-unterminated") << QByteArray("a\n") + line989 << Encodings { qp, b64 };
    // The longest line decides, not the last one.
    QTest::newRow("line-989-then-988") << line989 + '\n' + line988 + '\n' << Encodings { qp, b64 };
    // Bytes above 0x7F rule out e7. 30 of 34 bytes are printable, about 0.88, so qp stays ahead of
    // b64.
    QTest::newRow("latin1-text") << QByteArray("Un caf\xe9 au lait,\ns'il vous pla\xeet.\n")
                                 << Encodings { e8, qp, b64 };
    // 3 of 6 bytes are printable, so b64 comes first. The literal is split because the letter e is
    // a hex digit and would otherwise be read as part of the \xdf escape.
    QTest::newRow("latin1-dense") << QByteArray("Gr\xfc\xdf"
                                                "e\n")
                                  << Encodings { e8, b64, qp };
    // A long line alone leaves qp and b64, and 8-bit text alone leaves e8, qp and b64; both
    // together leave b64.
    QTest::newRow("latin1-long-line") << QByteArray("\xe4") + line989 << Encodings { b64 };
    // The explicit length 12 is needed, since the constructor would otherwise stop at the NUL and
    // test plain "hello".
    QTest::newRow("nul") << QByteArray("hello\0world\n", 12) << Encodings { b64 };
    QTest::newRow("nul-and-8bit") << QByteArray("\xff\0", 2) << Encodings { b64 };
    // One CRLF and one bare LF: mixed line ends remove e7 and e8, while the consistent CRLF in the
    // next row keeps them.
    QTest::newRow("mixed-line-ends")
        << QByteArray("hello world\r\nhello world\n") << Encodings { qp, b64 };
    QTest::newRow("crlf-only") << QByteArray("hello world\r\nhello world\r\n")
                               << Encodings { e7, e8, qp, b64 };
    QTest::newRow("lone-cr") << QByteArray("hello world\rhello world\n") << Encodings { qp, b64 };
    // One control character in five bytes is exactly 20 %: the float share lies above 0.2.
    QTest::newRow("controls-one-fifth") << QByteArray("ab\x01"
                                                      "cd")
                                        << Encodings { b64, qp };
    // One control in six bytes is about 0.17, below the 0.2 limit, so e7 and e8 stay. The
    // printable share is 5/6 again, hence b64 before qp.
    QTest::newRow("controls-one-sixth") << QByteArray("abcde\x01") << Encodings { e7, e8, b64, qp };
    QTest::newRow("controls-8bit") << QByteArray("\x01\x02\xe4") << Encodings { b64 };
    // 9 of 10 bytes are printable if tabs count. Without them it would be 5 of 10, and b64 would
    // come first.
    QTest::newRow("tab-is-printable")
        << QByteArray("a\tb\tc\td\te\n") << Encodings { e7, e8, qp, b64 };
}

void tst_Encodings::encodingsForData()
{
    QFETCH(QByteArray, data);
    QFETCH(Encodings, expected);
    QCOMPARE(Envolo::encodingsForData(data), expected);
}

void tst_Encodings::outlookSwitch()
{
    // Expects the default, so this relies on no earlier slot leaving the switch on.
    QCOMPARE(Envolo::useOutlookAttachmentEncoding(), false);
    Envolo::setUseOutlookAttachmentEncoding(true);
    QCOMPARE(Envolo::useOutlookAttachmentEncoding(), true);
    Envolo::setUseOutlookAttachmentEncoding(false);
    QCOMPARE(Envolo::useOutlookAttachmentEncoding(), false);
}

void tst_Encodings::boundaryShape()
{
    // The number has no leading zeros, and the ten characters after the dot may be any digit or
    // ASCII letter except the lowercase w.
    const QRegularExpression shape(
        QStringLiteral("^nextPart(0|[1-9][0-9]*)\\.[0-9a-vx-zA-Z]{10}$"));
    QSet<QByteArray> randomParts;
    for (int i = 0; i < 200; ++i) {
        const QByteArray boundary = Envolo::multiPartBoundary();
        QVERIFY2(shape.match(QString::fromLatin1(boundary)).hasMatch(), boundary.constData());
        // The number before the dot is cut off, so that a varying number cannot hide a repeated
        // random part.
        randomParts.insert(boundary.mid(boundary.indexOf('.') + 1));
    }
    QCOMPARE(randomParts.size(), 200);
}

void tst_Encodings::uniqueIdIgnoresCRand()
{
    // The generator is seeded from the system's entropy, not by whoever seeds rand(): two
    // processes that seed rand() alike (or never) still make different identifiers.
    std::srand(4711);
    const QByteArray first = Envolo::uniqueIdString();
    std::srand(4711);
    const QByteArray second = Envolo::uniqueIdString();
    // Compared from the dot onwards: the numbers may differ for other reasons, and the random part
    // has to differ although rand() was seeded with the same value twice.
    QVERIFY(first.mid(first.indexOf('.')) != second.mid(second.indexOf('.')));

    // number = pid + now / divisor, with the divisor in 1..1000.
    const qint64 before = qint64(std::time(nullptr));
    const QByteArray id = Envolo::uniqueIdString();
    const qint64 after = qint64(std::time(nullptr));
    bool ok = false;
    const qint64 number = id.left(id.indexOf('.')).toLongLong(&ok);
    QVERIFY(ok);
    const qint64 pid = QCoreApplication::applicationPid();
    // The largest divisor gives the lower bound and divisor 1 the upper one. With pid 1000 and
    // time 1700000000 the number lies between 1701000 and 1700001000. The casts reduce both bounds
    // to 32 bits.
    QVERIFY(number >= quint32(pid + before / 1000));
    QVERIFY(number <= quint32(pid + after));
}

void tst_Encodings::balanceBidiState_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    // The last two columns give the warnings to expect: one per unexpected PDF, plus a single one
    // if anything was left open.
    QTest::addColumn<int>("unexpectedPdfs");
    QTest::addColumn<bool>("unclosed");

    const QString abc = QStringLiteral("abc");
    QTest::newRow("plain") << abc << abc << 0 << false;
    QTest::newRow("balanced") << (RLO + abc + PDF) << (RLO + abc + PDF) << 0 << false;
    QTest::newRow("rlo-open") << (RLO + abc) << (RLO + abc + PDF) << 0 << true;
    // The missing PDF goes in before the closing quote, so the embedding ends inside the quoted
    // text.
    QTest::newRow("quoted-closes-inside")
        << (QLatin1Char('"') + RLO + abc + QLatin1Char('"'))
        << (QLatin1Char('"') + RLO + abc + PDF + QLatin1Char('"')) << 0 << true;
    const QString quote = QStringLiteral("\"");
    QTest::newRow("two-open-quoted")
        << (quote + LRE + RLE + quote) << (quote + LRE + RLE + PDF + PDF + quote) << 0 << true;
    // Two openers need two PDFs but give one warning, because unclosed is a flag and not a count.
    QTest::newRow("two-openers") << (QString(LRE) + RLO + QLatin1Char('x'))
                                 << (QString(LRE) + RLO + QLatin1Char('x') + PDF + PDF) << 0
                                 << true;
    QTest::newRow("lro-open") << (LRO + abc) << (LRO + abc + PDF) << 0 << true;
    QTest::newRow("leading-pdf") << (PDF + abc) << abc << 1 << false;
    QTest::newRow("two-leading-pdfs")
        << (QString(PDF) + PDF + QLatin1Char('a')) << QStringLiteral("a") << 2 << false;
    // The first PDF closes the LRE; the second finds nothing open and is dropped. The text then
    // ends balanced, so the other warning stays away.
    QTest::newRow("extra-pdf") << (LRE + QLatin1Char('a') + PDF + PDF + QLatin1Char('b'))
                               << (LRE + QLatin1Char('a') + PDF + QLatin1Char('b')) << 1 << false;
    // Both PDFs come before the opener and are dropped instead of being saved up for it. RLE then
    // gets its own PDF at the end, which makes three warnings.
    QTest::newRow("stray-pdf-then-open")
        << (PDF + QLatin1Char('a') + PDF + RLE + QLatin1Char('b'))
        << (QLatin1Char('a') + RLE + QLatin1Char('b') + PDF) << 2 << true;
    // Marks and isolates are left alone.
    const QString marks = QString(QChar(0x200F)) + QChar(0x2067) + abc + QChar(0x2069);
    QTest::newRow("isolates-ignored") << marks << marks << 0 << false;
}

void tst_Encodings::balanceBidiState()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QFETCH(int, unexpectedPdfs);
    QFETCH(bool, unclosed);

    const QByteArray pdfWarning
        = "Possible Unicode spoofing (unexpected PDF) detected in " + input.toUtf8();
    // Each ignoreMessage call covers one message, so a row with two stray PDFs has to register the
    // same text twice.
    for (int i = 0; i < unexpectedPdfs; ++i)
        QTest::ignoreMessage(QtWarningMsg, pdfWarning.constData());
    const QByteArray openWarning = "Possible Unicode spoofing detected in " + input.toUtf8();
    if (unclosed)
        QTest::ignoreMessage(QtWarningMsg, openWarning.constData());
    // Kept to show that the function leaves its argument as it was.
    const QString copy = input;
    warningCount = 0;
    previousHandler = qInstallMessageHandler(countingHandler);
    const QString balanced = Envolo::balanceBidiState(input);
    // Restored before the comparisons, because a failing QCOMPARE returns at once and would leave
    // the counting handler installed for later rows.
    qInstallMessageHandler(previousHandler);
    QCOMPARE(balanced, expected);
    QCOMPARE(input, copy);
    // ignoreMessage notices warnings that are missing; this count also notices extra ones.
    QCOMPARE(warningCount, unexpectedPdfs + (unclosed ? 1 : 0));
}

void tst_Encodings::manyStrayPdfsRemoved()
{
    // One warning per stray PDF is wanted, but not here: each would print the whole text.
    QLoggingCategory::setFilterRules(QStringLiteral("envolo.warning=false"));
    // Deleting a million characters one at a time from the front, moving the rest each time, would
    // take about 5 * 10^11 moves, so the work has to grow roughly in line with the length.
    const QString input = QString(1000000, PDF) + QStringLiteral("a");
    const QString balanced = Envolo::balanceBidiState(input);
    // Cleared before the comparison, which returns early on failure and would leave the warnings
    // off for the rest of the run.
    QLoggingCategory::setFilterRules(QString());
    QCOMPARE(balanced, QStringLiteral("a"));
}

void tst_Encodings::removeBidiControlChars_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    const QString abc = QStringLiteral("abc");
    QTest::newRow("plain") << abc << abc;
    // Unlike balanceBidiState, this function takes out the four openers and leaves PDF in place,
    // even when its opener is gone.
    QTest::newRow("pdf-stays") << (RLO + abc + PDF) << (abc + PDF);
    QTest::newRow("all-openers") << (LRE + QLatin1Char('a') + RLE + QLatin1Char('b') + LRO
        + QLatin1Char('c') + RLO) << abc;
    QTest::newRow("only-openers") << (QString(RLO) + RLO) << QString();
}

void tst_Encodings::removeBidiControlChars()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(Envolo::removeBidiControlChars(input), expected);
}

// Runs with a QCoreApplication, so no display is needed. The moc output is included below because
// the Q_OBJECT class lives in a .cpp file.
QTEST_GUILESS_MAIN(tst_Encodings)
#include "tst_encodings.moc"
