// SPDX-License-Identifier: LGPL-2.1-or-later
// A Usenet news article: a message with the news headers.
#ifndef ENVOLO_NEWSARTICLE_H
#define ENVOLO_NEWSARTICLE_H

#include <envolo/envolo_export.h>

namespace Envolo {

} // namespace Envolo

#endif
