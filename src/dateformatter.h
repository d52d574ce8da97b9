// SPDX-License-Identifier: LGPL-2.1-or-later
// Dates formatted for display.
#ifndef ENVOLO_DATEFORMATTER_H
#define ENVOLO_DATEFORMATTER_H

#include <envolo/envolo_export.h>

namespace Envolo {

} // namespace Envolo

#endif
