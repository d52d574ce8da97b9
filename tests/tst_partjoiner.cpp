// SPDX-License-Identifier: LGPL-2.1-or-later
#include <envolo/partjoiner.h>

#include "testutil.h"

#include <QTest>

using Envolo::PartJoiner;

// Feeds raw messages to a PartJoiner piece by piece and checks what it accepts, what it reports as
// missing and what it joins. The small builders partial(), yenc() and uu() make pieces with LF
// line ends, and the tables combine them into posts. joined() takes the posts that become
// complete, refusedAndIncomplete() those that do not, and the corpus tests join pieces read from
// files. The metatype declaration lets a Kind be stored in a table column and fetched again.
Q_DECLARE_METATYPE(PartJoiner::Kind)

class tst_PartJoiner : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void joined_data();
    void joined();
    void refusedAndIncomplete_data();
    void refusedAndIncomplete();
    void pieceAfterTheLastIsRefused();
    void corpusPartials_data();
    void corpusPartials();
    void corpusYenc();
};

namespace {

// A message/partial piece of the post "p@x" with the outer head @p extra.
QByteArray partial(const QByteArray &params, const QByteArray &body, const QByteArray &extra = {})
{
    // The outer Subject and Message-ID differ from those of the enclosed message on purpose: a
    // join that took them from the wrong head would not match partialJoined.
    return "From: a@x\n" + extra
        + "Subject: s (part)\nMessage-ID: <outer@x>\n"
          "Content-Type: message/partial; id=\"p@x\"; "
        + params + "\n\n" + body;
}

// The body of piece 1 begins with the head of the enclosed message. Its X-Dropped field must not
// turn up in the result, while its Subject, Message-ID and Content-Type must.
const QByteArray partialOne = partial("number=1; total=3",
    "Subject: s\nX-Dropped: 1\nMessage-ID: <inner@x>\nContent-Type: text/plain\n\nfirst\n");
const QByteArray partialTwo = partial("number=2; total=3", "second\n");
// The Content-Type field is folded between the two parameters, so total is found only if the
// continuation line is read as part of the field.
const QByteArray partialThree = partial("number=3;\n total=3", "third\n");
// From comes from the outer head and the other three fields from the enclosed one. The bodies
// follow each other with nothing put between them.
const QByteArray partialJoined("From: a@x\nSubject: s\nMessage-ID: <inner@x>\n"
                               "Content-Type: text/plain\n\nfirst\nsecond\nthird\n");

// A yEnc piece: "klmno" decodes to "ABCDE", each byte being the character less 42.
QByteArray yenc(const QByteArray &ybegin, const QByteArray &ypart, const QByteArray &data,
    const QByteArray &yend)
{
    // The line of text before =ybegin must be skipped by the decoder. An empty ypart leaves the
    // whole =ypart line out, which is the form of a file posted in a single piece.
    return "Subject: \"f.txt\" yEnc\n\ntext before\n=ybegin " + ybegin + " line=128 name=f.txt\n"
        + (ypart.isEmpty() ? QByteArray() : "=ypart " + ypart + '\n') + data + "\n=yend " + yend
        + "\n";
}

// Ranges count from 1 and include both ends, so begin=1 end=5 is five bytes. The size in =ybegin
// is that of the whole file, the one in =yend that of this piece.
const QByteArray yencOne = yenc("part=1 total=2 size=10", "begin=1 end=5", "klmno", "size=5");
const QByteArray yencTwo = yenc("part=2 total=2 size=10", "begin=6 end=10", "pqrst", "size=5");

// Three uuencoded lines, the first after a begin line, the last before the end line: the
// 100 bytes of uuFile, as Python's binascii.b2a_uu writes them.
const QByteArray uuLineOne("M5&AE('%U:6-K(&)R;W=N(&9O>\"!J=6UP<R!O=F5R('1H92!L87IY(&1O9R$A\n");
// The first character gives the decoded length as its code less 32: "M" is 77, so 45 bytes, and
// the "*" of the last line is 42, so 10. Together the three lines hold 45 + 45 + 10 = 100 bytes.
const QByteArray uuLineTwo("M4&%C:R!M>2!B;W@@=VET:\"!F:79E(&1O>F5N(&QI<75O<B!J=6=S+\"!N;W<A\n");
const QByteArray uuLineThree("*,#$R,S0U-C<X.0``\n");
const QByteArray uuFile("The quick brown fox jumps over the lazy dog!!"
                        "Pack my box with five dozen liquor jugs, now!0123456789");

QByteArray uu(const QByteArray &subject, const QByteArray &body)
{
    // There is no Content-Type here, so the piece number can only come from the subject or from
    // the order of adding.
    return "Subject: " + subject + "\n\n" + body;
}

// The signature after the data line must not reach the decoded file.
const QByteArray uuOne = uu("f.bin (1/3)", "begin 644 f.bin\n" + uuLineOne + "-- \nsignature\n");
// A later piece has no begin line, and text may stand before its data.
const QByteArray uuTwo = uu("f.bin (2/3)", "part two:\n" + uuLineTwo);
// The line with a lone backquote is a data line of length zero, placed before the end line. Other
// rows go straight from data to end, so both endings have to work.
const QByteArray uuThree = uu("f.bin (3/3)", uuLineThree + "`\nend\n");

} // namespace

// In each row the last piece added is the one that completes the post, since joined() checks after
// every piece that the post is not complete too early.
void tst_PartJoiner::joined_data()
{
    QTest::addColumn<QByteArrayList>("pieces"); // in the order added
    QTest::addColumn<PartJoiner::Kind>("kind");
    QTest::addColumn<QByteArray>("joined");
    QTest::addColumn<QString>("fileName");

    QTest::newRow("partial-in-order") << QByteArrayList { partialOne, partialTwo, partialThree }
                                      << PartJoiner::MimePartial << partialJoined << QString();
    QTest::newRow("partial-out-of-order") << QByteArrayList { partialThree, partialOne, partialTwo }
                                          << PartJoiner::MimePartial << partialJoined << QString();
    // Pieces 2 and 1 leave the total open, so the post stays incomplete although no number below
    // the highest is absent. Piece 1 starts with a blank line, which means an empty enclosed head:
    // only the outer From is left above the body.
    QTest::newRow("partial-total-on-last-only")
        << QByteArrayList { partial("number=2", "b\n"), partial("number=1", "\nx\n"),
               partial("number=3; total=3", "c\n") }
        << PartJoiner::MimePartial << QByteArray("From: a@x\n\nx\nb\nc\n") << QString();
    QTest::newRow("yenc-out-of-order") << QByteArrayList { yencTwo, yencOne } << PartJoiner::Yenc
                                       << QByteArray("ABCDEFGHIJ") << QStringLiteral("f.txt");
    // Without a total the byte ranges decide. Bytes 6 to 10 leave 1 to 5 open; the second piece
    // fills them, and 1 to 10 is the whole claimed size.
    QTest::newRow("yenc-without-total-by-ranges")
        << QByteArrayList { yenc("part=2 size=10", "begin=6 end=10", "pqrst", "size=5"),
               yenc("part=1 size=10", "begin=1 end=5", "klmno", "size=5") }
        << PartJoiner::Yenc << QByteArray("ABCDEFGHIJ") << QStringLiteral("f.txt");
    // With neither part nor =ypart the message is the whole file and completes the post at once.
    QTest::newRow("yenc-single-piece")
        << QByteArrayList { yenc("size=3", {}, "klm", "size=3") } << PartJoiner::Yenc
        << QByteArray("ABC") << QStringLiteral("f.txt");
    // The numbers in the subjects put the pieces in order, so the one with the begin line, which
    // names the file, may come second.
    QTest::newRow("uu-by-subject-out-of-order")
        << QByteArrayList { uuThree, uuOne, uuTwo } << PartJoiner::Uuencoded << uuFile
        << QStringLiteral("f.bin");
    // The subject may also say "[1 of 2]", and one piece may carry several data lines.
    QTest::newRow("uu-subject-of-form")
        << QByteArrayList { uu("f [2 of 2]", uuLineTwo + uuLineThree + "end\n"),
               uu("f [1 of 2]", "begin 600 f.bin\n" + uuLineOne) }
        << PartJoiner::Uuencoded << uuFile << QStringLiteral("f.bin");
    // The subjects are alike and hold no number, so the order of adding is the order of the file
    // and the end line marks the last piece.
    QTest::newRow("uu-by-order") << QByteArrayList { uu("f.bin", "begin 644 f.bin\n" + uuLineOne),
        uu("f.bin", uuLineTwo), uu("f.bin", uuLineThree + "end\n") }
                                 << PartJoiner::Uuencoded << uuFile << QStringLiteral("f.bin");
}

void tst_PartJoiner::joined()
{
    QFETCH(QByteArrayList, pieces);
    QFETCH(PartJoiner::Kind, kind);
    QFETCH(QByteArray, joined);
    QFETCH(QString, fileName);

    PartJoiner joiner;
    for (int i = 0; i < pieces.size(); ++i) {
        QVERIFY2(joiner.addPiece(pieces.at(i)), qPrintable(joiner.errorString()));
        // Complete must turn true exactly with the last piece, neither earlier nor later.
        QCOMPARE(joiner.isComplete(), i == pieces.size() - 1);
        if (i < pieces.size() - 1)
            QVERIFY(joiner.joined().isNull());
    }
    QCOMPARE(joiner.kind(), kind);
    QCOMPARE(joiner.joined(), joined);
    QCOMPARE(joiner.fileName(), fileName);
    // The total must be known by now even where no piece stated one, as with unnumbered uuencoded
    // pieces or yEnc ranges.
    QCOMPARE(joiner.total(), pieces.size());
    QCOMPARE(joiner.pieceCount(), pieces.size());
    QVERIFY(joiner.missingPieces().isEmpty());
    QVERIFY(joiner.errorString().isEmpty());
}

// A refused piece must leave the joiner as it was, so total and missing in these rows describe
// only the pieces taken. A total of -1 means that it is not known.
void tst_PartJoiner::refusedAndIncomplete_data()
{
    QTest::addColumn<QByteArrayList>("pieces");
    QTest::addColumn<QVector<bool>>("taken"); // per piece
    QTest::addColumn<int>("total");
    QTest::addColumn<QVector<int>>("missing");
    QTest::addColumn<QString>("error"); // the last one, in part

    QTest::newRow("partial-middle-missing")
        << QByteArrayList { partialThree, partialOne } << QVector<bool> { true, true } << 3
        << QVector<int> { 2 } << QString();
    // While the total is unknown, only the gaps below the highest piece held can be listed: with 3
    // and 1 taken that is 2.
    QTest::newRow("partial-total-unknown-yet")
        << QByteArrayList { partial("number=3", "c\n"), partial("number=1", "\na\n") }
        << QVector<bool> { true, true } << -1 << QVector<int> { 2 } << QString();
    QTest::newRow("partial-duplicate")
        << QByteArrayList { partialOne, partialOne } << QVector<bool> { true, false } << 3
        << QVector<int> { 2, 3 } << QStringLiteral("piece 1 was taken already");
    // The id parameter ties the pieces of a message/partial post together, so changing it alone
    // makes the piece foreign.
    QTest::newRow("partial-other-post")
        << QByteArrayList { partialOne, QByteArray(partialTwo).replace("id=\"p@x\"", "id=\"q@x\"") }
        << QVector<bool> { true, false } << 3 << QVector<int> { 2, 3 }
        << QStringLiteral("another post");
    QTest::newRow("partial-number-above-total")
        << QByteArrayList { partialOne, partial("number=4", "d\n") }
        << QVector<bool> { true, false } << 3 << QVector<int> { 2, 3 }
        << QStringLiteral("piece 4 of 3");
    QTest::newRow("partial-total-disagrees")
        << QByteArrayList { partialOne, partial("number=2; total=2", "b\n") }
        << QVector<bool> { true, false } << 3 << QVector<int> { 2, 3 }
        << QStringLiteral("a total of 2 pieces where earlier ones said 3");
    // Piece 3 is already held, so a total of 2 cannot be right. The total stays unknown, and both
    // numbers below 3 are still missing.
    QTest::newRow("partial-total-below-taken-piece")
        << QByteArrayList { partial("number=3", "c\n"), partial("number=2; total=2", "b\n") }
        << QVector<bool> { true, false } << -1 << QVector<int> { 1, 2 }
        << QStringLiteral("below piece 3");
    QTest::newRow("partial-without-number")
        << QByteArrayList { partial("total=2", "b\n") } << QVector<bool> { false } << -1
        << QVector<int> {} << QStringLiteral("without a number");
    // The limit is checked when the piece is added; a total of two billion would otherwise ask for
    // a list of nearly as many missing numbers.
    QTest::newRow("partial-huge-total")
        << QByteArrayList { partial("number=1; total=2000000000", "a\n") }
        << QVector<bool> { false } << -1 << QVector<int> {}
        << QStringLiteral("more than 65536 pieces");
    QTest::newRow("yenc-second-missing") << QByteArrayList { yencOne } << QVector<bool> { true }
                                         << 2 << QVector<int> { 2 } << QString();
    // Bytes 1 to 9 are nine bytes, but "klmno" decodes to five. The trailer agrees with the range
    // here, so only the decoded length gives it away.
    QTest::newRow("yenc-range-larger-than-data")
        << QByteArrayList { yenc("part=1 total=2 size=10", "begin=1 end=9", "klmno", "size=9") }
        << QVector<bool> { false } << -1 << QVector<int> {}
        << QStringLiteral("does not decode to the size it claims");
    // Here the range is right, five bytes, and the trailer says four: both claims have to match
    // the data.
    QTest::newRow("yenc-trailer-size-lies")
        << QByteArrayList { yenc("part=1 total=2 size=10", "begin=1 end=5", "klmno", "size=4") }
        << QVector<bool> { false } << -1 << QVector<int> {}
        << QStringLiteral("does not decode to the size it claims");
    // The range has the right length for its data, but byte 13 lies beyond a file of 10 bytes.
    QTest::newRow("yenc-range-beyond-file")
        << QByteArrayList { yencOne,
               yenc("part=2 total=2 size=10", "begin=9 end=13", "pqrst", "size=5") }
        << QVector<bool> { true, false } << 2 << QVector<int> { 2 }
        << QStringLiteral("claims bytes 9 to 13 of a file of 10");
    // Bytes 5 to 9 share byte 5 with the first piece, which holds 1 to 5.
    QTest::newRow("yenc-overlap") << QByteArrayList { yencOne,
        yenc("part=2 total=2 size=10", "begin=5 end=9", "pqrst", "size=5") }
                                  << QVector<bool> { true, false } << 2 << QVector<int> { 2 }
                                  << QStringLiteral("piece 2 overlaps piece 1");
    QTest::newRow("yenc-file-size-disagrees")
        << QByteArrayList { yencOne,
               yenc("part=2 total=2 size=11", "begin=6 end=10", "pqrst", "size=5") }
        << QVector<bool> { true, false } << 2 << QVector<int> { 2 }
        << QStringLiteral("a file of 11 bytes where earlier pieces said 10");
    // Each piece is sound by itself, so both are taken and no number is missing. Byte 6 belongs to
    // neither, which keeps the post incomplete with an error instead of a missing piece.
    QTest::newRow("yenc-gap-between-ranges")
        << QByteArrayList { yencOne,
               yenc("part=2 total=2 size=10", "begin=7 end=10", "pqrs", "size=4") }
        << QVector<bool> { true, true } << 2 << QVector<int> {}
        << QStringLiteral("piece 2 starts at byte 7 where 6 was due");
    // The piece fits into the claimed file and is the only one, yet its range ends far before the
    // claimed size, so the post does not count as complete.
    QTest::newRow("yenc-huge-claimed-file")
        << QByteArrayList { yenc(
               "part=1 total=1 size=2000000000", "begin=1 end=5", "klmno", "size=5") }
        << QVector<bool> { true } << 1 << QVector<int> {}
        << QStringLiteral("end at byte 5 of a file of 2000000000");
    QTest::newRow("yenc-part-zero")
        << QByteArrayList { yenc("part=0 total=1 size=5", "begin=1 end=5", "klmno", "size=5") }
        << QVector<bool> { false } << -1 << QVector<int> {}
        << QStringLiteral("pieces count from 1");
    // The file name in =ybegin must agree between yEnc pieces.
    QTest::newRow("yenc-other-file")
        << QByteArrayList { yencOne, QByteArray(yencTwo).replace("name=f.txt", "name=g.txt") }
        << QVector<bool> { true, false } << 2 << QVector<int> { 2 }
        << QStringLiteral("another post");
    QTest::newRow("uu-first-missing")
        << QByteArrayList { uuThree, uuTwo } << QVector<bool> { true, true } << 3
        << QVector<int> { 1 } << QString();
    // For numbered uuencoded pieces the subject around the number must be the same: "f.bin" and
    // "g.bin" do not belong together.
    QTest::newRow("uu-other-subject")
        << QByteArrayList { uuOne, uu("g.bin (2/3)", uuLineTwo) } << QVector<bool> { true, false }
        << 3 << QVector<int> { 2, 3 } << QStringLiteral("another post");
    // A piece without a number cannot be placed among numbered ones, so the first piece taken
    // settles which way the post is ordered.
    QTest::newRow("uu-numbered-and-not-mixed")
        << QByteArrayList { uuOne, uu("f.bin", uuLineTwo) } << QVector<bool> { true, false } << 3
        << QVector<int> { 2, 3 } << QStringLiteral("numbered and unnumbered pieces mixed");
    QTest::newRow("uu-subject-piece-zero")
        << QByteArrayList { uu("f (0/3)", uuLineTwo) } << QVector<bool> { false } << -1
        << QVector<int> {} << QStringLiteral("numbers piece 0 of 3");
    QTest::newRow("not-a-piece") << QByteArrayList { QByteArray("Subject: hi\n\nhello\n") }
                                 << QVector<bool> { false } << -1 << QVector<int> {}
                                 << QStringLiteral("not a piece of a split post");
    QTest::newRow("empty-message")
        << QByteArrayList { QByteArray() } << QVector<bool> { false } << -1 << QVector<int> {}
        << QStringLiteral("not a piece of a split post");
    QTest::newRow("kinds-mixed") << QByteArrayList { partialOne, yencOne }
                                 << QVector<bool> { true, false } << 3 << QVector<int> { 2, 3 }
                                 << QStringLiteral("another kind of post");
}

void tst_PartJoiner::refusedAndIncomplete()
{
    QFETCH(QByteArrayList, pieces);
    QFETCH(QVector<bool>, taken);
    QFETCH(int, total);
    QFETCH(QVector<int>, missing);
    QFETCH(QString, error);

    PartJoiner joiner;
    int count = 0;
    for (int i = 0; i < pieces.size(); ++i) {
        // Acceptance is checked piece by piece, so a row fails at the first piece that is treated
        // differently from its taken entry.
        QCOMPARE(joiner.addPiece(pieces.at(i)), taken.at(i));
        count += taken.at(i) ? 1 : 0;
    }
    QVERIFY(!joiner.isComplete());
    // Null, not just empty, is what tells an unfinished post from a joined one without content.
    QVERIFY(joiner.joined().isNull());
    QCOMPARE(joiner.pieceCount(), count);
    QCOMPARE(joiner.total(), total);
    QCOMPARE(joiner.missingPieces(), missing);
    // The error column holds only a part of the message, so it is searched for; a row without an
    // error must leave the string empty.
    if (error.isEmpty())
        QCOMPARE(joiner.errorString(), QString());
    else
        QVERIFY2(joiner.errorString().contains(error), qPrintable(joiner.errorString()));
}

void tst_PartJoiner::pieceAfterTheLastIsRefused()
{
    // Unnumbered uuencoded pieces end with the one holding the end line.
    PartJoiner joiner;
    QVERIFY(joiner.addPiece(uu("f", "begin 644 f\n" + uuLineOne + "end\n")));
    QVERIFY(joiner.isComplete());
    QVERIFY(!joiner.addPiece(uu("f", uuLineTwo)));
    QVERIFY(joiner.errorString().contains(QLatin1String("after the one with the end line")));
    // The first data line alone decodes to 45 bytes. The refused piece must not have changed the
    // finished result.
    QCOMPARE(joiner.joined(), uuFile.left(45));
}

void tst_PartJoiner::corpusPartials_data()
{
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<QString>("expected");
    const QString dir = TestUtil::corpusDir();
    // Skipping in the data function leaves out the test itself as well, so corpusPartials() can
    // rely on the paths.
    if (dir.isEmpty())
        QSKIP("the shared corpus is not there");
    const QString photo
        = dir + QStringLiteral("/gmime/partial/input/photo-discuss/message-partial.");
    // The pieces are handed over out of order, so the joiner has to sort them by their number
    // parameter.
    QTest::newRow("gmime-photo-discuss")
        << QStringList { photo + QStringLiteral("2.eml"), photo + QStringLiteral("0.eml"),
               photo + QStringLiteral("1.eml") }
        << dir + QStringLiteral("/gmime/partial/output/photo-discuss");
    const QString audio = dir + QStringLiteral("/mimekit/partial/rfc2046.");
    QTest::newRow("mimekit-rfc2046")
        << QStringList { audio + QStringLiteral("1.eml"), audio + QStringLiteral("0.eml") }
        << audio + QStringLiteral("eml");
}

void tst_PartJoiner::corpusPartials()
{
    QFETCH(QStringList, pieces);
    QFETCH(QString, expected);

    PartJoiner joiner;
    // The heads are split from the bodies at "\n\n" further down, which needs LF line ends on both
    // sides of the comparison.
    for (const QString &piece : qAsConst(pieces))
        QVERIFY(joiner.addPiece(TestUtil::toLf(TestUtil::readFile(piece))));
    QVERIFY(joiner.isComplete());
    // The peers write the enclosed message's fields in their own order: compare them as sets,
    // and the bodies byte for byte.
    const QByteArray joined = joiner.joined();
    const QByteArray wanted = TestUtil::toLf(TestUtil::readFile(expected));
    const int split = joined.indexOf("\n\n");
    const int wantedSplit = wanted.indexOf("\n\n");
    // Both halves start at the blank line itself, so a difference in the line breaks there would
    // show as well.
    QCOMPARE(joined.mid(split), wanted.mid(wantedSplit));
    // Folded lines are joined first, so that each entry is a whole field and not a line of one.
    // The copy is needed because replace() changes the array in place. Sorting makes the order
    // irrelevant but keeps repeated fields, so their number must match too.
    auto fields = [](const QByteArray &head) {
        QByteArrayList list
            = QByteArray(head).replace("\n\t", "\t").replace("\n ", " ").split('\n');
        std::sort(list.begin(), list.end());
        return list;
    };
    QCOMPARE(fields(joined.left(split)), fields(wanted.left(wantedSplit)));
}

void tst_PartJoiner::corpusYenc()
{
    const QString dir = TestUtil::corpusDir();
    if (dir.isEmpty())
        QSKIP("the shared corpus is not there");
    PartJoiner joiner;
    QVERIFY(joiner.addPiece(
        TestUtil::toLf(TestUtil::readFile(dir + QStringLiteral("/mimekit/yenc/00000021.ntx")))));
    // The file added first holds the second piece, so number 1 is reported missing.
    QCOMPARE(joiner.missingPieces(), QVector<int> { 1 });
    QVERIFY(joiner.addPiece(
        TestUtil::toLf(TestUtil::readFile(dir + QStringLiteral("/mimekit/yenc/00000020.ntx")))));
    QVERIFY(joiner.isComplete());
    QCOMPARE(joiner.fileName(), QStringLiteral("joystick.jpg"));
    // The picture is compared as read, without toLf(), because a change of line ends would alter
    // binary data.
    QCOMPARE(
        joiner.joined(), TestUtil::readFile(dir + QStringLiteral("/mimekit/yenc/joystick.jpg")));
}

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_PartJoiner)

#include "tst_partjoiner.moc"
