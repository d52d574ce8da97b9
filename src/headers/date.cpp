// SPDX-License-Identifier: LGPL-2.1-or-later
// The Date header.
#include <envolo/headers.h>

#include <envolo/headerparsing.h>

#include "headers_p.h"

#include <QLocale>

namespace Envolo {
namespace Headers {

Date::Date()
    : Generics::Structured(new DatePrivate)
{
}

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
    const QString text = QLocale::c().toString(d->dateTime, QStringLiteral("ddd, "))
        + d->dateTime.toString(Qt::RFC2822Date);
    return (withName ? typeIntro() : QByteArray()) + text.toLatin1();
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
