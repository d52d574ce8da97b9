// SPDX-License-Identifier: LGPL-2.1-or-later
// The subcommands of envolo. Each takes its own arguments, the first being "envolo COMMAND",
// and returns the exit status: 0 done, 1 a check failed or nothing was found, 2 bad usage or
// unreadable input.
#ifndef ENVOLO_TOOL_COMMANDS_H
#define ENVOLO_TOOL_COMMANDS_H

#include <QStringList>

namespace EnvoloTool {

int runTree(const QStringList &arguments);
int runHeaders(const QStringList &arguments);
int runText(const QStringList &arguments);
int runExtract(const QStringList &arguments);
int runAttachments(const QStringList &arguments);
int runRoundtrip(const QStringList &arguments);
int runScan(const QStringList &arguments);

} // namespace EnvoloTool

#endif
