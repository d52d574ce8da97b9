// SPDX-License-Identifier: LGPL-2.1-or-later
// The grammar of header values: tokens, encoded words, addresses, parameters, dates.
#ifndef ENVOLO_HEADERPARSING_H
#define ENVOLO_HEADERPARSING_H

#include <envolo/envolo_export.h>

namespace Envolo {

} // namespace Envolo

#endif
