// SPDX-License-Identifier: LGPL-2.1-or-later
// The grammar of header values: tokens, encoded words, addresses, parameters, dates.
#ifndef ENVOLO_HEADERPARSING_H
#define ENVOLO_HEADERPARSING_H

#include <envolo/envolo_export.h>
#include <envolo/types.h>

#include <QString>
#include <QStringList>
#include <QVector>

namespace Envolo {
namespace HeaderParsing {

// ---- Addresses ----

/// A dot-atom or a domain literal (held without its brackets).
ENVOLO_EXPORT bool parseDomain(const char *&scursor, const char *const send, QString &result,
                               bool crlf = false);
/// The obsolete source route "@a,@b:" behind a "<"; with @p save the route elements are
/// appended to @p result.
ENVOLO_EXPORT bool parseObsRoute(const char *&scursor, const char *const send,
                                 QStringList &result, bool crlf = false, bool save = false);
/// local-part "@" domain, obsolete local parts included.
ENVOLO_EXPORT bool parseAddrSpec(const char *&scursor, const char *const send,
                                 Types::AddrSpec &result, bool crlf = false);
/// "<" addr-spec ">", an obsolete source route skipped; "<>" is not an address.
ENVOLO_EXPORT bool parseAngleAddr(const char *&scursor, const char *const send,
                                  Types::AddrSpec &result, bool crlf = false);
/// An addr-spec with an optional comment as name, or an optional phrase and an angle address.
/// The address may be set even when false is returned.
ENVOLO_EXPORT bool parseMailbox(const char *&scursor, const char *const send,
                                Types::Mailbox &result, bool crlf = false);
/// phrase ":" mailboxes ";". The name (and members read before a failure) may be set even
/// when false is returned.
ENVOLO_EXPORT bool parseGroup(const char *&scursor, const char *const send,
                              Types::Address &result, bool crlf = false);
/// A mailbox (appended, group name cleared) or a whole group.
ENVOLO_EXPORT bool parseAddress(const char *&scursor, const char *const send,
                                Types::Address &result, bool crlf = false);
/// Addresses separated by "," (empty elements and ";" tolerated), each appended to @p result;
/// on false the addresses read so far stay appended.
ENVOLO_EXPORT bool parseAddressList(const char *&scursor, const char *const send,
                                    QVector<Types::Address> &result, bool crlf = false);

} // namespace HeaderParsing
} // namespace Envolo

#endif
