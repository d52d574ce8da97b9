// SPDX-License-Identifier: LGPL-2.1-or-later
// Free functions on header text, encodings, boundaries, content classes and bidirectional text.
#ifndef ENVOLO_UTIL_H
#define ENVOLO_UTIL_H

#include <envolo/envolo_export.h>

namespace Envolo {

} // namespace Envolo

#endif
