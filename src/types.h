// SPDX-License-Identifier: LGPL-2.1-or-later
// Address values: addr-specs, mailboxes and groups.
#ifndef ENVOLO_TYPES_H
#define ENVOLO_TYPES_H

#include <envolo/envolo_export.h>

namespace Envolo {

} // namespace Envolo

#endif
