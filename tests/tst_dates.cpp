// SPDX-License-Identifier: LGPL-2.1-or-later
// The date and time grammar and the Date header.
#include <envolo/headerparsing.h>
#include <envolo/headers.h>

#include "testutil.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTest>

#include <ctime>
#include <memory>

using namespace Envolo;

namespace {

// Checks the date grammar from its smallest piece upwards: digits, times with zones, whole dates,
// the numeric fallback form, and then the Date header that reads and writes them. The parse
// functions take a cursor that moves past what they read, a fixed end and results by reference;
// this helper turns what is left between cursor and end into bytes to compare. initTestCase() sets
// the local zone and turns debug messages on, and the later tests rely on both. The corpus test
// turns the messages off for its loop and has to turn them on again.
QByteArray rest(const char *scursor, const char *send)
{
    return QByteArray(scursor, int(send - scursor));
}

// ISO form with the offset ("Z" for offset 0), or "invalid".
QString iso(const QDateTime &dt)
{
    return dt.isValid() ? dt.toString(Qt::ISODate) : QStringLiteral("invalid");
}

} // namespace

class tst_Dates : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void parseDigits_data();
    void parseDigits();
    void parseTime_data();
    void parseTime();
    void parseDateTime_data();
    void parseDateTime();
    void parseQDateTime_data();
    void parseQDateTime();
    void dateHeader_data();
    void dateHeader();
    void dateHeaderNumericFallback();
    void dateHeaderSetters();
    void dateFromHead();
    void corpusDatesRoundTrip();
};

void tst_Dates::initTestCase()
{
    // A fixed zone with a real offset and daylight saving time, so local times are checked.
    qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3"); // POSIX rule: no zone database needed
    // Makes the C library take up the new TZ value. In POSIX notation CET-1 lies one hour east of
    // UTC, so January has the offset +0100 and July +0200, which dateHeaderSetters() expects.
    tzset();
    // Rows that announce a debug message with ignoreMessage() fail if it never arrives, so the
    // category has to be on.
    QLoggingCategory::setFilterRules(QStringLiteral("envolo.debug=true"));
}

void tst_Dates::parseDigits_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("rest");
    QTest::newRow("empty") << QByteArray() << 0 << 0 << QByteArray();
    QTest::newRow("not-a-digit") << QByteArray("x1") << 0 << 0 << QByteArray("x1");
    // The count is the number of digits read and not the length of the value: "0042" gives 4 and
    // 42.
    QTest::newRow("leading-zeros") << QByteArray("0042abc") << 4 << 42 << QByteArray("abc");
    // The byte 0xb9 is a superscript one in Latin-1, but it ends the run like a letter.
    QTest::newRow("eight-bit-stops") << QByteArray("12\xb9") << 2 << 12 << QByteArray("\xb9");
    // The largest 32-bit int still fits. One more, as in the next row, reads nothing: the count
    // and value are 0 and the cursor stays at the start.
    QTest::newRow("int-max") << QByteArray("2147483647 ") << 10 << 2147483647 << QByteArray(" ");
    QTest::newRow("overflow") << QByteArray("2147483648") << 0 << 0 << QByteArray("2147483648");
    QTest::newRow("long-run") << QByteArray("99999999999999999999x") << 0 << 0
                              << QByteArray("99999999999999999999x");
}

void tst_Dates::parseDigits()
{
    QFETCH(QByteArray, input);
    QFETCH(int, count);
    QFETCH(int, value);
    QFETCH(QByteArray, rest);
    const char *scursor = input.constData();
    const char *const send = scursor + input.size();
    // An odd start value, so that an expected 0 proves parseDigits() wrote the result even when it
    // found no digits.
    int result = -7;
    QCOMPARE(HeaderParsing::parseDigits(scursor, send, result), count);
    QCOMPARE(result, value);
    // The :: is needed because the fetched column named rest hides the function.
    QCOMPARE(::rest(scursor, send), rest);
}

void tst_Dates::parseTime_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("minute");
    QTest::addColumn<int>("second");
    QTest::addColumn<long>("offset");
    QTest::addColumn<bool>("known");
    QTest::addColumn<QByteArray>("rest");
    QTest::addColumn<QByteArray>("debug"); // the expected debug message, if any

    const QByteArray none;
    auto good = [&](const char *name, const QByteArray &input, int h, int m, int s, long offset,
                    bool known, const QByteArray &rest, const QByteArray &debug = QByteArray()) {
        QTest::newRow(name) << input << true << h << m << s << offset << known << rest << debug;
    };
    // The numbers in these rows are fillers; parseTime() returns before comparing them.
    auto bad = [&](const char *name, const QByteArray &input) {
        QTest::newRow(name) << input << false << 0 << 0 << 0 << 0L << false << QByteArray()
                            << QByteArray();
    };

    // Without seconds and zone both default to 0, and the zone counts as unknown.
    good("hh-mm-at-end", "12:34", 12, 34, 0, 0, false, none);
    good("seconds", "12:34:56", 12, 34, 56, 0, false, none);
    // Comments and folded white space may stand between the tokens. The blank after the zone is
    // not consumed and stays in the rest.
    good("cfws-everywhere", " 12 (h) : 34 :\r\n 56 (z) +0100 x", 12, 34, 56, 3600, true, " x");
    // Offsets are in seconds: +0130 is (1 * 60 + 30) * 60 = 5400.
    good("plus-0130", "12:34:56 +0130", 12, 34, 56, 5400, true, none);
    good("minus-0600", "09:55:06 -0600", 9, 55, 6, -21600, true, none);
    // Both spellings of zero give offset 0. The known flag is what separates a stated UTC from the
    // "-0000" of an unknown zone.
    good("plus-0000-known", "12:34:56 +0000", 12, 34, 56, 0, true, none);
    good("minus-0000-unknown", "12:34:56 -0000", 12, 34, 56, 0, false, none);
    good("colon-zone", "12:34:56 +05:30", 12, 34, 56, 19800, true, none);
    // Hours and minutes of a zone are taken as they stand, which gives 362340 seconds here.
    good("zone-not-range-checked", "12:34 +9999", 12, 34, 0, (99 * 60 + 99) * 60L, true, none);
    good("est-lower-case", "12:34:56 est", 12, 34, 56, -18000, true, none);
    // For a known name the closing quote is consumed too, unlike in the row with the quoted
    // unknown name below.
    good("est-quoted", "12:34:56 \"EST\" x", 12, 34, 56, -18000, true, " x");
    good("cdt", "12:34:56 CDT", 12, 34, 56, -18000, true, none);
    good("mst", "12:34:56 MST", 12, 34, 56, -25200, true, none);
    good("cest", "12:34:56 CEST", 12, 34, 56, 7200, true, none);
    good("pst", "12:34:56 pst", 12, 34, 56, -28800, true, none);
    // The letters carry the signs of RFC 822: A is one hour behind UTC and M twelve, N is one hour
    // ahead and Y twelve.
    good("military-a", "12:34:56 A", 12, 34, 56, -3600, true, none);
    good("military-m", "12:34:56 M", 12, 34, 56, -43200, true, none);
    good("military-n", "12:34:56 n", 12, 34, 56, 3600, true, none);
    good("military-y", "12:34:56 Y", 12, 34, 56, 43200, true, none);
    good("zulu", "12:34:56 Z", 12, 34, 56, 0, true, none);
    // J is not a zone letter. An unknown name does not fail the parse: it gives offset 0, an
    // unknown zone and a debug message.
    good("no-military-j", "12:34:56 J", 12, 34, 56, 0, false, none,
        "Tokenizer Warning: unknown time zone: \"J\"");
    // Names must match in full, so a prefix of EST is not EST.
    good("partial-name", "12:34:56 ES", 12, 34, 56, 0, false, none,
        "Tokenizer Warning: unknown time zone: \"ES\"");
    // The whole word is taken as the name; it is not read as EST with "5EDT" left over.
    good("posix-zone", "12:34:56 EST5EDT", 12, 34, 56, 0, false, none,
        "Tokenizer Warning: unknown time zone: \"EST5EDT\"");
    // The unknown name is consumed but its closing quote is not, so the quote turns up in the
    // rest.
    good("unknown-quoted-keeps-quote", "12:34:56 \"XYZ\"", 12, 34, 56, 0, false, "\"",
        "Tokenizer Warning: unknown time zone: \"XYZ\"");
    // Digits without a sign are no zone. They stay in the rest, with the blank before them
    // consumed, which is how a ctime date can have its year after the time.
    good("year-follows", "12:34:56 1997", 12, 34, 56, 0, false, "1997");

    bad("empty", "");
    bad("no-colon", "12 34");
    bad("no-minute", "12:");
    bad("minute-not-digit", "12:x");
    bad("second-missing", "12:34:");
    // Unlike an unknown name, a malformed numeric zone fails the whole time. Three or six digits
    // are refused, and so is a single digit after the colon.
    bad("three-digit-zone", "12:34 +530");
    bad("six-digit-zone", "12:34 +123456");
    bad("one-digit-zone-minutes", "12:34 +05:3");
    bad("sign-at-end", "12:34 +");
    bad("quote-at-end", "12:34 \"");
    bad("zone-not-a-token", "12:34 ;");
    // The hour does not fit an int, so parseDigits() reads nothing and the time has no hour.
    bad("hour-overflow", "99999999999:00");
}

void tst_Dates::parseTime()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, ok);
    QFETCH(QByteArray, debug);
    if (!debug.isEmpty())
        QTest::ignoreMessage(QtDebugMsg, debug.constData());

    const char *scursor = input.constData();
    const char *const send = scursor + input.size();
    // Starting from -1 makes an expected 0 prove that the value was written.
    int hour = -1;
    int minute = -1;
    int second = -1;
    long offset = -1;
    bool known = false;
    QCOMPARE(HeaderParsing::parseTime(scursor, send, hour, minute, second, offset, known), ok);
    // After a failure neither the cursor nor the results are compared; callers get no promise
    // about them from this test.
    if (!ok)
        return;
    // QTEST fetches the column by its name, so the locals can share their names with the columns
    // without a QFETCH clash.
    QTEST(hour, "hour");
    QTEST(minute, "minute");
    QTEST(second, "second");
    QTEST(offset, "offset");
    QTEST(known, "known");
    QTEST(rest(scursor, send), "rest");
}

void tst_Dates::parseDateTime_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QByteArray>("rest");

    auto row = [](const char *name, const QByteArray &input, const char *expected,
                   const QByteArray &rest = QByteArray()) {
        QTest::newRow(name) << input << QString::fromLatin1(expected) << rest;
    };
    row("rfc2822", "Mon, 21 Nov 1997 09:55:06 -0600", "1997-11-21T09:55:06-06:00");
    row("no-day-name", "21 Nov 1997 09:55:06 +0100", "1997-11-21T09:55:06+01:00");
    // The comment after the numeric zone is not part of the date and stays in the rest.
    row("comments-and-folds", " (x) Fri (y) , 21\r\n Nov (z) 1997 09:55:06 +0100 (CET)",
        "1997-11-21T09:55:06+01:00", " (CET)");
    row("lower-case-names", "fri, 21 nov 1997 09:55:06 gmt", "1997-11-21T09:55:06Z");
    row("two-digit-year-gmt", "21 Nov 97 09:55:06 GMT", "1997-11-21T09:55:06Z");
    // A date without a zone is given offset 0, hence the Z, and not the local zone.
    row("month-first", "Nov 21 1997 09:55:06", "1997-11-21T09:55:06Z");
    row("ctime-form", "Fri Nov 21 09:55:06 1997", "1997-11-21T09:55:06Z");
    // The zone stands between time and year here, so the year is looked for after the zone as
    // well.
    row("ctime-form-zone", "Fri Nov 21 09:55:06 EST 1997", "1997-11-21T09:55:06-05:00");
    // A date without a time means midnight at offset 0.
    row("date-only", "21 Nov 1997", "1997-11-21T00:00:00Z");
    row("date-only-two-digit", "21 Nov 99", "1999-11-21T00:00:00Z");
    // The comma after the day number passes only when the month follows at once, as the next row
    // shows; with a blank after it the date is refused.
    row("comma-after-day", "21, Nov 1997", "invalid");
    row("comma-glued-after-day", "21,Nov 1997 10:00", "1997-11-21T10:00:00Z");
    row("no-seconds-no-zone", "21 Nov 1997 10:00", "1997-11-21T10:00:00Z");
    // Two-digit years up to 49 belong to 2000 and those from 50 to 1900. Three digits have 1900
    // added, so 101 gives 2001.
    row("year-49", "1 Jan 49 00:00:00 +0000", "2049-01-01T00:00:00Z");
    row("year-50", "1 Jan 50 00:00:00 +0000", "1950-01-01T00:00:00Z");
    row("year-0", "1 Jan 0 00:00:00 +0000", "2000-01-01T00:00:00Z");
    row("three-digit-year", "1 Jan 101 00:00:00 +0000", "2001-01-01T00:00:00Z");
    // A year written with four digits is taken as it stands, and 1900 is the earliest one
    // accepted.
    row("year-1899", "1 Jan 1899 00:00:00 +0000", "invalid");
    row("year-1000", "1 Jan 1000", "invalid");
    row("year-1900", "1 Jan 1900 00:00:00 +0000", "1900-01-01T00:00:00Z");
    row("minus-0000", "21 Nov 1997 09:55:06 -0000", "1997-11-21T09:55:06Z");
    // The day name is read but not held against the date: 21 November 1997 was a Friday.
    row("wrong-day-name-kept-date", "Mon, 21 Nov 1997 09:55:06 GMT", "1997-11-21T09:55:06Z");
    row("rest-after-zone", "21 Nov 1997 09:55:06 +0100 trailing", "1997-11-21T09:55:06+01:00",
        " trailing");
    row("leap-day", "29 Feb 2000 12:00:00 +0000", "2000-02-29T12:00:00Z");
    // QTime has no second 60, so a leap second is stored as 59. Second 61 is refused further down.
    row("leap-second", "Sat, 31 Dec 2016 23:59:60 +0000", "2016-12-31T23:59:59Z");
    // The second 60 is judged by the written clock time; in UTC this moment would be 06:59:60.
    row("leap-second-with-zone", "30 Jun 2012 23:59:60 -0700", "2012-06-30T23:59:59-07:00");

    row("empty", "", "invalid");
    row("only-cfws", " (c) ", "invalid");
    // Day names are expected in their three-letter form.
    row("full-day-name", "Monday, 21 Nov 1997 09:55:06 -0600", "invalid");
    row("day-name-only", "Mon,", "invalid");
    row("day-32", "32 Nov 1997 10:00:00", "invalid");
    row("hour-25", "21 Nov 1997 25:00:00", "invalid");
    row("second-61", "31 Dec 2016 23:59:61 +0000", "invalid");
    // 1900 was no leap year, although 2000 in the row above was.
    row("no-leap-day", "29 Feb 1900 12:00:00 +0000", "invalid");
    row("unknown-month", "21 Foo 1997", "invalid");
    row("no-year", "21 Nov", "invalid");
    row("month-first-no-year", "Nov 21", "invalid");
    row("ctime-without-year", "Fri Nov 21 09:55:06", "invalid");
    // A malformed zone takes the whole date with it, while an unknown zone name would only lose
    // the offset.
    row("bad-zone", "21 Nov 1997 09:55:06 +530", "invalid");
    row("day-overflow", "99999999999 Nov 1997", "invalid");
    row("year-overflow", "21 Nov 99999999999", "invalid");
    // This form is left to parseQDateTime(), which the Date header falls back to.
    row("numeric-form", "21/11/97 09:55:06", "invalid");
}

void tst_Dates::parseDateTime()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, expected);
    const char *scursor = input.constData();
    const char *const send = scursor + input.size();
    // A valid date to start with, so that "invalid" in the comparison proves that a failed parse
    // resets the result.
    QDateTime result(QDate(2001, 1, 1), QTime(1, 1));
    const bool ok = HeaderParsing::parseDateTime(scursor, send, result);
    QCOMPARE(iso(result), expected);
    QCOMPARE(ok, expected != QLatin1String("invalid"));
    if (ok)
        QTEST(rest(scursor, send), "rest");
}

void tst_Dates::parseQDateTime_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QDateTime>("expected");
    QTest::addColumn<QByteArray>("rest");
    // Read as day, month and two-digit year, with the year in the 2000s: 97 means 2097 here, while
    // parseDateTime() makes it 1997.
    QTest::newRow("numeric") << QByteArray("21/11/97 09:55:06")
                             << QDateTime(QDate(2097, 11, 21), QTime(9, 55, 6), Qt::LocalTime)
                             << QByteArray("21/11/97 09:55:06");
    // The text behind the seconds is not read, so CEST has no effect and the time is local.
    // 01/07/05 is 1 July 2005.
    QTest::newRow("leading-cfws-trailing-text")
        << QByteArray(" (c) 01/07/05 23:10:00 CEST")
        << QDateTime(QDate(2005, 7, 1), QTime(23, 10), Qt::LocalTime)
        << QByteArray("01/07/05 23:10:00 CEST");
    // The seconds are required in this form.
    QTest::newRow("too-short") << QByteArray("21/11/97 09:55") << QDateTime() << QByteArray();
    QTest::newRow("garbage") << QByteArray("garbage") << QDateTime() << QByteArray();
    QTest::newRow("empty") << QByteArray() << QDateTime() << QByteArray();
    QTest::newRow("mail-form") << QByteArray("21 Nov 1997 09:55:06") << QDateTime() << QByteArray();
}

void tst_Dates::parseQDateTime()
{
    QFETCH(QByteArray, input);
    QFETCH(QDateTime, expected);
    const char *scursor = input.constData();
    const char *const send = scursor + input.size();
    QDateTime result;
    QCOMPARE(HeaderParsing::parseQDateTime(scursor, send, result), expected.isValid());
    QCOMPARE(result.isValid(), expected.isValid());
    if (!expected.isValid())
        return;
    // Equality of QDateTime compares the moment in time and not how it is held. The ISO text in
    // the next check shows an offset if the result is not a local time.
    QCOMPARE(result, expected);
    QCOMPARE(result.toString(Qt::ISODate), expected.toString(Qt::ISODate)); // local: no offset
    QTEST(rest(scursor, send), "rest"); // only the leading CFWS is consumed
}

void tst_Dates::dateHeader_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("written"); // null: the header stays empty

    QTest::newRow("round-trip") << QByteArray("Fri, 21 Nov 1997 09:55:06 -0600")
                                << QByteArray("Date: Fri, 21 Nov 1997 09:55:06 -0600");
    // The day name is worked out anew from the date when writing, so a wrong Mon comes back as
    // Fri.
    QTest::newRow("day-name-from-date") << QByteArray("Mon, 21 Nov 1997 09:55:06 GMT")
                                        << QByteArray("Date: Fri, 21 Nov 1997 09:55:06 +0000");
    // The header keeps no trace of an unknown zone: "-0000" is written as "+0000", and the day is
    // padded to two digits.
    QTest::newRow("minus-0000") << QByteArray("Sat, 1 Mar 2003 00:00:00 -0000")
                                << QByteArray("Date: Sat, 01 Mar 2003 00:00:00 +0000");
    QTest::newRow("unknown-zone") << QByteArray("21 Nov 1997 09:55:06 XYZ")
                                  << QByteArray("Date: Fri, 21 Nov 1997 09:55:06 +0000");
    QTest::newRow("named-zone") << QByteArray("21 Nov 97 09:55:06 EDT")
                                << QByteArray("Date: Fri, 21 Nov 1997 09:55:06 -0400");
    QTest::newRow("date-only") << QByteArray("21 Nov 1997")
                               << QByteArray("Date: Fri, 21 Nov 1997 00:00:00 +0000");
    QTest::newRow("ctime-form") << QByteArray("Sun Jan  4 01:02:03 2026")
                                << QByteArray("Date: Sun, 04 Jan 2026 01:02:03 +0000");
    QTest::newRow("leap-second") << QByteArray("Sat, 31 Dec 2016 23:59:60 +0000")
                                 << QByteArray("Date: Sat, 31 Dec 2016 23:59:59 +0000");
    // Values that cannot be read leave an empty header, which is written as a null array.
    QTest::newRow("garbage") << QByteArray("garbage") << QByteArray();
    QTest::newRow("empty") << QByteArray("") << QByteArray();
    QTest::newRow("day-32") << QByteArray("32 Nov 1997 10:00:00") << QByteArray();
}

void tst_Dates::dateHeader()
{
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, written);
    // Has to be set before the value is parsed, since the message comes during the parse. One call
    // is enough, because the second parse below reads "+0000" and no longer the unknown name.
    if (value.contains("XYZ"))
        QTest::ignoreMessage(QtDebugMsg, "Tokenizer Warning: unknown time zone: \"XYZ\"");

    Headers::Date date;
    date.from7BitString(value);
    QCOMPARE(date.isEmpty(), written.isNull());
    QCOMPARE(date.as7BitString(), written);
    // Without the type there is no "Date: ", and mid(6) cuts those six characters from the
    // expected text.
    QCOMPARE(date.as7BitString(false), written.isNull() ? QByteArray() : written.mid(6));
    // QCOMPARE takes a null and an empty QByteArray as equal, so the null state needs a check of
    // its own.
    QCOMPARE(date.as7BitString().isNull(), written.isNull());
    if (written.isNull())
        return;
    // The way back: what was written reads as the same moment and offset.
    Headers::Date again;
    again.from7BitString(date.as7BitString(false));
    QCOMPARE(again.dateTime(), date.dateTime());
    // Two times at the same moment are equal even with different offsets: 09:55:06 -0600 equals
    // 15:55:06 UTC. The offset is therefore compared separately.
    QCOMPARE(again.dateTime().offsetFromUtc(), date.dateTime().offsetFromUtc());
    QCOMPARE(again.as7BitString(), written);
}

void tst_Dates::dateHeaderNumericFallback()
{
    Headers::Date date;
    // parseDateTime() refuses this form, as its "numeric-form" row shows, so the value is read by
    // the numeric fallback.
    date.from7BitString(QByteArray("21/11/97 09:55:06"));
    QCOMPARE(date.dateTime(), QDateTime(QDate(2097, 11, 21), QTime(9, 55, 6), Qt::LocalTime));
    // ISO text without an offset shows that the value is held as local time.
    QCOMPARE(date.dateTime().toString(Qt::ISODate), QStringLiteral("2097-11-21T09:55:06"));
    // The local offset is put in when writing; in November the zone set in initTestCase() has
    // winter time, +0100.
    QCOMPARE(date.as7BitString(), QByteArray("Date: Thu, 21 Nov 2097 09:55:06 +0100"));

    // A value that neither form reads replaces an earlier date.
    date.from7BitString(QByteArray("garbage"));
    QVERIFY(date.isEmpty());
    QVERIFY(date.as7BitString().isNull());
}

void tst_Dates::dateHeaderSetters()
{
    Headers::Date date;
    // A fresh header is checked first: each getter must cope with having no date, and the age is
    // then 0.
    QCOMPARE(date.type(), "Date");
    QCOMPARE(Headers::Date::staticType(), "Date");
    QVERIFY(date.isEmpty());
    QVERIFY(date.dateTime().isNull());
    QVERIFY(date.as7BitString().isNull());
    QCOMPARE(date.ageInDays(), 0);
    QVERIFY(date.asUnicodeString().isNull());

    // Local times are written with the offset of their own moment (summer and winter time).
    date.setDateTime(QDateTime(QDate(2020, 7, 1), QTime(12, 0), Qt::LocalTime));
    QCOMPARE(date.as7BitString(), QByteArray("Date: Wed, 01 Jul 2020 12:00:00 +0200"));
    QCOMPARE(date.asUnicodeString(), QStringLiteral("Wed, 01 Jul 2020 12:00:00 +0200"));
    date.setDateTime(QDateTime(QDate(2020, 1, 1), QTime(12, 0), Qt::LocalTime));
    QCOMPARE(date.as7BitString(false), QByteArray("Wed, 01 Jan 2020 12:00:00 +0100"));
    QCOMPARE(date.dateTime().toString(Qt::ISODate), QStringLiteral("2020-01-01T12:00:00"));

    const QDate today = QDate::currentDate();
    // Age counts calendar days and not spans of 24 hours. At 01:00 only 61 hours have passed since
    // noon three days ago, and the result must still be 3.
    date.setDateTime(QDateTime(today.addDays(-3), QTime(12, 0)));
    QCOMPARE(date.ageInDays(), 3);
    date.setDateTime(QDateTime(today, QTime(0, 0)));
    QCOMPARE(date.ageInDays(), 0);
    // Dates in the future give a negative age.
    date.setDateTime(QDateTime(today.addDays(2), QTime(0, 0)));
    QCOMPARE(date.ageInDays(), -2);

    date.clear();
    QVERIFY(date.isEmpty());
    QVERIFY(date.dateTime().isNull());

    // An invalid date and time counts as empty.
    date.setDateTime(QDateTime(QDate(2020, 13, 1), QTime(0, 0)));
    QVERIFY(date.isEmpty());
    QCOMPARE(date.ageInDays(), 0);
    QVERIFY(date.as7BitString().isNull());
}

void tst_Dates::dateFromHead()
{
    QByteArray head("DATE: Fri, 21 Nov 1997\n 09:55:06 -0600\nX: y\n");
    // Cuts the first field, with its continuation line, off the head and returns a new header that
    // the caller owns.
    std::unique_ptr<Headers::Base> header(HeaderParsing::extractFirstHeader(head));
    QVERIFY(dynamic_cast<Headers::Date *>(header.get()));
    // The name is written in its usual spelling and the fold is gone, whatever the input looked
    // like.
    QCOMPARE(header->as7BitString(), QByteArray("Date: Fri, 21 Nov 1997 09:55:06 -0600"));
    QCOMPARE(head, QByteArray("X: y\n"));
    // The factory is given the name in lower case and must still make a Date header.
    std::unique_ptr<Headers::Base> made(Headers::createHeader("date"));
    QVERIFY(dynamic_cast<Headers::Date *>(made.get()));
}

void tst_Dates::corpusDatesRoundTrip()
{
    const QStringList files = TestUtil::corpusMessages();
    if (files.isEmpty())
        QSKIP("message corpus not found");
    // The Date field of the head, unfolded.
    const QRegularExpression field(QStringLiteral("^date:[ ]?(.*(?:\n[ \t].*)*)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    QLoggingCategory::setFilterRules(QStringLiteral("envolo.debug=false")); // odd zones abound
    int read = 0;
    for (const QString &file : files) {
        const QByteArray message = TestUtil::toLf(TestUtil::readFile(file));
        // The head ends at the first empty line, so a "Date:" in the body cannot match. Latin-1
        // maps each byte to one character, and toLatin1() below maps it back unchanged.
        const QString head = QString::fromLatin1(message.left(message.indexOf("\n\n")));
        const QRegularExpressionMatch match = field.match(head);
        if (!match.hasMatch())
            continue;
        // Removing just the line break unfolds the field, since the continuation line keeps the
        // blank it starts with.
        const QByteArray value = match.captured(1).remove(QLatin1Char('\n')).toLatin1();
        Headers::Date date;
        date.from7BitString(value);
        // Dates that no form can read are passed over. They are not failures, but they do not
        // count as read either.
        if (date.isEmpty())
            continue;
        ++read;
        Headers::Date again;
        again.from7BitString(date.as7BitString(false));
        // Compares moment and offset, as dateHeader() does, and names the file when one of them is
        // lost.
        QVERIFY2(again.dateTime() == date.dateTime()
                && again.dateTime().offsetFromUtc() == date.dateTime().offsetFromUtc(),
            qPrintable(file));
    }
    // The filter holds for the whole process, so it is put back to what initTestCase() set.
    QLoggingCategory::setFilterRules(QStringLiteral("envolo.debug=true"));
    // Keeps the test from passing when hardly any date was found or read, as the loop would then
    // have compared next to nothing.
    QVERIFY(read > 100);
}

QTEST_GUILESS_MAIN(tst_Dates)
#include "tst_dates.moc"
