// SPDX-License-Identifier: LGPL-2.1-or-later
// The Date header.
#include <envolo/headers.h>

#include <envolo/headerparsing.h>

#include "headers_p.h"

#include <QLocale>

#include <cstdlib>

namespace Envolo {
namespace Headers {

namespace {

// A number that is not negative in decimal, zero-padded to at least @p width digits (as
// printf's "%0*d" writes it, without its format parsing); returns the end of the digits.
char *appendDecimal(char *out, int value, int width)
{
    char digits[12];
    int count = 0;
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count < width)
        digits[count++] = '0';
    while (count > 0)
        *out++ = digits[--count];
    return out;
}

// "Tue, 05 May 2020 08:23:26 +0200": the English day name, then the form of
// QDateTime::toString(Qt::RFC2822Date), written here as Qt's goes through its locale
// machinery. Years outside 1000..9999 are left to Qt, whose forms for them differ.
void appendRfc2822DateText(QByteArray &out, const QDateTime &dateTime)
{
    static constexpr char dayNames[7][4] = { "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun" };
    static constexpr char monthNames[12][4]
        = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    const QDate date = dateTime.date();
    int year;
    int month;
    int day;
    date.getDate(&year, &month, &day);
    if (year < 1000 || year > 9999) {
        out += (QLocale::c().toString(dateTime, QStringLiteral("ddd, "))
            + dateTime.toString(Qt::RFC2822Date))
                   .toLatin1();
        return;
    }
    const QTime time = dateTime.time();
    const int offset = dateTime.offsetFromUtc();
    const int offsetMinutes = std::abs(offset) / 60;
    char text[48];
    char *pos = text;
    const auto appendText = [&pos](const char *piece) {
        while (*piece)
            *pos++ = *piece++;
    };
    appendText(dayNames[date.dayOfWeek() - 1]);
    appendText(", ");
    pos = appendDecimal(pos, day, 2);
    *pos++ = ' ';
    appendText(monthNames[month - 1]);
    *pos++ = ' ';
    pos = appendDecimal(pos, year, 4);
    *pos++ = ' ';
    pos = appendDecimal(pos, time.hour(), 2);
    *pos++ = ':';
    pos = appendDecimal(pos, time.minute(), 2);
    *pos++ = ':';
    pos = appendDecimal(pos, time.second(), 2);
    *pos++ = ' ';
    *pos++ = offset >= 0 ? '+' : '-';
    pos = appendDecimal(pos, offsetMinutes / 60, 2);
    pos = appendDecimal(pos, offsetMinutes % 60, 2);
    out.append(text, int(pos - text));
}

} // namespace

Date::Date() : Generics::Structured(new DatePrivate) { }

Date::~Date()
{
    dropRecord<DatePrivate>(d_ptr);
}

QByteArray Date::as7BitString(bool withName) const
{
    Q_D(const Date);
    if (isEmpty())
        return QByteArray();
    // The day name comes from the date itself, in English whatever the user's locale.
    QByteArray line = headerLineStart(*this, withName, 32);
    appendRfc2822DateText(line, d->dateTime);
    return line;
}

void Date::clear()
{
    Q_D(Date);
    d->textAsRead.clear();
    d->dateTime = QDateTime();
}

bool Date::isEmpty() const
{
    Q_D(const Date);
    return !d->dateTime.isValid();
}

const char *Date::type() const
{
    return staticType();
}

const char *Date::staticType()
{
    return "Date";
}

bool Date::parse(const char *&scursor, const char *const send, bool crlf)
{
    Q_D(Date);
    const char *const start = scursor;
    if (HeaderParsing::parseDateTime(scursor, send, d->dateTime, crlf))
        return true;
    // The first attempt may have moved the cursor, so the second format is tried from the
    // beginning.
    scursor = start;
    return HeaderParsing::parseQDateTime(scursor, send, d->dateTime, crlf);
}

QDateTime Date::dateTime() const
{
    Q_D(const Date);
    return d->dateTime;
}

void Date::setDateTime(const QDateTime &dateTime)
{
    Q_D(Date);
    d->dateTime = dateTime;
}

// Counts calendar days, not spans of 24 hours: a date of late yesterday evening gives 1 just after
// midnight. A date in the future gives a negative number, and a missing date gives 0, the same as
// today.
int Date::ageInDays() const
{
    Q_D(const Date);
    const QDate date = d->dateTime.date();
    if (!date.isValid())
        return 0;
    return int(date.daysTo(QDate::currentDate()));
}

} // namespace Headers
} // namespace Envolo
