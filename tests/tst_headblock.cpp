// SPDX-License-Identifier: LGPL-2.1-or-later
// Splitting messages into head and body, and heads into header objects.
#include <envolo/headerparsing.h>
#include <envolo/headers.h>
#include <envolo/util.h>

#include "testutil.h"

#include <QTest>

#include <algorithm>
#include <memory>

using namespace Envolo;
using namespace Envolo::Headers;

namespace {

// Every header of head as "Name=text", taken off the front one by one.
QStringList parseAll(QByteArray head, QByteArray *rest = nullptr)
{
    QStringList result;
    // Each call takes one header off the front of head and returns null when none is left, which
    // ends the loop. head is a copy, so the caller's bytes stay as they are.
    while (Base *header = HeaderParsing::extractFirstHeader(head)) {
        // The caller owns the returned object; this deletes it at the end of each round.
        std::unique_ptr<Base> owned(header);
        result << QString::fromLatin1(header->type()) + QLatin1Char('=')
                + header->asUnicodeString();
    }
    if (rest)
        *rest = head;
    return result;
}

} // namespace

// The slots follow a message inwards: first the split at the empty line, then the head taken apart
// header by header, then headers written back to bytes. extractFirstHeader drives nearly all of it
// by shortening the head it is given, so loops run until it returns null. The last slot repeats
// these steps on real messages and skips itself when there are none.
class tst_HeadBlock : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void split_data();
    void split();
    void splitInPlace();
    void parse_data();
    void parse();
    void firstHeader();
    void classes();
    void wayBack_data();
    void wayBack();
    void corpus();
};

void tst_HeadBlock::split_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("empty") << QByteArray() << QByteArray() << QByteArray();
    // A leading LF is itself the empty line: the head is empty and that LF belongs to neither
    // part.
    QTest::newRow("starts-with-lf") << QByteArray("\nbody") << QByteArray() << QByteArray("body");
    // The body's leading empty line is stored as behind a head, with one LF more.
    QTest::newRow("starts-with-two-lfs")
        << QByteArray("\n\nbody") << QByteArray() << QByteArray("\n\nbody");
    // Without an empty line everything is head, and no final LF is added.
    QTest::newRow("no-empty-line")
        << QByteArray("A: b\nC: d") << QByteArray("A: b\nC: d") << QByteArray();
    // The first empty line splits; later ones belong to the body. The head keeps the LF that ends
    // its last field.
    QTest::newRow("plain") << QByteArray("A: b\n\nbody\n\nmore") << QByteArray("A: b\n")
                           << QByteArray("body\n\nmore");
    // Behind the separator the body is "\nbody", and it is stored with one more LF in front.
    QTest::newRow("body-starting-with-lf")
        << QByteArray("A: b\n\n\nbody") << QByteArray("A: b\n") << QByteArray("\n\nbody");
    QTest::newRow("empty-body") << QByteArray("A: b\n\n") << QByteArray("A: b\n") << QByteArray();
    // The split looks for two LFs in a row, so CRLF text must be converted first, as corpus() does
    // with toLf.
    QTest::newRow("crlf-not-recognised")
        << QByteArray("A: b\r\n\r\nbody") << QByteArray("A: b\r\n\r\nbody") << QByteArray();
}

void tst_HeadBlock::split()
{
    QFETCH(QByteArray, input);
    // Filled beforehand, so a row that expects an empty part fails if the function leaves its
    // output untouched.
    QByteArray head("stale"), body("stale");
    HeaderParsing::extractHeaderAndBody(input, head, body);
    QTEST(head, "head");
    QTEST(body, "body");
}

void tst_HeadBlock::splitInPlace()
{
    QByteArray data("A: b\n\nbody");
    QByteArray body;
    // Input and head are the same object here, so the body must be taken before the head is
    // overwritten.
    HeaderParsing::extractHeaderAndBody(data, data, body);
    QCOMPARE(data, QByteArray("A: b\n"));
    QCOMPARE(body, QByteArray("body"));
}

void tst_HeadBlock::parse_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QStringList>("headers");
    QTest::newRow("two") << QByteArray("Subject: x\nX-Foo: bar\n")
                         << QStringList { "Subject=x", "X-Foo=bar" };
    QTest::newRow("no-final-lf") << QByteArray("Subject: x\nX-Foo: bar")
                                 << QStringList { "Subject=x", "X-Foo=bar" };
    // Repeated fields are neither merged nor reordered, and unknown names keep their own case.
    QTest::newRow("repeated-names")
        << QByteArray("X: 1\nx: 2\nX: 1\n") << QStringList { "X=1", "x=2", "X=1" };
    QTest::newRow("empty-value") << QByteArray("X-Foo:\nY: z\n") << QStringList { "X-Foo=", "Y=z" };
    QTest::newRow("empty-value-with-space")
        << QByteArray("X-Foo: \nY: z\n") << QStringList { "X-Foo=", "Y=z" };
    // At the very end of the data the blank stays in the value, while the row above drops it when
    // an LF follows.
    QTest::newRow("lone-space-at-end-kept") << QByteArray("X: ") << QStringList { "X= " };
    // One space after the colon is skipped and a second one belongs to the value. A tab is not
    // skipped at all.
    QTest::newRow("one-space-skipped")
        << QByteArray("Subject:  two spaces") << QStringList { "Subject= two spaces" };
    QTest::newRow("tab-kept") << QByteArray("Subject:\tx") << QStringList { "Subject=\tx" };
    QTest::newRow("name-not-trimmed") << QByteArray("X-Foo : y") << QStringList { "X-Foo =y" };
    // The LF and the blank or tab behind it become one space, giving "a b c".
    QTest::newRow("unfolded") << QByteArray("Subject: a\n b\n\tc\nX: y\n")
                              << QStringList { "Subject=a b c", "X=y" };
    QTest::newRow("value-on-next-line")
        << QByteArray("Subject:\n hello\nX-To: y") << QStringList { "Subject=hello", "X-To=y" };
    // A line that starts with an encoded blank, =20, also continues the field.
    QTest::newRow("qp-blank-continuation")
        << QByteArray("X: a\n=20b\nY: c") << QStringList { "X=a b", "Y=c" };
    // A line of blanks only continues the field; the next header is not swallowed into it.
    QTest::newRow("blank-only-line-then-continuation")
        << QByteArray("Subject:\n \n x\nContent-Type: text/html\n")
        << QStringList { "Subject=x", "Content-Type=text/html" };
    QTest::newRow("empty-name") << QByteArray(":value\n") << QStringList { "=value" };
    // Nothing is returned although a valid Subject follows, because parsing stops at the first
    // line that is no field.
    QTest::newRow("line-without-colon-ends-head")
        << QByteArray("no colon here\nSubject: x\n") << QStringList {};
    QTest::newRow("non-field-line-ends-head")
        << QByteArray("A: 1\naGVsbG8=\nB: 2\n") << QStringList { "A=1" };
    QTest::newRow("blank-in-name-ends-head")
        << QByteArray("A: 1\nBad Name: x\n") << QStringList { "A=1" };
    // Blanks directly before the colon are accepted and stay in the name, unlike the blank inside
    // "Bad Name" above.
    QTest::newRow("obsolete-blanks-before-colon")
        << QByteArray("X-Foo \t: y\nB: 2\n") << QStringList { "X-Foo \t=y", "B=2" };
    // The first colon is the one in the time, so the name is everything up to "01" and the value
    // starts at "05".
    QTest::newRow("mbox-from-line-read-by-next-colon")
        << QByteArray("From a@b Sat Jan  3 01:05:34 1996\nSubject: x\n")
        << QStringList { "From a@b Sat Jan  3 01=05:34 1996", "Subject=x" };

    QTest::newRow("no-colon-at-all") << QByteArray("nothing\nhere\n") << QStringList {};
    QTest::newRow("stops-where-no-colon-follows")
        << QByteArray("A: 1\ntrailing junk\n") << QStringList { "A=1" };
    QTest::newRow("cr-stays-in-value")
        << QByteArray("X: a\r\nY: b\r\n") << QStringList { "X=a\r", "Y=b\r" };
    QTest::newRow("encoded-word-in-unknown") << QByteArray("X-Foo: =?utf-8?q?Gr=C3=BC=C3=9Fe?=\n")
                                             << QStringList { "X-Foo=Gr\u00fc\u00dfe" };
    // Known headers report the spelling of their class, not the one in the input.
    QTest::newRow("known-name-any-case")
        << QByteArray("subject: s\nuser-agent: u\n") << QStringList { "Subject=s", "User-Agent=u" };
}

void tst_HeadBlock::parse()
{
    QFETCH(QByteArray, head);
    QByteArray rest("stale");
    QTEST(parseAll(head, &rest), "headers");
    // The rest has to be empty even in rows where a bad line ended the head early.
    QVERIFY(rest.isEmpty());
}

void tst_HeadBlock::firstHeader()
{
    QByteArray head("A: b\nC: d\n");
    std::unique_ptr<Base> a(HeaderParsing::extractFirstHeader(head));
    QVERIFY(a);
    QCOMPARE(QByteArray(a->type()), QByteArray("A"));
    QCOMPARE(a->asUnicodeString(), QStringLiteral("b"));
    // What remains starts exactly at the next field, so the same array can be passed in again.
    QCOMPARE(head, QByteArray("C: d\n"));

    QByteArray folded("A: b\n c\nC: d\n");
    a.reset(HeaderParsing::extractFirstHeader(folded));
    QCOMPARE(a->asUnicodeString(), QStringLiteral("b c"));
    QCOMPARE(folded, QByteArray("C: d\n"));

    QByteArray none("no colon");
    QVERIFY(!HeaderParsing::extractFirstHeader(none));
    // When no header is found the input is emptied as well, so nothing is left to try again.
    QVERIFY(none.isEmpty());
}

void tst_HeadBlock::classes()
{
    QByteArray head("Subject: s\nX-Subject: x\n:empty\n");
    std::unique_ptr<Base> subject(HeaderParsing::extractFirstHeader(head));
    QVERIFY(dynamic_cast<Subject *>(subject.get()));
    std::unique_ptr<Base> unknown(HeaderParsing::extractFirstHeader(head));
    // A known name has to match as a whole: "X-Subject" contains one and still becomes a Generic.
    QVERIFY(dynamic_cast<Generic *>(unknown.get()));
    QCOMPARE(QByteArray(unknown->type()), QByteArray("X-Subject"));
    std::unique_ptr<Base> nameless(HeaderParsing::extractFirstHeader(head));
    QVERIFY(dynamic_cast<Generic *>(nameless.get()));
    // Checked separately, because a QByteArray made from a null pointer also compares equal to an
    // empty one.
    QVERIFY(nameless->type());
    QCOMPARE(QByteArray(nameless->type()), QByteArray(""));
}

void tst_HeadBlock::wayBack_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::newRow("plain") << QByteArray("Subject: Hello\nX-Mailer: foo 1.0\nUser-Agent: bar\n");
    // The charset and the Q encoding have to survive the round trip; switching to UTF-8 would
    // change the bytes.
    QTest::newRow("encoded-latin1") << QByteArray("Subject: Re: =?ISO-8859-1?Q?Gr=FC=DFe?= ok\n");
    QTest::newRow("encoded-utf8") << QByteArray("Organization: =?UTF-8?B?R3LDvMOfZQ==?=\n");
    const QByteArray w("0123456789");
    // The value starts on the line after the name. Its first line is a blank, seven words of ten
    // characters and six spaces, 77 in all, and the other three words follow on the next line.
    QTest::newRow("folded") << "Subject:\n " + w + ' ' + w + ' ' + w + ' ' + w + ' ' + w + ' ' + w
            + ' ' + w + "\n " + w + ' ' + w + ' ' + w + "\n";
}

// Parse a head, write every header back and fold it: the same bytes come out.
void tst_HeadBlock::wayBack()
{
    QFETCH(QByteArray, head);
    QByteArray rest = head;
    QByteArray assembled;
    while (Base *header = HeaderParsing::extractFirstHeader(rest)) {
        std::unique_ptr<Base> owned(header);
        // The LF that ended the field was consumed by the extraction, so it is added back here.
        assembled += foldHeader(header->as7BitString(/*withName=*/true)) + '\n';
    }
    QCOMPARE(assembled, head);
}

// Real heads: no more headers than field starts, and plain ASCII free text is written back
// exactly as it was read.
void tst_HeadBlock::corpus()
{
    const QStringList files = TestUtil::corpusMessages();
    if (files.isEmpty())
        QSKIP("no message corpus");
    int checked = 0;
    for (const QString &file : files) {
        QByteArray head, body;
        HeaderParsing::extractHeaderAndBody(TestUtil::toLf(TestUtil::readFile(file)), head, body);
        // Counts unfolded lines containing a colon. Continuation lines start with a blank or tab
        // and are left out, even if they contain one.
        int fieldStarts = 0;
        for (const QByteArray &line : head.split('\n')) {
            if (!line.isEmpty() && line.at(0) != ' ' && line.at(0) != '\t' && line.contains(':'))
                ++fieldStarts;
        }
        QByteArray rest = head;
        int parsed = 0;
        for (;;) {
            // Kept because the extraction shortens rest, and the raw text of this header is needed
            // afterwards.
            const QByteArray before = rest;
            std::unique_ptr<Base> header(HeaderParsing::extractFirstHeader(rest));
            if (!header)
                break;
            ++parsed;
            // Structured headers may be written back in another form than they were read, so the
            // byte comparison is limited to free text.
            if (!dynamic_cast<Generics::Unstructured *>(header.get()) || !header->type())
                continue;
            // The lookup goes by name, and the header just parsed stands first in before, so a
            // later field of the same name is not picked up.
            const QByteArray raw = extractHeader(before, header->type());
            // Accepts 0x20 through 0x7E. The cast matters where char is signed, since bytes from
            // 0x80 up would be negative there.
            const bool plain = std::all_of(raw.cbegin(), raw.cend(),
                [](char c) { return uchar(c) >= 0x20 && uchar(c) < 0x7f; });
            // An encoded word may be encoded differently on the way out, so values containing "=?"
            // are left out.
            if (!plain || raw.contains("=?"))
                continue;
            QCOMPARE(header->as7BitString(/*withName=*/false), raw);
            ++checked;
        }
        QVERIFY2(parsed <= fieldStarts, qPrintable(file));
    }
    // Without this, a corpus in which every header was skipped would pass without comparing
    // anything.
    QVERIFY(checked > 0);
}

QTEST_GUILESS_MAIN(tst_HeadBlock)
#include "tst_headblock.moc"
