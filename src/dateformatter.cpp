// SPDX-License-Identifier: LGPL-2.1-or-later
#include "dateformatter.h"

#include "i18n_p.h"

#include <QDateTime>
#include <QLocale>

#include <cstdlib>
#include <ctime>

namespace {

// Turns a count of seconds since the epoch into local display text. DateFormatter keeps a style
// and a custom pattern; dateString() switches on the style and hands the seconds to one formatting
// method of the private class. A QDateTime is first reduced to such seconds, and the static
// functions run a temporary formatter, so they all end in the same switch. The numeric zone offset
// is built by hand from the C library's zone data and shared by the mail and custom styles.
QDateTime localDateTime(long t)
{
    return QDateTime::fromSecsSinceEpoch(qint64(t), Qt::LocalTime);
}

// "+hhmm"/"-hhmm" from the standard-time offset and the daylight-saving flag of @p t's zone.
QString localZoneOffset(long t)
{
    const time_t tt = time_t(t);
    // Must run before timezone is read below: localtime() also sets up the C library's zone
    // variables.
    const struct tm *local = localtime(&tt);
    const bool daylight = local && local->tm_isdst > 0;

    const long west = timezone;
    // timezone counts seconds west of Greenwich, so the sign is reversed: -3600 gives "+0100",
    // 18000 gives "-0500".
    char sign = west <= 0 ? '+' : '-';
    const long magnitude = std::labs(west);
    long hours = magnitude / 3600;
    long minutes = (magnitude % 3600) / 60;
    // Daylight saving moves the clock east, so an eastern offset grows (+0100 to +0200) and a
    // western one shrinks (-0500 to -0400).
    if (daylight)
        hours += sign == '+' ? 1 : -1;
    if (hours < 0) {
        // Less than an hour west in standard time: daylight saving moves it east of Greenwich.
        sign = '+';
        hours = 0;
        // With west = 1800, "-0030" in standard time, the hours drop to -1 and the minutes become
        // (3600 - 1800) / 60 = 30, giving "+0030".
        minutes = (3600 - magnitude % 3600) / 60;
    }
    const QLatin1Char zero('0');
    return QLatin1Char(sign) + QString::number(hours).rightJustified(2, zero)
        + QString::number(minutes).rightJustified(2, zero);
}

} // namespace

namespace Envolo {

class DateFormatterPrivate
{
public:
    QString cTime(long t) const;
    QString localized(long t, const QString &lang, bool shortFormat) const;
    QString fancy(long t) const;
    QString isoDate(long t) const;
    QString rfc2822(long t) const;
    QString custom(long t) const;

    DateFormatter::FormatType format = DateFormatter::FormatFancy;
    // End of today (23:59:59 local) as seconds since the epoch; refreshed lazily by const
    // formatting once midnight has passed.
    mutable long todayEnd = 0;
    QString customFormat;
};

QString DateFormatterPrivate::cTime(long t) const
{
    const time_t tt = time_t(t);
    const char *text = ctime(&tt);
    if (!text) // the year does not fit
        return QString();
    // ctime() ends its text with a newline, which trimmed() removes.
    return QString::fromLatin1(text).trimmed();
}

QString DateFormatterPrivate::localized(long t, const QString &lang, bool shortFormat) const
{
    const QLocale locale = lang.isEmpty() ? QLocale::system() : QLocale(lang);
    return locale.toString(
        localDateTime(t), shortFormat ? QLocale::ShortFormat : QLocale::LongFormat);
}

QString DateFormatterPrivate::fancy(long t) const
{
    // Zero also arrives here from an invalid QDateTime, see dateString().
    if (t <= 0)
        return i18nc("invalid time specified", "unknown");

    const long now = long(std::time(nullptr));
    if (todayEnd < now)
        todayEnd = long(QDateTime(QDate::currentDate(), QTime(23, 59, 59)).toSecsSinceEpoch());

    const QLocale locale = QLocale::system();
    const QDateTime old = localDateTime(t);
    // Days are counted as fixed spans of 86400 seconds back from the end of today.
    const long diff = todayEnd - t;
    // A negative difference lies after today. The upper limit of 604799 stops at the start of the
    // sixth day back, so a weekday name cannot mean both today and a week ago.
    if (diff < 0 || diff > 7 * 86400 - 1)
        return locale.toString(old, QLocale::ShortFormat);

    const QString time = locale.toString(old.time(), QLocale::ShortFormat);
    // On a 24-hour day, 00:00:00 today gives 86399 and still counts as today; one second earlier
    // gives 86400 and is yesterday.
    if (diff < 86400)
        return i18n("Today %1").arg(time);
    if (diff < 2 * 86400)
        return i18n("Yesterday %1").arg(time);
    return i18nc("1. weekday, 2. time", "%1 %2")
        .arg(locale.dayName(old.date().dayOfWeek(), QLocale::LongFormat), time);
}

QString DateFormatterPrivate::isoDate(long t) const
{
    const time_t tt = time_t(t);
    const struct tm *local = localtime(&tt);
    if (!local)
        return QString();
    char buffer[64];
    const size_t length = strftime(buffer, 63, "%Y-%m-%d %H:%M:%S", local);
    return QString::fromLatin1(buffer, int(length));
}

QString DateFormatterPrivate::rfc2822(long t) const
{
    return localDateTime(t).toString(QStringLiteral("ddd, dd MMM yyyy hh:mm:ss "))
        + localZoneOffset(t);
}

QString DateFormatterPrivate::custom(long t) const
{
    if (customFormat.isEmpty())
        return QString();
    QString pattern = customFormat;
    const int zone = pattern.indexOf(QLatin1Char('Z'));
    // Replaced before Qt reads the pattern; the sign and digits are not pattern letters and pass
    // through, so "hh:mm Z" becomes "hh:mm +0100".
    if (zone >= 0)
        pattern.replace(zone, 1, localZoneOffset(t));
    return localDateTime(t).toString(pattern);
}

DateFormatter::DateFormatter(FormatType ftype) : d_ptr(new DateFormatterPrivate)
{
    d_ptr->format = ftype;
}

// Defined here because unique_ptr needs the complete private class to delete it.
DateFormatter::~DateFormatter() = default;

DateFormatter::FormatType DateFormatter::format() const
{
    Q_D(const DateFormatter);
    return d->format;
}

// The custom pattern is kept, so switching back to FormatCustom uses it again.
void DateFormatter::setFormat(FormatType ftype)
{
    Q_D(DateFormatter);
    d->format = ftype;
}

QString DateFormatter::customFormat() const
{
    Q_D(const DateFormatter);
    return d->customFormat;
}

void DateFormatter::setCustomFormat(const QString &format)
{
    Q_D(DateFormatter);
    d->customFormat = format;
    d->format = FormatCustom;
}

QString DateFormatter::dateString(long t, const QString &lang, bool shortFormat) const
{
    Q_D(const DateFormatter);
    switch (d->format) {
    case FormatCTime:
        return d->cTime(t);
    case FormatLocalized:
        return d->localized(t, lang, shortFormat);
    case FormatFancy:
        return d->fancy(t);
    case FormatIso:
        return d->isoDate(t);
    case FormatRfc:
        return d->rfc2822(t);
    case FormatCustom:
        return d->custom(t);
    }
    return QString();
}

QString DateFormatter::dateString(const QDateTime &t, const QString &lang, bool shortFormat) const
{
    // With 0 the fancy style prints "unknown", while the others format the epoch itself.
    const long seconds = t.isValid() ? long(t.toLocalTime().toSecsSinceEpoch()) : 0;
    return dateString(seconds, lang, shortFormat);
}

QString DateFormatter::formatDate(FormatType ftype, long t, const QString &data, bool shortFormat)
{
    DateFormatter formatter(ftype);
    if (ftype == FormatCustom)
        formatter.setCustomFormat(data);
    return formatter.dateString(t, data, shortFormat);
}

QString DateFormatter::formatCurrentDate(FormatType ftype, const QString &data, bool shortFormat)
{
    return formatDate(ftype, long(std::time(nullptr)), data, shortFormat);
}

} // namespace Envolo
