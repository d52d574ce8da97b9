// SPDX-License-Identifier: LGPL-2.1-or-later
// A whole mail message: the root of a content tree.
#ifndef ENVOLO_MESSAGE_H
#define ENVOLO_MESSAGE_H

#include <envolo/envolo_export.h>

namespace Envolo {

} // namespace Envolo

#endif
