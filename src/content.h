// SPDX-License-Identifier: LGPL-2.1-or-later
// One node of the message tree: a MIME entity with its head, body and children.
#ifndef ENVOLO_CONTENT_H
#define ENVOLO_CONTENT_H

#include <envolo/envolo_export.h>

namespace Envolo {

} // namespace Envolo

#endif
