// SPDX-License-Identifier: LGPL-2.1-or-later
#include <envolo/dateformatter.h>

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QTest>

#include <ctime>

using Envolo::DateFormatter;
// QTest keeps table cells as QVariant values, so the enum has to be a known metatype before
// addColumn() and QFETCH can use it. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(DateFormatter::FormatType)

namespace {

// POSIX zone rules, so no time-zone database is needed.
const char central[] = "CET-1CEST,M3.5.0,M10.5.0/3";
// POSIX zone strings count hours west of Greenwich as positive, so FIX-3 lies three hours east of
// UTC.
const char fixedEast[] = "FIX-3"; // no daylight saving: every day has 86400 seconds

// Changes the zone for the whole process. tzset() makes the C library read TZ again; without it,
// local time could still follow the earlier zone.
void setZone(const char *zone)
{
    qputenv("TZ", zone);
    tzset();
}

// Before QTest's main touches QLocale: the texts below are those of the C locale.
void useCLocale()
{
    // LC_ALL overrides LANG and the other LC_ variables, so the settings of the machine running
    // the tests do not reach the expected texts.
    qputenv("LC_ALL", "C.UTF-8");
}
// Runs the function during static initialisation, which comes before main().
Q_CONSTRUCTOR_FUNCTION(useCLocale)

const long winter = 1614834367; // 2021-03-04 05:06:07 UTC
// Paired with the winter time so that zones with daylight saving are tried on both sides of the
// change: in the central zone the same UTC clock time reads 06:06:07 in winter and 07:06:07 in
// summer.
const long summer = 1625461567; // 2021-07-05 05:06:07 UTC

} // namespace

// Compares the text of each date style with fixed expectations, which works because zone, locale
// and input time are all pinned. The locale is set once before main(), and init() puts the central
// zone back before each test, since some tests switch it. Fixed times serve the styles whose
// output depends only on their input. The fancy style depends on the current day, so its tests
// derive times and expectations from today and allow for midnight passing while they run.
class DateFormatterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        setZone(central);
        // Confirms that useCLocale() took effect before QLocale read the environment. Otherwise
        // the English month and day names expected below could fail for reasons unrelated to the
        // formatter.
        QCOMPARE(QLocale::system().name(), QStringLiteral("C"));
    }

    // QTest calls this before every test function and every data row, so a zone set by
    // fixedStyles() or fancy() does not leak into the next one.
    void init() { setZone(central); }

    void fixedStyles_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<DateFormatter::FormatType>("type");
        QTest::addColumn<qlonglong>("time");
        // What this means depends on the style: a pattern for FormatCustom, a language for
        // FormatLocalized, where empty selects the system locale. The other styles leave it empty.
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("expected");

        const QByteArray cet(central);
        const QByteArray eastern("EST5EDT,M3.2.0,M11.1.0");
        // The C library's ctime text ends in a line feed, which must be gone here. The two blanks
        // before the 4 stay, as the day is padded to two places.
        QTest::newRow("ctime-trimmed") << cet << DateFormatter::FormatCTime << qlonglong(winter)
                                       << QString() << "Thu Mar  4 06:06:07 2021";
        QTest::newRow("iso-winter") << cet << DateFormatter::FormatIso << qlonglong(winter)
                                    << QString() << "2021-03-04 06:06:07";
        QTest::newRow("iso-summer") << cet << DateFormatter::FormatIso << qlonglong(summer)
                                    << QString() << "2021-07-05 07:06:07";
        // Five hours west of UTC, 05:06:07 becomes 00:06:07, still on the same date.
        QTest::newRow("iso-far-west") << eastern << DateFormatter::FormatIso << qlonglong(winter)
                                      << QString() << "2021-03-04 00:06:07";

        QTest::newRow("rfc-cet-winter") << cet << DateFormatter::FormatRfc << qlonglong(winter)
                                        << QString() << "Thu, 04 Mar 2021 06:06:07 +0100";
        QTest::newRow("rfc-cet-summer") << cet << DateFormatter::FormatRfc << qlonglong(summer)
                                        << QString() << "Mon, 05 Jul 2021 07:06:07 +0200";
        QTest::newRow("rfc-est-winter") << eastern << DateFormatter::FormatRfc << qlonglong(winter)
                                        << QString() << "Thu, 04 Mar 2021 00:06:07 -0500";
        QTest::newRow("rfc-edt-summer") << eastern << DateFormatter::FormatRfc << qlonglong(summer)
                                        << QString() << "Mon, 05 Jul 2021 01:06:07 -0400";
        QTest::newRow("rfc-utc") << QByteArray("UTC0") << DateFormatter::FormatRfc
                                 << qlonglong(winter) << QString()
                                 << "Thu, 04 Mar 2021 05:06:07 +0000";
        // The offset is hours and minutes, not a decimal fraction: five and a half hours east is
        // written +0530, and 05:06:07 UTC becomes 10:36:07.
        QTest::newRow("rfc-half-hour-east")
            << QByteArray("IST-5:30") << DateFormatter::FormatRfc << qlonglong(winter) << QString()
            << "Thu, 04 Mar 2021 10:36:07 +0530";
        // Standard time is 3:30 west and daylight saving moves it one hour east, which leaves
        // -0230. Hours and minutes must share the one sign, and 05:06:07 UTC becomes 02:36:07.
        QTest::newRow("rfc-half-hour-west-summer")
            << QByteArray("NST3:30NDT,M3.2.0,M11.1.0") << DateFormatter::FormatRfc
            << qlonglong(summer) << QString() << "Mon, 05 Jul 2021 02:36:07 -0230";
        // Half an hour west in winter, so daylight saving crosses Greenwich.
        QTest::newRow("rfc-daylight-crosses-greenwich")
            << QByteArray("XXX0:30YYY,M3.5.0,M10.5.0/3") << DateFormatter::FormatRfc
            << qlonglong(summer) << QString() << "Mon, 05 Jul 2021 05:36:07 +0030";

        // Only the first Z turns into the offset; the second stays as a letter. The small z is
        // Qt's milliseconds field, which is 0 because the input has whole seconds.
        QTest::newRow("custom-first-Z-only")
            << cet << DateFormatter::FormatCustom << qlonglong(winter) << "yyyy Z Z z"
            << "2021 +0100 Z 0";
        QTest::newRow("custom-pattern")
            << cet << DateFormatter::FormatCustom << qlonglong(winter) << "hh:mm"
            << "06:06";
        QTest::newRow("custom-zone-summer")
            << cet << DateFormatter::FormatCustom << qlonglong(summer) << "dd.MM. hh:mm Z"
            << "05.07. 07:06 +0200";

        QTest::newRow("localized-system")
            << cet << DateFormatter::FormatLocalized << qlonglong(winter) << QString()
            << "4 Mar 2021 06:06:07";
        // The short form follows the chosen language, so German has a two-digit year and no
        // seconds, unlike the C locale row above.
        QTest::newRow("localized-german")
            << cet << DateFormatter::FormatLocalized << qlonglong(winter) << "de"
            << "04.03.21 06:06";
    }

    void fixedStyles()
    {
        QFETCH(QByteArray, zone);
        QFETCH(DateFormatter::FormatType, type);
        QFETCH(qlonglong, time);
        QFETCH(QString, data);
        QFETCH(QString, expected);

        // Replaces the zone that init() has just set, and must come before formatDate(), which
        // works in the zone in force when it is called.
        setZone(zone.constData());
        QCOMPARE(DateFormatter::formatDate(type, long(time), data), expected);
    }

    void localizedLongForm()
    {
        // The long form adds the weekday, the full month name and the zone abbreviation. The short
        // form is the default, as the localized rows of fixedStyles() show by leaving the argument
        // out.
        QCOMPARE(DateFormatter::formatDate(DateFormatter::FormatLocalized, winter,
                     QStringLiteral("de"), /*shortFormat=*/false),
            QStringLiteral("Donnerstag, 4. M\u00e4rz 2021 06:06:07 CET"));
        // The same form through an object. The empty language falls back to the system locale,
        // hence the English names.
        DateFormatter formatter(DateFormatter::FormatLocalized);
        QCOMPARE(formatter.dateString(winter, QString(), /*shortFormat=*/false),
            QStringLiteral("Thursday, 4 March 2021 06:06:07 CET"));
    }

    void nullResults_data()
    {
        QTest::addColumn<DateFormatter::FormatType>("type");
        QTest::addColumn<qlonglong>("time");
        QTest::addColumn<QString>("data");

        // The casts make style values outside the known ones, one above and one below, to reach
        // the fallback for an unknown style.
        QTest::newRow("unknown-style")
            << DateFormatter::FormatType(6) << qlonglong(winter) << QString();
        QTest::newRow("negative-style")
            << DateFormatter::FormatType(-1) << qlonglong(winter) << QString();
        QTest::newRow("empty-custom-pattern")
            << DateFormatter::FormatCustom << qlonglong(winter) << QString();
        // Beyond the years the C library can write.
        QTest::newRow("ctime-out-of-range")
            << DateFormatter::FormatCTime << qlonglong(0x7fffffffffffffffLL) << QString();
        // The largest signed 64-bit number of seconds lies hundreds of billions of years ahead,
        // more than the int year field of the C library's struct tm can hold.
        QTest::newRow("iso-out-of-range")
            << DateFormatter::FormatIso << qlonglong(0x7fffffffffffffffLL) << QString();
    }

    void nullResults()
    {
        QFETCH(DateFormatter::FormatType, type);
        QFETCH(qlonglong, time);
        QFETCH(QString, data);

        // isNull() is stricter than isEmpty(): an empty but non-null string would fail, so callers
        // can tell a failed format from an empty text.
        QVERIFY(DateFormatter::formatDate(type, long(time), data).isNull());
    }

    void fancyUnknown_data()
    {
        QTest::addColumn<qlonglong>("time");
        QTest::newRow("zero") << qlonglong(0);
        QTest::newRow("negative") << qlonglong(-86400);
    }

    // Zero and negative times count as no date in the fancy style, although both are valid moments
    // for the C library. An invalid QDateTime given to a default-constructed formatter must read
    // the same.
    void fancyUnknown()
    {
        QFETCH(qlonglong, time);
        QCOMPARE(DateFormatter::formatDate(DateFormatter::FormatFancy, long(time)),
            QStringLiteral("unknown"));
        DateFormatter formatter;
        QCOMPARE(formatter.dateString(QDateTime()), QStringLiteral("unknown"));
    }

    // Offsets count from today's local midnight; the expected text names the day it falls on
    // (days back from today, or "short" for the plain date-time) and the time of day.
    void fancy_data()
    {
        QTest::addColumn<qlonglong>("offset");
        QTest::addColumn<QString>("day"); // "today", "yesterday", "weekday" or "short"
        QTest::addColumn<int>("daysBack");
        QTest::addColumn<QString>("clock");

        const qlonglong day = 86400;
        QTest::newRow("morning") << qlonglong(9 * 3600 + 30 * 60) << "today" << 0 << "09:30:00";
        QTest::newRow("midnight-is-today") << qlonglong(0) << "today" << 0 << "00:00:00";
        QTest::newRow("last-second-of-today") << qlonglong(day - 1) << "today" << 0 << "23:59:59";
        // One second on either side of midnight changes the day name, so the choice goes by
        // calendar day and not by hours elapsed.
        QTest::newRow("second-before-midnight") << qlonglong(-1) << "yesterday" << 1 << "23:59:59";
        QTest::newRow("late-yesterday") << qlonglong(-3600) << "yesterday" << 1 << "23:00:00";
        QTest::newRow("start-of-yesterday") << -day << "yesterday" << 1 << "00:00:00";
        // -86401 seconds is the last second of the day before yesterday, where the weekday name
        // takes over from Yesterday.
        QTest::newRow("end-of-two-days-ago") << -day - 1 << "weekday" << 2 << "23:59:59";
        QTest::newRow("three-days-ago") << -3 * day + 12 * 3600 << "weekday" << 3 << "12:00:00";
        QTest::newRow("start-of-six-days-ago") << -6 * day << "weekday" << 6 << "00:00:00";
        // One second before the start of the sixth day back is already the seventh day, which has
        // the same weekday as today. A bare weekday name would be ambiguous there, so the plain
        // date is expected.
        QTest::newRow("seven-days-ago") << -6 * day - 1 << "short" << 7 << "23:59:59";
        QTest::newRow("eight-days-ago") << -8 * day + 3600 << "short" << 8 << "01:00:00";
        // A time in the future has no relative name, not even for the next day. The -1 makes
        // fancy() add a day to today instead of taking one off.
        QTest::newRow("tomorrow") << day << "short" << -1 << "00:00:00";
    }

    void fancy()
    {
        QFETCH(qlonglong, offset);
        QFETCH(QString, day);
        QFETCH(int, daysBack);
        QFETCH(QString, clock);

        static const char *const weekdays[]
            = { "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday" };
        // The offsets count in steps of 86400 seconds, so a 23 or 25 hour day in the central zone
        // would shift the expected clock time. It is set before today is read, because the current
        // date depends on the zone too.
        setZone(fixedEast);
        // Retried once when midnight passes between the expectation and the formatting.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const QDate today = QDate::currentDate();
            // Local midnight as seconds since the epoch, the base to which each row's offset is
            // added.
            const long midnight = long(QDateTime(today, QTime(0, 0)).toSecsSinceEpoch());
            const QDate date = today.addDays(-daysBack);
            QString expected;
            if (day == QLatin1String("today"))
                expected = QStringLiteral("Today ") + clock;
            else if (day == QLatin1String("yesterday"))
                expected = QStringLiteral("Yesterday ") + clock;
            else if (day == QLatin1String("weekday"))
                expected = QLatin1String(weekdays[date.dayOfWeek() - 1]) + QLatin1Char(' ') + clock;
            else
                expected = date.toString(QStringLiteral("d MMM yyyy ")) + clock;

            const QString actual
                = DateFormatter::formatDate(DateFormatter::FormatFancy, midnight + long(offset));
            // Read again after formatting: if the date has moved on, the expectation belongs to
            // the old day and the result is dropped without being compared.
            if (QDate::currentDate() != today)
                continue;
            QCOMPARE(actual, expected);
            // Leaves after the first valid comparison; falling out of the loop would end in the
            // failure below.
            return;
        }
        // Reached only when the date changed during both attempts.
        QFAIL("the date kept changing");
    }

    void accessors()
    {
        DateFormatter formatter(DateFormatter::FormatIso);
        QCOMPARE(formatter.format(), DateFormatter::FormatIso);
        QVERIFY(formatter.customFormat().isEmpty());
        formatter.setFormat(DateFormatter::FormatRfc);
        QCOMPARE(formatter.format(), DateFormatter::FormatRfc);
        formatter.setCustomFormat(QStringLiteral("yyyy"));
        // Setting a pattern also switches the style: it was FormatRfc just before, and no
        // setFormat() call comes between.
        QCOMPARE(formatter.format(), DateFormatter::FormatCustom);
        QCOMPARE(formatter.customFormat(), QStringLiteral("yyyy"));
        QCOMPARE(formatter.dateString(winter), QStringLiteral("2021"));
        // A date-time from elsewhere is shown in local time.
        formatter.setFormat(DateFormatter::FormatIso);
        // 05:06:07 UTC is 06:06:07 in the central zone that init() has set, so the formatter has
        // to convert and not print the fields as given.
        const QDateTime utc(QDate(2021, 3, 4), QTime(5, 6, 7), Qt::UTC);
        QCOMPARE(formatter.dateString(utc), QStringLiteral("2021-03-04 06:06:07"));
    }

    void currentDate()
    {
        // The date is taken before and after the call, so the text may match either one if
        // midnight falls in between.
        const QString before = QDate::currentDate().toString(Qt::ISODate);
        const QString text = DateFormatter::formatCurrentDate(DateFormatter::FormatIso);
        const QString after = QDate::currentDate().toString(Qt::ISODate);
        // The clock time cannot be known in advance, so only the shape is checked; the anchors
        // rule out extra text on either side.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                     .match(text)
                     .hasMatch(),
            qPrintable(text));
        QVERIFY(text.startsWith(before) || text.startsWith(after));
        const QString fancy = DateFormatter::formatCurrentDate(DateFormatter::FormatFancy);
        // The fancy text was made after the last date reading. If the date is still the same now,
        // no midnight came in between and Today must be right.
        if (QDate::currentDate().toString(Qt::ISODate) == after) // not across midnight
            QVERIFY2(fancy.startsWith(QLatin1String("Today ")), qPrintable(fancy));
    }
};

QTEST_GUILESS_MAIN(DateFormatterTest)

#include "tst_dateformatter.moc"
