// SPDX-License-Identifier: LGPL-2.1-or-later
// The path of a node in a content tree, with its dotted text form.
#ifndef ENVOLO_CONTENTINDEX_H
#define ENVOLO_CONTENTINDEX_H

#include <envolo/envolo_export.h>

namespace Envolo {

} // namespace Envolo

#endif
