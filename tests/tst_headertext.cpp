// SPDX-License-Identifier: LGPL-2.1-or-later
// Unfolding, folding, field ends, header extraction, line ends and quoting.
#include <envolo/util.h>

#include <QTest>

using namespace Envolo;

class tst_HeaderText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void unfold_data();
    void unfold();
    void fold_data();
    void fold();
    void foldKeepsShortLines();
    void foldKeepsValue_data();
    void foldKeepsValue();
    void foldAtTabAfterColon();
    void fieldEnd_data();
    void fieldEnd();
    void extract_data();
    void extract();
    void lineEnds_data();
    void lineEnds();
    void removeQuotes_data();
    void removeQuotes();
    void addQuotes_data();
    void addQuotes();
};

// Unfolding replaces a line break and the blanks on both sides of it with one space, or with
// nothing at either end of the text. Blanks that touch no break stay as they are.
void tst_HeaderText::unfold_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("no-fold") << QByteArray("a  b\tc") << QByteArray("a  b\tc");
    QTest::newRow("crlf-and-blanks") << QByteArray("a \r\n\t b") << QByteArray("a b");
    QTest::newRow("bare-lf") << QByteArray("a\nb") << QByteArray("a b");
    QTest::newRow("lf-space") << QByteArray("abc\n d") << QByteArray("abc d");
    QTest::newRow("fold-at-start") << QByteArray("\n abc") << QByteArray("abc");
    QTest::newRow("fold-at-end") << QByteArray("abc \r\n") << QByteArray("abc");
    QTest::newRow("blank-lines-vanish") << QByteArray("abc\n\n\n x y") << QByteArray("abc x y");
    // A =20 or =09 right after a line break counts as a blank and is dropped with the fold. The
    // next rows set the limits: it stays as text when nothing follows it or when a real space
    // comes first.
    QTest::newRow("qp-blank-skipped") << QByteArray("abc\n=20def") << QByteArray("abc def");
    QTest::newRow("qp-tab-then-fold") << QByteArray("abc\n=09\n x") << QByteArray("abc x");
    QTest::newRow("qp-blank-at-end-kept") << QByteArray("abc\n=20") << QByteArray("abc =20");
    QTest::newRow("qp-blank-after-space-kept")
        << QByteArray("abc\n =20def") << QByteArray("abc =20def");
    // The length 5 carries the NUL into the array. The bytes from the NUL onwards are copied
    // unchanged, line break included.
    QTest::newRow("nul-stops-unfolding") << QByteArray("a\0\n b", 5) << QByteArray("a\0\n b", 5);
    QTest::newRow("many-folds") << QByteArray("a\n b\n c\n d") << QByteArray("a b c d");
}

// Both overloads must agree; the pointer form gets the size separately, so it can be given bytes
// that contain a NUL.
void tst_HeaderText::unfold()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    QCOMPARE(unfoldHeader(input), expected);
    QCOMPARE(unfoldHeader(input.constData(), size_t(input.size())), expected);
}

void tst_HeaderText::fold_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray w("0123456789");
    // The input has 118 characters. After the break at the colon, 7 words with their spaces make a
    // line of 77; an eighth would make it 88, past the limit of 78, so the last 3 move to the next
    // line.
    QTest::newRow("subject-breaks-after-colon-then-at-spaces") << "Subject: " + w + ' ' + w + ' '
            + w + ' ' + w + ' ' + w + ' ' + w + ' ' + w + ' ' + w + ' ' + w + ' ' + w
                                                               << "Subject:\n " + w + ' ' + w + ' '
            + w + ' ' + w + ' ' + w + ' ' + w + ' ' + w + "\n " + w + ' ' + w + ' ' + w;

    const QByteArray a("aaaaaaaaaa@example.com"), b("bbbbbbbbbb@example.com");
    // The second comma ends at column 51 and the space before "<c@" would still fit at 68, but the
    // earlier break behind a comma wins because it keeps name and address together.
    QTest::newRow("comma-break-preferred")
        << "To: " + a + ", " + b + ", Carl Dee Eff Gee <c@example.com>"
        << "To: " + a + ", " + b + ",\n Carl Dee Eff Gee <c@example.com>";

    // Commas inside quotes do not separate addresses, so the first break is the one after the
    // colon. The second is simply the last space that fits: that line has 73 characters, and the
    // next word would make it 85.
    QTest::newRow("quoted-commas-not-preferred")
        << QByteArray("From: \"Aaaaaaaaaa, Bbbbbbbbbb, Cccccccccc, Dddddddddd, Eeeeeeeeee, "
                      "Ffffffffff, Gggggggggg, Hhhhhhhhhh\" <x@example.com>")
        << QByteArray("From:\n \"Aaaaaaaaaa, Bbbbbbbbbb, Cccccccccc, Dddddddddd, Eeeeeeeeee, "
                      "Ffffffffff,\n Gggggggggg, Hhhhhhhhhh\" <x@example.com>");

    // The value has no blank inside, so the break after the colon is the only one possible and the
    // second line stays longer than 78.
    QTest::newRow("long-word-only-after-colon")
        << "Subject: " + QByteArray(200, 'x') << "Subject:\n " + QByteArray(200, 'x');

    // Escaped blanks never break; the only usable break is then the colon.
    QTest::newRow("escaped-space-never-breaks") << "X: " + QByteArray(40, 'a') + "\\ "
            + QByteArray(40, 'b') << "X:\n " + QByteArray(40, 'a') + "\\ " + QByteArray(40, 'b');

    // Without a blank after the colon the first break waits for a space.
    QTest::newRow("no-blank-after-colon") << "X:" + QByteArray(40, 'a') + ' '
            + QByteArray(40, 'b') << "X:" + QByteArray(40, 'a') + "\n " + QByteArray(40, 'b');
    // A break needs an existing blank to lead the next line. This line of 92 characters has none
    // and comes back whole, since adding a blank would change the value.
    QTest::newRow("no-blank-at-all-stays")
        << "X:" + QByteArray(90, 'a') << "X:" + QByteArray(90, 'a');
}

void tst_HeaderText::fold()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, expected);
    // The exact comparison pins where the breaks fall; the round trip pins that they cost nothing.
    const QByteArray folded = foldHeader(line);
    QCOMPARE(folded, expected);
    QCOMPARE(unfoldHeader(folded), line); // a break only ever goes in front of a blank
}

void tst_HeaderText::foldKeepsValue_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("expected");

    // A boundary of 70 letters and two spaces: no break inside the run, so the quoted value
    // reads back with both spaces; the break after the colon stays.
    const QByteArray letters(70, 'a');
    // Unfolding turns all blanks around a break into one space, so a break between the two spaces
    // would shorten the boundary and it would no longer match the body. The second line therefore
    // stays at 85 characters.
    QTest::newRow("run-of-spaces-in-boundary")
        << "Content-Type: multipart/mixed; boundary=\"" + letters + "  b\""
        << "Content-Type: multipart/mixed;\n boundary=\"" + letters + "  b\"";
    // The second line has 79 characters, just one over the limit, and still may not break at the
    // two spaces.
    QTest::newRow("two-spaces-in-file-name")
        << "Content-Disposition: attachment; filename=\"" + QByteArray(60, 'x') + "  y.pdf\""
        << "Content-Disposition: attachment;\n filename=\"" + QByteArray(60, 'x') + "  y.pdf\"";
    // A space and a tab also form a run: broken at either one, they would come back as a single
    // space.
    QTest::newRow("space-before-tab-no-break") << "X:" + QByteArray(80, 'a') + " \tb"
                                               << "X:" + QByteArray(80, 'a') + " \tb";
    // A break in front of a last blank would leave a continuation line of blanks only.
    QTest::newRow("trailing-blank-no-break")
        << "X:" + QByteArray(80, 'a') + ' ' << "X:" + QByteArray(80, 'a') + ' ';
    // All 82 characters are kept on one line, because any break here would produce a line of
    // blanks.
    QTest::newRow("only-blanks-after-colon")
        << "X:" + QByteArray(80, ' ') << "X:" + QByteArray(80, ' ');
    // Leading blanks of a value: the break after the colon leads with the first of them, no
    // break falls between the others.
    QTest::newRow("leading-blanks")
        << "Subject:   " + QByteArray(80, 'x') << "Subject:\n   " + QByteArray(80, 'x');
}

// The line folds as expected and a reader of the head still finds the same value in it.
void tst_HeaderText::foldKeepsValue()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, expected);
    const QByteArray folded = foldHeader(line);
    QCOMPARE(folded, expected);
    const QByteArray name = line.left(line.indexOf(':'));
    // The check reads the value with extractHeader() because unfoldHeader() would reduce the three
    // leading blanks of the last row to one.
    QCOMPARE(extractHeader(folded, name), extractHeader(line, name));
    // mid(1) skips the line with the header name. A line that was not folded has no further
    // pieces, so the loop does not run.
    for (const QByteArray &continuation : folded.split('\n').mid(1))
        QVERIFY2(!continuation.trimmed().isEmpty(), "a continuation line of blanks only");
}

// This case stands apart from foldKeepsValue() because extractHeader() keeps a tab directly behind
// the colon but drops it as the lead of a continuation line. The line has 79 characters, one too
// many, so it has to fold.
void tst_HeaderText::foldAtTabAfterColon()
{
    const QByteArray text = QByteArray(30, 'a') + ' ' + QByteArray(45, 'b');
    const QByteArray folded = foldHeader("X:\t" + text);
    QCOMPARE(folded, "X:\n\t" + text);
    QCOMPARE(extractHeader(folded, "X"), text); // the TAB leads the line, as a space would
}

void tst_HeaderText::foldKeepsShortLines()
{
    // 9 characters of name and 69 of value make 78, the longest line that is left alone.
    const QByteArray exact = "Subject: " + QByteArray(69, 'x');
    QCOMPARE(exact.size(), 78);
    QCOMPARE(foldHeader(exact).constData(), exact.constData());

    // Without a colon the line is no header, so it stays at 101 characters although it has a space
    // to break at.
    const QByteArray noColon = QByteArray(40, 'a') + ' ' + QByteArray(60, 'b');
    QCOMPARE(foldHeader(noColon).constData(), noColon.constData());
    // A colon as the last character leaves no value behind it, and the space in front of it is not
    // used for a break.
    const QByteArray colonLast = QByteArray(40, 'a') + ' ' + QByteArray(60, 'b') + ':';
    QCOMPARE(foldHeader(colonLast), colonLast);
}

// start is the offset of the value and end the offset just behind it, so the closing line feed is
// not counted. The call may move start forward, which newStart records.
void tst_HeaderText::fieldEnd_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("newStart");
    QTest::addColumn<bool>("folded");
    QTest::newRow("negative-start") << QByteArray("X: a") << -1 << -1 << -1 << false;
    QTest::newRow("start-past-end") << QByteArray("X:") << 2 << 2 << 2 << false;
    QTest::newRow("no-lf") << QByteArray("X: a") << 3 << 4 << 3 << false;
    QTest::newRow("lf-last-byte") << QByteArray("X: a\n") << 3 << 4 << 3 << false;
    QTest::newRow("next-header") << QByteArray("X: a\nY: b") << 3 << 4 << 3 << false;
    QTest::newRow("continuation") << QByteArray("X: a\n b\nY: c") << 3 << 7 << 3 << true;
    QTest::newRow("tab-continuation") << QByteArray("X: a\n\tb") << 3 << 7 << 3 << true;
    QTest::newRow("qp-blank-continuation") << QByteArray("X: a\n=20b\nY") << 3 << 9 << 3 << true;
    // The text ends before =20 is complete, so it does not count as a blank and the field ends at
    // the line feed, offset 4.
    QTest::newRow("qp-blank-cut-short") << QByteArray("X: a\n=2") << 3 << 4 << 3 << false;
    QTest::newRow("empty-first-line") << QByteArray("X:\nY: z") << 2 << 2 << 2 << false;
    // The value begins on the continuation line, so start moves from 2 to 4, past the break and
    // its blank. folded stays false because what remains is a single line that needs no unfolding.
    QTest::newRow("value-on-next-line") << QByteArray("X:\n y\nZ: 1") << 2 << 5 << 4 << false;
    QTest::newRow("blank-next-line") << QByteArray("X:\n \nY: z") << 2 << 4 << 4 << false;
    QTest::newRow("lf-near-end") << QByteArray("X:\n ") << 2 << 2 << 2 << false;
    // A blank-only first line does not end the field: the text behind it belongs to it.
    QTest::newRow("blank-line-then-continuation")
        << QByteArray("X:\n \n x\nY: z") << 2 << 7 << 4 << true;
    // start moves to the line feed at offset 4, not to the x at 8. The breaks still in the range
    // are why folded is true: the caller has to unfold it, and that removes the leading blanks.
    QTest::newRow("blank-lines-then-continuation")
        << QByteArray("X:\n\t\n \n\tx\nY: z") << 2 << 9 << 4 << true;
}

void tst_HeaderText::fieldEnd()
{
    QFETCH(QByteArray, block);
    QFETCH(int, start);
    QFETCH(bool, folded);
    // Begins as the opposite of the expected value, so the comparison fails if the call leaves the
    // flag unwritten.
    bool wasFolded = !folded;
    // This has to come before the check of start, which the call changes in place.
    QTEST(headerFieldEnd(block, start, &wasFolded), "end");
    QTEST(start, "newStart");
    QCOMPARE(wasFolded, folded);
}

void tst_HeaderText::extract_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("null");
    QTest::newRow("case-insensitive")
        << QByteArray("Subject: x") << QByteArray("subject") << QByteArray("x") << false;
    QTest::newRow("prefix-not-found")
        << QByteArray("Subject: x") << QByteArray("Subj") << QByteArray() << true;
    QTest::newRow("colon-must-follow")
        << QByteArray("Subject : x") << QByteArray("Subject") << QByteArray() << true;
    QTest::newRow("only-at-line-start")
        << QByteArray("X-Subject: x") << QByteArray("Subject") << QByteArray() << true;
    QTest::newRow("empty-block") << QByteArray() << QByteArray("X") << QByteArray() << true;
    QTest::newRow("value-on-next-line") << QByteArray("Subject:\n hello\nTo: y")
                                        << QByteArray("Subject") << QByteArray("hello") << false;
    QTest::newRow("folded") << QByteArray("X: a\n b\nY: c") << QByteArray("X") << QByteArray("a b")
                            << false;
    // The first matching line wins, even if a later one matches the case of the name exactly.
    QTest::newRow("later-line") << QByteArray("A: 1\nsubject: x\nSubject: y")
                                << QByteArray("Subject") << QByteArray("x") << false;
    // Just one space after the colon belongs to the syntax; a second one is already part of the
    // value.
    QTest::newRow("one-space-skipped")
        << QByteArray("Subject:  two") << QByteArray("Subject") << QByteArray(" two") << false;
    QTest::newRow("tab-kept") << QByteArray("Subject:\tx") << QByteArray("Subject")
                              << QByteArray("\tx") << false;
    QTest::newRow("empty-value-at-end")
        << QByteArray("A: 1\nX:") << QByteArray("X") << QByteArray("") << false;
    QTest::newRow("empty-value") << QByteArray("X:\nY: z") << QByteArray("X") << QByteArray("")
                                 << false;
    QTest::newRow("crlf-keeps-cr")
        << QByteArray("X: a\r\nY: b") << QByteArray("X") << QByteArray("a\r") << false;
    // The carriage return inside the fold goes away with the blanks around the break. The last one
    // stays, because the field ends at the line feed alone.
    QTest::newRow("crlf-folded-keeps-cr")
        << QByteArray("X: a\r\n b\r\nY: c") << QByteArray("X") << QByteArray("a b\r") << false;
}

void tst_HeaderText::extract()
{
    QFETCH(QByteArray, block);
    QFETCH(QByteArray, name);
    QFETCH(bool, null);
    const QByteArray value = extractHeader(block, name);
    QTEST(value, "value");
    // Qt treats a null and an empty byte array as equal, so the check above cannot tell a missing
    // header (null) from one with an empty value (not null).
    QCOMPARE(value.isNull(), null);
}

void tst_HeaderText::lineEnds_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("crlf-to-lf") << "CRLFtoLF" << QByteArray("a\r\nb\rc\n")
                                << QByteArray("a\nb\rc\n");
    QTest::newRow("crlf-to-lf-nothing")
        << "CRLFtoLF" << QByteArray("a\rb\n") << QByteArray("a\rb\n");
    QTest::newRow("lf-to-crlf") << "LFtoCRLF" << QByteArray("\nx\ny") << QByteArray("\r\nx\r\ny");
    // The first line feed decides for the whole text. It is bare here, so every line feed gets a
    // carriage return, even the one that already has it, which gives \r\r\n.
    QTest::newRow("lf-to-crlf-first-decides")
        << "LFtoCRLF" << QByteArray("a\nb\r\nc") << QByteArray("a\r\nb\r\r\nc");
    // The first line feed already has its carriage return, so the text is taken as converted and
    // the bare one further on stays.
    QTest::newRow("lf-to-crlf-already")
        << "LFtoCRLF" << QByteArray("a\r\nb\nc") << QByteArray("a\r\nb\nc");
    QTest::newRow("lf-to-crlf-no-lf") << "LFtoCRLF" << QByteArray("abc") << QByteArray("abc");
    // The first carriage return is bare, so each one is replaced, and the later \r\n turns into
    // two line feeds.
    QTest::newRow("cr-to-lf") << "CRtoLF" << QByteArray("a\rb\r\n") << QByteArray("a\nb\n\n");
    QTest::newRow("cr-to-lf-trailing-cr") << "CRtoLF" << QByteArray("a\r") << QByteArray("a\n");
    QTest::newRow("cr-to-lf-crlf-first") << "CRtoLF" << QByteArray("\r\nx") << QByteArray("\r\nx");
    // A first carriage return followed by a line feed leaves the whole text alone, including the
    // lone one after b.
    QTest::newRow("cr-to-lf-crlf-inside")
        << "CRtoLF" << QByteArray("a\r\nb\rc") << QByteArray("a\r\nb\rc");
}

void tst_HeaderText::lineEnds()
{
    QFETCH(QString, function);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    QByteArray result, fromChars;
    if (function == QLatin1String("CRLFtoLF")) {
        result = CRLFtoLF(input);
        fromChars = CRLFtoLF(input.constData());
    } else if (function == QLatin1String("CRtoLF")) {
        result = CRtoLF(input);
        fromChars = CRtoLF(input.constData());
    } else {
        // LFtoCRLF is only called with a byte array here, so fromChars just repeats the result to
        // satisfy the shared checks.
        result = LFtoCRLF(input);
        fromChars = result;
    }
    QCOMPARE(result, expected);
    QCOMPARE(fromChars, expected);
    if (expected == input)
        QCOMPARE(result.constData(), input.constData()); // nothing to change: no copy
}

void tst_HeaderText::removeQuotes_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("escaped-quotes") << QByteArray(R"("a \"b\" c")") << QByteArray(R"(a "b" c)");
    // A backslash is an escape only between quotes; outside them it is an ordinary character.
    QTest::newRow("backslash-outside-kept") << QByteArray(R"(a\b "c")") << QByteArray(R"(a\b c)");
    QTest::newRow("doubled-backslash") << QByteArray(R"("a\\b")") << QByteArray(R"(a\b)");
    QTest::newRow("several-quoted-pieces") << QByteArray(R"(x "y" z "w")") << QByteArray("x y z w");
    QTest::newRow("unbalanced") << QByteArray(R"("abc)") << QByteArray("abc");
    // The backslash is the last character and has nothing to escape, so it is dropped together
    // with the unclosed quote.
    QTest::newRow("trailing-backslash") << QByteArray(R"("ab\)") << QByteArray("ab");
}

void tst_HeaderText::removeQuotes()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    QByteArray bytes = input;
    // The namespace is needed: inside the class, the slot of the same name hides the library
    // function.
    Envolo::removeQuotes(bytes);
    QCOMPARE(bytes, expected);
    // The added letter shows that characters beyond ASCII pass through. In the trailing-backslash
    // row it also becomes the escaped character, so it stays and only the backslash goes.
    QString text = QString::fromLatin1(input) + QStringLiteral("\u00fc");
    Envolo::removeQuotes(text);
    QCOMPARE(text, QString::fromLatin1(expected) + QStringLiteral("\u00fc"));
}

void tst_HeaderText::addQuotes_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("force");
    QTest::addColumn<QByteArray>("expected");
    // Blanks alone do not call for quotes; characters such as comma, full stop or equals sign do.
    QTest::newRow("space-no-quotes")
        << QByteArray("John Smith") << false << QByteArray("John Smith");
    QTest::newRow("tab-no-quotes") << QByteArray("a\tb") << false << QByteArray("a\tb");
    QTest::newRow("comma") << QByteArray("Smith, John") << false << QByteArray("\"Smith, John\"");
    // Inside the added quotes a quote or backslash gets a backslash in front, so that
    // removeQuotes() can restore the text.
    QTest::newRow("quote-escaped") << QByteArray("a\"b") << false << QByteArray(R"("a\"b")");
    QTest::newRow("backslash-escaped") << QByteArray(R"(a\b)") << false << QByteArray(R"("a\\b")");
    QTest::newRow("full-stop") << QByteArray("J. Doe") << false << QByteArray("\"J. Doe\"");
    QTest::newRow("equals") << QByteArray("a=b") << false << QByteArray("\"a=b\"");
    QTest::newRow("forced") << QByteArray("plain") << true << QByteArray("\"plain\"");
    // Empty text stays empty unless quotes are forced, and then it becomes a pair of quotes with
    // nothing between them.
    QTest::newRow("empty") << QByteArray("") << false << QByteArray("");
    QTest::newRow("empty-forced") << QByteArray("") << true << QByteArray("\"\"");
}

void tst_HeaderText::addQuotes()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, force);
    QFETCH(QByteArray, expected);
    // Both overloads change their argument in place, so each works on its own copy and input stays
    // intact for the second.
    QByteArray bytes = input;
    Envolo::addQuotes(bytes, force);
    QCOMPARE(bytes, expected);
    QString text = QString::fromLatin1(input);
    Envolo::addQuotes(text, force);
    QCOMPARE(text, QString::fromLatin1(expected));
}

QTEST_GUILESS_MAIN(tst_HeaderText)
#include "tst_headertext.moc"
