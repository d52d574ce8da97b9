// SPDX-License-Identifier: LGPL-2.1-or-later
// The grammar of header values: tokens, encoded words, addresses, parameters, dates.
//
// Every function reads 7-bit header text between a cursor (@p scursor, advanced over what was
// read) and an end pointer (@p send, one past the last byte); @p crlf tells whether line ends
// are CR LF. A function returns true when it recognised its construct; where the cursor stands
// after false is stated with each function that callers go on reading from.
#ifndef ENVOLO_HEADERPARSING_H
#define ENVOLO_HEADERPARSING_H

#include <envolo/envolo_export.h>
#include <envolo/types.h>

#include <QByteArray>
#include <QDateTime>
#include <QFlags>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

namespace Envolo {
namespace Headers {
class Base;
}

/// The grammar functions of header values: each reads one construct at a cursor.
namespace HeaderParsing {

// ---- Head splitting -----------------------------------------------------------------------

/// Splits @p input (LF line ends) at its first empty line: @p head gets everything up to and
/// including the LF before it, @p body everything after it (a body that starts with an LF
/// gets one more in front). Without an empty line all of @p input is the head.
ENVOLO_EXPORT void extractHeaderAndBody(
    const QByteArray &input, QByteArray &head, QByteArray &body);
/// The first header of @p head, owned by the caller, with its bytes and closing LF removed
/// from @p head; null, and @p head cleared, when @p head holds no further header.
ENVOLO_EXPORT Headers::Base *extractFirstHeader(QByteArray &head);

// ---- Lexical primitives ------------------------------------------------------------------

/// Relaxations of the strict token grammar accepted by parseToken().
enum ParseTokenFlag {
    ParseTokenNoFlag = 0,
    ParseTokenAllowEightBit = 1, ///< bytes 0x80-0xFF belong to the token (each is logged)
    ParseTokenAllowSlash = 2, ///< "/" belongs to the token
};
/// A combination of ParseTokenFlag values.
Q_DECLARE_FLAGS(ParseTokenFlags, ParseTokenFlag)

/// Reads an atom; false (result untouched, cursor unmoved) when none starts at the cursor.
ENVOLO_EXPORT bool parseAtom(
    const char *&scursor, const char *const send, QByteArray &result, bool allow8Bit = false);
/// Reads an atom as a view into the input; the view is set in every case (length 0 on false).
ENVOLO_EXPORT bool parseAtom(const char *&scursor, const char *const send,
    QPair<const char *, int> &result, bool allow8Bit = false);
/// Reads a token; false (result untouched, cursor unmoved) when none starts at the cursor.
ENVOLO_EXPORT bool parseToken(const char *&scursor, const char *const send, QByteArray &result,
    ParseTokenFlags flags = ParseTokenNoFlag);
/// Reads a token as a view into the input; the view is set in every case (length 0 on false).
ENVOLO_EXPORT bool parseToken(const char *&scursor, const char *const send,
    QPair<const char *, int> &result, ParseTokenFlags flags = ParseTokenNoFlag);

/// Reads from behind an opening character up to and including the next @p openChar or
/// @p closeChar, resolving quoted pairs, folds and encoded words; the text is appended to
/// @p result. False when the input ends first: the cursor then stands at the end, and what was
/// read has been appended.
ENVOLO_EXPORT bool parseGenericQuotedString(const char *&scursor, const char *const send,
    QString &result, bool crlf = false, char openChar = '"', char closeChar = '"');
/// Reads a comment from behind its "(", nested comments included; with @p save its inner
/// text is appended to @p result. False when it is not closed: the cursor then stands behind
/// the last ")" read, or where it started.
ENVOLO_EXPORT bool parseComment(const char *&scursor, const char *const send, QString &result,
    bool crlf = false, bool save = true);
/// Skips white space (CR and LF included) and comments; stops on the "(" of an unclosed one.
ENVOLO_EXPORT void eatCFWS(const char *&scursor, const char *const send, bool crlf = false);
/// Reads a phrase (words, quoted strings, encoded words, dots) and appends it, the words
/// joined by single spaces. False when no word was found: the cursor then stands on the byte
/// that begins none (a leading dot too), behind the comments read before it; at the end when
/// an opening quote is not closed; inside an unclosed comment as parseComment() leaves it.
ENVOLO_EXPORT bool parsePhrase(
    const char *&scursor, const char *const send, QString &result, bool crlf = false);
/// Skips CFWS, then reads a dot-atom and appends it; a trailing or doubled dot is left in front
/// of the cursor. False when no atom was found: the cursor then stands behind the CFWS.
ENVOLO_EXPORT bool parseDotAtom(
    const char *&scursor, const char *const send, QByteArray &result, bool crlf = false);

// ---- Encoded words -----------------------------------------------------------------------

/// Reads an encoded word from the "?" behind its "=" and decodes it into @p result; the
/// language tag goes to @p language, the charset used to @p usedCS. @p defaultCS is used when
/// the word names no charset, or always with @p forceCS. False on a malformed word or an
/// unknown encoding; the cursor then stands inside the word and @p result is unchanged.
ENVOLO_EXPORT bool parseEncodedWord(const char *&scursor, const char *const send, QString &result,
    QByteArray &language, QByteArray &usedCS, const QByteArray &defaultCS = QByteArray(),
    bool forceCS = false);

// ---- Address grammar ---------------------------------------------------------------------

/// Skips CFWS, then reads a dot-atom or a domain literal (held without its brackets). False
/// when neither starts there: the cursor then stands behind the CFWS, or at the end when the
/// literal is not closed.
ENVOLO_EXPORT bool parseDomain(
    const char *&scursor, const char *const send, QString &result, bool crlf = false);
/// The obsolete source route "@a,@b:" behind a "<"; with @p save the route elements are
/// appended to @p result.
ENVOLO_EXPORT bool parseObsRoute(const char *&scursor, const char *const send, QStringList &result,
    bool crlf = false, bool save = false);
/// local-part "@" domain, obsolete local parts included. False when there is none: the cursor
/// then stands on the byte that ended the local part (at the end when no "@" came), or where
/// reading the domain stopped.
ENVOLO_EXPORT bool parseAddrSpec(
    const char *&scursor, const char *const send, Types::AddrSpec &result, bool crlf = false);
/// "<" address ">", an obsolete source route skipped; "<>" is not an address. False when no "<"
/// follows the leading CFWS: the cursor then stands behind that CFWS, so a bare address can
/// be read from there; otherwise inside the brackets, where reading stopped.
ENVOLO_EXPORT bool parseAngleAddr(
    const char *&scursor, const char *const send, Types::AddrSpec &result, bool crlf = false);
/// A bare address with an optional comment as name, or an optional phrase and an angle address.
/// The address may be set even when false is returned.
ENVOLO_EXPORT bool parseMailbox(
    const char *&scursor, const char *const send, Types::Mailbox &result, bool crlf = false);
/// phrase ":" mailboxes ";". The name (and members read before a failure) may be set even
/// when false is returned.
ENVOLO_EXPORT bool parseGroup(
    const char *&scursor, const char *const send, Types::Address &result, bool crlf = false);
/// A mailbox (appended, group name cleared) or a whole group.
ENVOLO_EXPORT bool parseAddress(
    const char *&scursor, const char *const send, Types::Address &result, bool crlf = false);
/// Addresses separated by "," (empty elements and ";" tolerated), each appended to @p result;
/// an element that cannot be read is skipped up to the next "," outside quotes, comments and
/// angle brackets. The cursor always ends at the end of the input; false when elements were
/// skipped and none read.
ENVOLO_EXPORT bool parseAddressList(const char *&scursor, const char *const send,
    QVector<Types::Address> &result, bool crlf = false);

// ---- Parameter lists ---------------------------------------------------------------------

/// Reads a parameter list (";"-separated name=value pairs, extended and continued values
/// included) into @p result, names lower-cased and values decoded; entries are added, the
/// map is not cleared. @p charset receives the charset of the last extended or encoded
/// value. A parameter without a readable name or "=" is skipped; the cursor always ends at the
/// end of the input. False when there were only such: then neither @p result nor @p charset is
/// touched.
ENVOLO_EXPORT bool parseParameterListWithCharset(const char *&scursor, const char *const send,
    QMap<QString, QString> &result, QByteArray &charset, bool crlf = false);
/// parseParameterListWithCharset() without the charset.
ENVOLO_EXPORT bool parseParameterList(const char *&scursor, const char *const send,
    QMap<QString, QString> &result, bool crlf = false);

// ---- Date and time grammar ---------------------------------------------------------------

/// Reads a run of ASCII digits at @p scursor into @p result and returns how many there were:
/// 0 when the cursor is not on a digit, and also (cursor and @p result left at the start and 0)
/// when the run's value does not fit in an int.
ENVOLO_EXPORT int parseDigits(const char *&scursor, const char *const send, int &result);

/// Reads a time of day "hh:mm[:ss]" with an optional zone: numeric ("+hhmm", "-hh:mm"), named
/// ("EST", also in double quotes) or a military letter. @p timeZoneKnown is false for "-0000",
/// for an unknown zone name and when no zone follows (then @p secsEastOfGMT is 0 and the cursor
/// stays on what follows, e.g. the year). False on a syntax error.
ENVOLO_EXPORT bool parseTime(const char *&scursor, const char *const send, int &hour, int &min,
    int &sec, long &secsEastOfGMT, bool &timeZoneKnown, bool crlf = false);

/// Reads a date and time in the mail form ("Fri, 21 Nov 1997 09:55:06 -0600") or one of its
/// obsolete variants (two-digit years, month before the day, time before the year, no time).
/// @p result is reset first; returns whether it holds a valid date and time.
ENVOLO_EXPORT bool parseDateTime(
    const char *&scursor, const char *const send, QDateTime &result, bool crlf = false);

/// Reads the numeric form "dd/MM/yy HH:mm:ss" as local time in the years 2000-2099. The date
/// itself is not consumed. Returns whether @p result holds a valid date and time.
ENVOLO_EXPORT bool parseQDateTime(
    const char *&scursor, const char *const send, QDateTime &result, bool crlf = false);

} // namespace HeaderParsing
} // namespace Envolo

Q_DECLARE_OPERATORS_FOR_FLAGS(Envolo::HeaderParsing::ParseTokenFlags)

#endif
