// SPDX-License-Identifier: LGPL-2.1-or-later
// Helpers of the address values shared with the address headers (not installed).
#ifndef ENVOLO_TYPES_P_H
#define ENVOLO_TYPES_P_H

#include <envolo/envolo_export.h>
#include <envolo/types.h>

#include <QByteArray>
#include <QString>

namespace Envolo {
namespace Types {

/// Unicode address text as 7-bit text the address grammar can read: the specials stay
/// literal, the runs between them become encoded words in @p charset where they need it.
ENVOLO_EXPORT QByteArray encodeBetweenSpecials(const QString &text, const QByteArray &charset);
/// Appends a display name (of a mailbox or a group) as header text: quoted where it holds
/// specials, encoded words in @p charset where it is not plain US-ASCII.
void appendDisplayNameAs7Bit(QByteArray &out, const QString &name, const QByteArray &charset);
/// @p addr as asString().toLatin1() gives it, without the QString between for a plain one.
QByteArray addrSpecBytes(const AddrSpec &addr);
/// Appends @p addr as addrSpecBytes() gives it.
void appendAddrSpec(QByteArray &out, const AddrSpec &addr);
/// Appends Mailbox::as7BitString(@p charset) of @p mailbox.
void appendMailboxAs7Bit(QByteArray &out, const Mailbox &mailbox, const QByteArray &charset);

} // namespace Types

using Types::encodeBetweenSpecials;

} // namespace Envolo

#endif
