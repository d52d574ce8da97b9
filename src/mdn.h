// SPDX-License-Identifier: LGPL-2.1-or-later
// The body of a message disposition notification.
#ifndef ENVOLO_MDN_H
#define ENVOLO_MDN_H

#include <envolo/envolo_export.h>

namespace Envolo {

} // namespace Envolo

#endif
