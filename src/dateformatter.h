// SPDX-License-Identifier: LGPL-2.1-or-later
// Dates formatted for display.
#ifndef ENVOLO_DATEFORMATTER_H
#define ENVOLO_DATEFORMATTER_H

#include <envolo/envolo_export.h>

#include <QString>

#include <memory>

class QDateTime;

namespace Envolo {

class DateFormatterPrivate;

/// Turns a point in time into display text, in the local time zone of the process.
class ENVOLO_EXPORT DateFormatter
{
public:
    /// The kinds of text formatDate() makes.
    enum FormatType : int { // any int is valid; unknown ones format as null
        FormatCTime = 0, ///< the C library's ctime() text
        FormatLocalized = 1, ///< the locale's date-time text
        FormatFancy = 2, ///< "Today 09:30", "Yesterday 23:00", weekday and time, else the date
        FormatIso = 3, ///< "2021-03-04 05:06:07"
        FormatRfc = 4, ///< "Thu, 04 Mar 2021 05:06:07 +0100"
        FormatCustom = 5 ///< a QDateTime pattern; its first "Z" becomes the zone offset
    };

    /// A formatter writing in the style @p ftype.
    explicit DateFormatter(FormatType ftype = FormatFancy);
    ~DateFormatter();

    /// The style this formatter writes.
    FormatType format() const;
    /// Switches to the style @p ftype.
    void setFormat(FormatType ftype);

    /// The pattern of FormatCustom; empty until set.
    QString customFormat() const;
    /// Stores @p format and switches the style to FormatCustom.
    void setCustomFormat(const QString &format);

    /// @p t (seconds since the epoch) in the current style; null for an unknown style or an
    /// empty custom pattern. @p lang and @p shortFormat matter only for FormatLocalized.
    QString dateString(long t, const QString &lang = QString(), bool shortFormat = true) const;
    /// @p t converted to local time and formatted as above; an invalid date-time counts as
    /// no time at all (0).
    QString dateString(
        const QDateTime &t, const QString &lang = QString(), bool shortFormat = true) const;

    /// @p t in style @p ftype; @p data is the pattern of FormatCustom and the language of
    /// FormatLocalized.
    static QString formatDate(
        FormatType ftype, long t, const QString &data = QString(), bool shortFormat = true);
    /// The current time, as formatDate() would write it.
    static QString formatCurrentDate(
        FormatType ftype, const QString &data = QString(), bool shortFormat = true);

private:
    Q_DISABLE_COPY(DateFormatter)
    Q_DECLARE_PRIVATE(DateFormatter)
    const std::unique_ptr<DateFormatterPrivate> d_ptr;
};

} // namespace Envolo

#endif
