// SPDX-License-Identifier: LGPL-2.1-or-later
#include <tessara/codecs.h>

namespace Tessara {

Codec::~Codec() = default;
Decoder::~Decoder() = default;
Encoder::~Encoder() = default;

} // namespace Tessara
