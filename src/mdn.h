// SPDX-License-Identifier: LGPL-2.1-or-later
// The body of a message disposition notification.
#ifndef ENVOLO_MDN_H
#define ENVOLO_MDN_H

#include <envolo/envolo_export.h>

#include <QByteArray>
#include <QString>
#include <QVector>

namespace Envolo {

/// Message disposition notifications: their types, modifiers and texts.
namespace MDN {

// Fixed underlying types: any int is a valid value, and values outside a table write an
// empty keyword.

/// What happened to the message; written as "displayed", "deleted", ...
enum DispositionType : int {
    Displayed = 0,
    Deleted = 1,
    Dispatched = 2,
    Processed = 3,
    Denied = 4,
    Failed = 5
};

/// Qualifies the disposition; written as "error", "warning", ...
enum DispositionModifier : int {
    Error = 0,
    Warning = 1,
    Superseded = 2,
    Expired = 3,
    MailboxTerminated = 4
};

/// Whether the user or the program acted: "manual-action" or "automatic-action".
enum ActionMode : int { ManualAction = 0, AutomaticAction = 1 };

/// Whether the user or the program sent the notification.
enum SendingMode : int { SentManually = 0, SentAutomatically = 1 };

/// The field block of a "message/disposition-notification" part, lines ending in LF, no empty
/// line at the end. Empty recipients and Message-ID leave their lines out; @p special is the
/// text of the "Failure:", "Error:" or "Warning:" line, written only when one of them applies.
ENVOLO_EXPORT QByteArray dispositionNotificationBodyContent(const QString &finalRecipient,
    const QByteArray &originalRecipient, const QByteArray &originalMsgID,
    DispositionType disposition, ActionMode actionMode, SendingMode sendingMode,
    const QVector<DispositionModifier> &dispositionModifiers = QVector<DispositionModifier>(),
    const QString &special = QString());

/// The translated human-readable explanation of @p disposition, with the placeholders
/// "${date}", "${to}" and "${subject}" left for the caller; null for an unknown type.
/// @p modifiers is not used.
ENVOLO_EXPORT QString descriptionFor(DispositionType disposition,
    const QVector<DispositionModifier> &modifiers = QVector<DispositionModifier>());

} // namespace MDN

} // namespace Envolo

#endif
