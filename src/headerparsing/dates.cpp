// SPDX-License-Identifier: LGPL-2.1-or-later
// Dates and times of mail headers, with the obsolete forms real mail still carries.
#include <envolo/headerparsing.h>

#include "charclasses_p.h"
#include "envolo_debug.h"

#include <QCalendar>
#include <QDate>
#include <QTime>

#include <climits>
#include <cstring>

namespace {

using namespace Envolo::HeaderParsing;
using Envolo::isDigit;

// Qt 5 registers its calendars on first use without a lock, and QDateTime::fromString() and
// QLocale's date forms need them: a first use on several threads at once yields invalid dates
// and empty strings. Made once here, as the library loads, before any thread can parse.
const QCalendar gregorianCalendar;

const char *const dayNames[] = { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };
const char *const monthNames[]
    = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };

struct TimeZone
{
    const char *name;
    qint64 secsEastOfGMT;
};

constexpr qint64 hour = 3600;

// Named zones and the military letters (A-I, K-M west, N-Y east; no J).
const TimeZone timeZones[] = {
    { "GMT", 0 },
    { "UT", 0 },
    { "UTC", 0 },
    { "EDT", -4 * hour },
    { "EST", -5 * hour },
    { "CDT", -5 * hour },
    { "CST", -6 * hour },
    { "MDT", -6 * hour },
    { "MST", -7 * hour },
    { "PDT", -7 * hour },
    { "PST", -8 * hour },
    { "CET", 1 * hour },
    { "MET", 1 * hour },
    { "BST", 1 * hour },
    { "CEST", 2 * hour },
    { "Z", 0 },
    { "A", -1 * hour },
    { "B", -2 * hour },
    { "C", -3 * hour },
    { "D", -4 * hour },
    { "E", -5 * hour },
    { "F", -6 * hour },
    { "G", -7 * hour },
    { "H", -8 * hour },
    { "I", -9 * hour },
    { "K", -10 * hour },
    { "L", -11 * hour },
    { "M", -12 * hour },
    { "N", 1 * hour },
    { "O", 2 * hour },
    { "P", 3 * hour },
    { "Q", 4 * hour },
    { "R", 5 * hour },
    { "S", 6 * hour },
    { "T", 7 * hour },
    { "U", 8 * hour },
    { "V", 9 * hour },
    { "W", 10 * hour },
    { "X", 11 * hour },
    { "Y", 12 * hour },
};

bool eatChar(const char *&scursor, const char *const send, char c)
{
    if (scursor == send || *scursor != c)
        return false;
    ++scursor;
    return true;
}

// The index of the three-letter name at the cursor in @p names, or -1; the cursor then
// stands behind it.
template<size_t N>
int readName(const char *&scursor, const char *const send, const char *const (&names)[N])
{
    if (send - scursor < 3)
        return -1;
    for (size_t i = 0; i < N; ++i) {
        if (qstrnicmp(scursor, names[i], 3) == 0) {
            scursor += 3;
            return int(i);
        }
    }
    return -1;
}

// A number of at least one digit; false leaves the cursor on the non-digit.
bool parseNumber(const char *&scursor, const char *const send, int &value)
{
    return parseDigits(scursor, send, value) > 0;
}

const TimeZone *findTimeZone(const char *name, int len)
{
    for (const TimeZone &zone : timeZones) {
        if (int(qstrlen(zone.name)) == len && qstrnicmp(zone.name, name, uint(len)) == 0)
            return &zone;
    }
    return nullptr;
}

// "+hhmm", "-hhmm" or "+hh:mm", the cursor behind the sign.
bool parseNumericZone(const char *&scursor, const char *const send, bool negative,
    long &secsEastOfGMT, bool &timeZoneKnown)
{
    if (scursor == send)
        return false;
    int value = 0;
    int hours = 0;
    int minutes = 0;
    const int count = parseDigits(scursor, send, value);
    if (count == 4) {
        hours = value / 100;
        minutes = value % 100;
    } else if (count == 2 && eatChar(scursor, send, ':')) {
        hours = value;
        if (scursor == send || parseDigits(scursor, send, minutes) != 2)
            return false;
    } else {
        return false;
    }
    const long offset = long(hours * 60 + minutes) * 60;
    secsEastOfGMT = negative ? -offset : offset;
    // "-0000" says the zone is not known.
    timeZoneKnown = !(negative && offset == 0);
    return true;
}

// A zone name, maybe in double quotes.
bool parseNamedZone(
    const char *&scursor, const char *const send, long &secsEastOfGMT, bool &timeZoneKnown)
{
    eatChar(scursor, send, '"');
    if (scursor == send)
        return false;
    QPair<const char *, int> name;
    if (!parseToken(scursor, send, name, ParseTokenNoFlag))
        return false;
    if (const TimeZone *zone = findTimeZone(name.first, name.second)) {
        secsEastOfGMT = long(zone->secsEastOfGMT);
        timeZoneKnown = true;
        eatChar(scursor, send, '"');
        return true;
    }
    qCDebug(ENVOLO_LOG).noquote() << "Tokenizer Warning:"
                                  << QByteArray("unknown time zone: \""
                                         + QByteArray(name.first, name.second) + '"');
    secsEastOfGMT = 0;
    timeZoneKnown = false;
    return true;
}

// Two-digit years are 2000-2049 and 1950-1999, three-digit ones count from 1900; a year
// 1000-1899 is rejected (-1).
int adjustedYear(int year)
{
    if (year < 50)
        return year + 2000;
    if (year < 1000)
        return year + 1900;
    if (year < 1900)
        return -1;
    return year;
}

// The day of the week and its comma, skipped: the name is never checked against the date.
// False when the input ends behind the name.
bool skipDayOfWeek(const char *&scursor, const char *const send, bool crlf)
{
    if (readName(scursor, send, dayNames) < 0)
        return true;
    Envolo::HeaderParsing::eatCFWS(scursor, send, crlf);
    if (scursor == send)
        return false;
    if (eatChar(scursor, send, ','))
        Envolo::HeaderParsing::eatCFWS(scursor, send, crlf);
    return true;
}

// The day and the month name (@p month counting from 0), also in the obsolete order with the
// month first ("Nov 21 1997").
bool parseDayAndMonth(const char *&scursor, const char *const send, int &day, int &month, bool crlf)
{
    month = -1;
    if (scursor != send && !isDigit(*scursor)) {
        month = readName(scursor, send, monthNames);
        if (month >= 0)
            Envolo::HeaderParsing::eatCFWS(scursor, send, crlf);
    }

    day = 0;
    if (scursor == send || !parseNumber(scursor, send, day))
        return false;

    Envolo::HeaderParsing::eatCFWS(scursor, send, crlf);
    if (scursor == send)
        return false;
    eatChar(scursor, send, ',');

    if (month < 0) {
        month = readName(scursor, send, monthNames);
        if (month < 0)
            return false;
    }
    return true;
}

} // namespace

namespace Envolo {
namespace HeaderParsing {

int parseDigits(const char *&scursor, const char *const send, int &result)
{
    result = 0;
    int value = 0;
    const char *cursor = scursor;
    for (; cursor != send && isDigit(*cursor); ++cursor) {
        const int digit = *cursor - '0';
        if (value > (INT_MAX - digit) / 10)
            return 0; // would overflow: no number here
        value = value * 10 + digit;
    }
    result = value;
    const int count = int(cursor - scursor);
    scursor = cursor;
    return count;
}

bool parseTime(const char *&scursor, const char *const send, int &hour, int &min, int &sec,
    long &secsEastOfGMT, bool &timeZoneKnown, bool crlf)
{
    eatCFWS(scursor, send, crlf);
    if (scursor == send || !parseNumber(scursor, send, hour))
        return false;

    eatCFWS(scursor, send, crlf);
    if (!eatChar(scursor, send, ':'))
        return false;
    eatCFWS(scursor, send, crlf);
    if (scursor == send || !parseNumber(scursor, send, min))
        return false;

    eatCFWS(scursor, send, crlf);
    sec = 0;
    if (eatChar(scursor, send, ':')) {
        eatCFWS(scursor, send, crlf);
        if (scursor == send || !parseNumber(scursor, send, sec))
            return false;
    }

    eatCFWS(scursor, send, crlf);
    if (scursor == send || isDigit(*scursor)) {
        // No zone; a digit here is the year of the obsolete "time before year" form.
        timeZoneKnown = false;
        secsEastOfGMT = 0;
        return true;
    }

    timeZoneKnown = true;
    if (*scursor == '+' || *scursor == '-') {
        const bool negative = *scursor++ == '-';
        return parseNumericZone(scursor, send, negative, secsEastOfGMT, timeZoneKnown);
    }
    return parseNamedZone(scursor, send, secsEastOfGMT, timeZoneKnown);
}

bool parseDateTime(const char *&scursor, const char *const send, QDateTime &result, bool crlf)
{
    result = QDateTime();

    eatCFWS(scursor, send, crlf);
    if (scursor == send)
        return false;

    if (!skipDayOfWeek(scursor, send, crlf))
        return false;
    int day = 0;
    int month = -1;
    if (!parseDayAndMonth(scursor, send, day, month, crlf) || scursor == send)
        return false;

    eatCFWS(scursor, send, crlf);
    if (scursor == send)
        return false;

    // Obsolete: the time before the year ("Fri Nov 21 09:55:06 1997").
    int year = -1;
    const bool timeComesFirst = send - scursor >= 4 && (scursor[1] == ':' || scursor[2] == ':');
    if (!timeComesFirst && !parseNumber(scursor, send, year))
        return false;

    eatCFWS(scursor, send, crlf);

    QTime time(0, 0, 0, 0);
    long secsEastOfGMT = 0;
    if (scursor != send) {
        int hour = 0;
        int minute = 0;
        int second = 0;
        bool timeZoneKnown = true;
        if (!parseTime(scursor, send, hour, minute, second, secsEastOfGMT, timeZoneKnown, crlf))
            return false;
        if (year < 0) {
            eatCFWS(scursor, send, crlf);
            if (scursor == send || !parseNumber(scursor, send, year))
                return false;
        }
        // A leap second has no place in QTime: the date keeps the second before it.
        if (second == 60)
            second = 59;
        time = QTime(hour, minute, second, 0);
        if (!time.isValid())
            return false;
    }

    year = adjustedYear(year);
    if (year < 0)
        return false;
    const QDate date(year, month + 1, day);
    if (!date.isValid())
        return false;

    result = QDateTime(date, time, Qt::OffsetFromUTC, int(secsEastOfGMT));
    return result.isValid();
}

bool parseQDateTime(const char *&scursor, const char *const send, QDateTime &result, bool crlf)
{
    eatCFWS(scursor, send, crlf);
    if (scursor == send)
        return false;

    const int length = int(qMin<ptrdiff_t>(send - scursor, 17));
    const QString text = QString::fromLatin1(scursor, length);
    const QDateTime read = QDateTime::fromString(text, QStringLiteral("dd/MM/yy HH:mm:ss"));
    // "yy" reads as 19yy; only a date that was read may be moved into this century, since
    // adding years to an invalid date makes a valid one.
    result = read.isValid() ? read.addYears(100) : QDateTime();
    return result.isValid();
}

} // namespace HeaderParsing
} // namespace Envolo
