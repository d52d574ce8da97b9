// SPDX-License-Identifier: LGPL-2.1-or-later
// Splitting mbox files into messages: From_ lines, quoting, line ends and bad input.
#include <envolo/mboxreader.h>

#include <QTemporaryFile>
#include <QTest>

using Envolo::MboxReader;

// Checks how MboxReader cuts an mbox into messages, mostly by table: read_data() fills the rows
// and QTest hands each one to read(). That test loads the same bytes twice, through setData() and
// through open() on a temporary file, and lets readAll() drain both readers before it compares
// them with the row. The remaining tests cover a path that does not open, a device, and close()
// between two messages. The metatype declarations let the two enums travel as column values, so
// they have to stand before the first use.
Q_DECLARE_METATYPE(MboxReader::Format)
Q_DECLARE_METATYPE(MboxReader::Error)

class tst_MboxReader : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void read_data();
    void read();
    void missingFile();
    void deviceIsNoFile();
    void closeEndsReading();
};

namespace {

// What a reader yields until its end.
struct Read
{
    // The three lists run in parallel: entry i of each belongs to the same message.
    QByteArrayList messages;
    QByteArrayList fromLines;
    // Byte positions of the From_ lines in the input, not of the messages behind them.
    QVector<qint64> offsets;
    MboxReader::Error error = MboxReader::NoError;
};

// The error is fetched behind the loop because a truncated last message is still delivered:
// readNext() returns true for it, and the caller needs both the message and the error.
Read readAll(MboxReader &reader)
{
    Read read;
    while (reader.readNext()) {
        read.messages << reader.message();
        read.fromLines << reader.fromLine();
        read.offsets << reader.offset();
    }
    read.error = reader.error();
    return read;
}

} // namespace

void tst_MboxReader::read_data()
{
    QTest::addColumn<QByteArray>("mbox");
    QTest::addColumn<MboxReader::Format>("format");
    QTest::addColumn<QByteArrayList>("messages");
    QTest::addColumn<QByteArrayList>("fromLines");
    QTest::addColumn<QVector<qint64>>("offsets");
    QTest::addColumn<MboxReader::Error>("error");

    const MboxReader::Format rd = MboxReader::Mboxrd;
    // The second offset is the length of all before it: 44 bytes of From_ line, 13 of subject, 1
    // blank, 9 of body and 1 blank give 68. The blank line in front of the next From_ line
    // separates the messages and is part of neither.
    QTest::newRow("two-messages") << QByteArray("From a@example.org Mon Jan  1 00:00:00 2024\n"
                                                "Subject: one\n\nbody one\n\n"
                                                "From b@example.org Tue Jan  2 00:00:00 2024\n"
                                                "Subject: two\n\nbody two\n")
                                  << rd
                                  << QByteArrayList { "Subject: one\n\nbody one\n",
                                         "Subject: two\n\nbody two\n" }
                                  << QByteArrayList { "From a@example.org Mon Jan  1 00:00:00 2024",
                                         "From b@example.org Tue Jan  2 00:00:00 2024" }
                                  << QVector<qint64> { 0, 68 } << MboxReader::NoError;
    // CRLF stays inside the messages but is cut from the From_ lines. With two bytes per line end
    // the second offset is 8 + 14 + 2 + 6 + 2 = 32.
    QTest::newRow("crlf-file") << QByteArray("From a\r\nSubject: one\r\n\r\nbody\r\n\r\n"
                                             "From b\r\nSubject: two\r\n\r\nbody\r\n")
                               << rd
                               << QByteArrayList { "Subject: one\r\n\r\nbody\r\n",
                                      "Subject: two\r\n\r\nbody\r\n" }
                               << QByteArrayList { "From a", "From b" } << QVector<qint64> { 0, 32 }
                               << MboxReader::NoError;
    // One ">" goes from any run of them directly before "From ", so ">>From there" keeps one.
    // ">Fromage" lacks the space after "From" and "> From" has one too early; both stay as they
    // are.
    QTest::newRow("mboxrd-unquotes-every-depth")
        << QByteArray("From a\nS: x\n\n>From here\n>>From there\n>Fromage\n> From\n") << rd
        << QByteArrayList { "S: x\n\nFrom here\n>From there\n>Fromage\n> From\n" }
        << QByteArrayList { "From a" } << QVector<qint64> { 0 } << MboxReader::NoError;
    // The same two quoted lines as above, but here ">>From there" must keep both of its marks.
    QTest::newRow("mboxo-unquotes-one-level")
        << QByteArray("From a\nS: x\n\n>From here\n>>From there\n") << MboxReader::Mboxo
        << QByteArrayList { "S: x\n\nFrom here\n>>From there\n" } << QByteArrayList { "From a" }
        << QVector<qint64> { 0 } << MboxReader::NoError;
    QTest::newRow("last-message-without-newline")
        << QByteArray("From a\nS: x\n\nbody") << rd << QByteArrayList { "S: x\n\nbody" }
        << QByteArrayList { "From a" } << QVector<qint64> { 0 } << MboxReader::NoError;
    // The literal is split after the mark because a hex escape takes in every hex digit that
    // follows, and the "F" of "From" is one. The three skipped bytes still count in the offset.
    QTest::newRow("byte-order-mark-skipped")
        << QByteArray("\xEF\xBB\xBF"
                      "From a\nS: x\n\nbody\n")
        << rd << QByteArrayList { "S: x\n\nbody\n" } << QByteArrayList { "From a" }
        << QVector<qint64> { 3 } << MboxReader::NoError;
    QTest::newRow("empty-file-is-empty-mailbox")
        << QByteArray() << rd << QByteArrayList() << QByteArrayList() << QVector<qint64>()
        << MboxReader::NoError;
    // The first line decides: the From_ line further down does not make this an mbox.
    QTest::newRow("no-mbox-gives-nothing")
        << QByteArray("Subject: x\n\nFrom a\nS: y\n\n") << rd << QByteArrayList()
        << QByteArrayList() << QVector<qint64>() << MboxReader::NotAnMbox;
    // No blank line ends the second head, which is what makes it truncated; a body cut short, as
    // in last-message-without-newline, is no error.
    QTest::newRow("truncated-last-head-read-as-is")
        << QByteArray("From a\nS: x\n\nbody\n\nFrom b\nSubject: cut sh") << rd
        << QByteArrayList { "S: x\n\nbody\n", "Subject: cut sh" }
        << QByteArrayList { "From a", "From b" } << QVector<qint64> { 0, 19 }
        << MboxReader::TruncatedMessage;
    // The From_ line still yields a message, an empty one, so the lists keep two entries.
    QTest::newRow("from-line-alone-at-end")
        << QByteArray("From a\nS: x\n\nbody\n\nFrom b\n") << rd
        << QByteArrayList { "S: x\n\nbody\n", "" } << QByteArrayList { "From a", "From b" }
        << QVector<qint64> { 0, 19 } << MboxReader::TruncatedMessage;
    // The blank line ends the head, so nothing is truncated, yet it is dropped from the message
    // like a separator.
    QTest::newRow("empty-body-at-end-is-whole")
        << QByteArray("From a\nS: x\n\n") << rd << QByteArrayList { "S: x\n" }
        << QByteArrayList { "From a" } << QVector<qint64> { 0 } << MboxReader::NoError;
}

void tst_MboxReader::read()
{
    QFETCH(QByteArray, mbox);
    QFETCH(MboxReader::Format, format);
    QFETCH(QByteArrayList, messages);
    QFETCH(QByteArrayList, fromLines);
    QFETCH(QVector<qint64>, offsets);
    QFETCH(MboxReader::Error, error);

    // From memory and from a mapped file alike.
    MboxReader fromData(format);
    // Only input that is no mbox is refused on loading. Truncated rows load with success and show
    // their error once the messages are read.
    QCOMPARE(fromData.setData(mbox), error != MboxReader::NotAnMbox);
    QTemporaryFile file;
    QVERIFY(file.open());
    QCOMPARE(file.write(mbox), qint64(mbox.size()));
    // Closing flushes the bytes for the reader; the file itself stays until the QTemporaryFile is
    // destroyed.
    file.close();
    MboxReader fromFile(format);
    QCOMPARE(fromFile.open(file.fileName()), error != MboxReader::NotAnMbox);

    for (MboxReader *reader : { &fromData, &fromFile }) {
        const Read read = readAll(*reader);
        QCOMPARE(read.messages, messages);
        QCOMPARE(read.fromLines, fromLines);
        QCOMPARE(read.offsets, offsets);
        QCOMPARE(read.error, error);
        QCOMPARE(reader->errorString().isEmpty(), error == MboxReader::NoError);
    }
}

void tst_MboxReader::missingFile()
{
    MboxReader reader;
    QVERIFY(!reader.open(QStringLiteral("/nonexistent/box.mbox")));
    QCOMPARE(reader.error(), MboxReader::OpenError);
    QVERIFY(!reader.errorString().isEmpty());
    QVERIFY(!reader.readNext());
}

void tst_MboxReader::deviceIsNoFile()
{
    // A device cannot be mapped; it must not pass for an empty mailbox.
    if (!QFile::exists(QStringLiteral("/dev/zero")))
        QSKIP("no /dev/zero here");
    MboxReader reader;
    // The device reports a size of 0, just like the empty file that read() expects to open without
    // error.
    QVERIFY(!reader.open(QStringLiteral("/dev/zero")));
    QCOMPARE(reader.error(), MboxReader::OpenError);
    QVERIFY(!reader.readNext());
}

void tst_MboxReader::closeEndsReading()
{
    MboxReader reader;
    QVERIFY(reader.setData("From a\nS: x\n\none\n\nFrom b\nS: y\n\ntwo\n"));
    QVERIFY(reader.readNext());
    // The second message is still unread here, so the false from readNext() comes from close() and
    // not from the end of the data.
    reader.close();
    QVERIFY(!reader.readNext());
    QCOMPARE(reader.offset(), qint64(-1));
    QCOMPARE(reader.message(), QByteArray());
}

QTEST_GUILESS_MAIN(tst_MboxReader)
#include "tst_mboxreader.moc"
