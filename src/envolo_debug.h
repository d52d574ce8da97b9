// SPDX-License-Identifier: LGPL-2.1-or-later
// The library's one logging category (not installed).
#ifndef ENVOLO_DEBUG_H
#define ENVOLO_DEBUG_H

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(ENVOLO_LOG)

#endif
