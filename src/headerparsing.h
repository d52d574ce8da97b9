// SPDX-License-Identifier: LGPL-2.1-or-later
// The grammar of header values: tokens, encoded words, addresses, parameters, dates.
#ifndef ENVOLO_HEADERPARSING_H
#define ENVOLO_HEADERPARSING_H

#include <envolo/envolo_export.h>

#include <QDateTime>
#include <QFlags>
#include <QPair>

namespace Envolo {
namespace HeaderParsing {

// ---- Date and time ----

/// Reads a run of ASCII digits at @p scursor into @p result and returns how many there were:
/// 0 when the cursor is not on a digit, and also (cursor and @p result left at the start and 0)
/// when the run's value does not fit in an int.
ENVOLO_EXPORT int parseDigits(const char *&scursor, const char *const send, int &result);

/// Reads a time of day "hh:mm[:ss]" with an optional zone: numeric ("+hhmm", "-hh:mm"), named
/// ("EST", also in double quotes) or a military letter. @p timeZoneKnown is false for "-0000",
/// for an unknown zone name and when no zone follows (then @p secsEastOfGMT is 0 and the cursor
/// stays on what follows, e.g. the year). False on a syntax error.
ENVOLO_EXPORT bool parseTime(const char *&scursor, const char *const send, int &hour, int &min,
                             int &sec, long &secsEastOfGMT, bool &timeZoneKnown, bool isCRLF = false);

/// Reads a date and time in the mail form ("Fri, 21 Nov 1997 09:55:06 -0600") or one of its
/// obsolete variants (two-digit years, month before the day, time before the year, no time).
/// @p result is reset first; returns whether it holds a valid date and time.
ENVOLO_EXPORT bool parseDateTime(const char *&scursor, const char *const send, QDateTime &result,
                                 bool isCRLF = false);

/// Reads the numeric form "dd/MM/yy HH:mm:ss" as local time in the years 2000-2099. The date
/// itself is not consumed. Returns whether @p result holds a valid date and time.
ENVOLO_EXPORT bool parseQDateTime(const char *&scursor, const char *const send, QDateTime &result,
                                  bool isCRLF = false);

} // namespace HeaderParsing
} // namespace Envolo

#endif
