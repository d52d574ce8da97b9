// SPDX-License-Identifier: LGPL-2.1-or-later
#include "envolo_debug.h"

// Info and up by default; debug output on request ("envolo.debug=true").
Q_LOGGING_CATEGORY(ENVOLO_LOG, "envolo", QtInfoMsg)
