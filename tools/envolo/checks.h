// SPDX-License-Identifier: LGPL-2.1-or-later
// The round-trip checks of `envolo roundtrip` and `envolo scan`.
#ifndef ENVOLO_TOOL_CHECKS_H
#define ENVOLO_TOOL_CHECKS_H

#include <QByteArray>
#include <QString>

namespace EnvoloTool {

struct CheckOutcome
{
    QString frozen; ///< what differs in the frozen write-back; empty when it matched
    QString tree; ///< what differs after parse, assemble, parse; empty when it matched
    QString note; ///< a harmless difference of the write-back
    int parts = 0; ///< nodes of the tree, the root included
    int attachments = 0;
    bool ok() const { return frozen.isEmpty() && tree.isEmpty(); }
};

/// Parses @p message (LF line ends) three times: frozen, whose write-back must give the input
/// back byte for byte; and parse, assemble, parse, which must give the same tree.
CheckOutcome checkMessage(const QByteArray &message);

} // namespace EnvoloTool

#endif
