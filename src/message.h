// SPDX-License-Identifier: LGPL-2.1-or-later
// A whole mail message: the root of a content tree.
#ifndef ENVOLO_MESSAGE_H
#define ENVOLO_MESSAGE_H

#include <envolo/content.h>
#include <envolo/envolo_export.h>

namespace Envolo {

/// The root node of a mail message.
class ENVOLO_EXPORT Message : public Content
{
};

} // namespace Envolo

#endif
