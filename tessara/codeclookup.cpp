// SPDX-License-Identifier: LGPL-2.1-or-later
// The codec lookup by name.
#include "codecs_p.h"
#include "textcodecs_p.h"

#include <mutex>

namespace Tessara {
namespace {

// Finds a codec by comparing the name, ignoring case, with a fixed table that both public
// overloads search, and separately runs Qt text codec lookups one at a time.
Codec *findCodec(const char *name, int length)
{
    using namespace Internal;
    // Filled on the first call; later lookups return these same shared pointers, so a caller does
    // not own the result.
    static Codec *const codecs[]
        = { base64Codec(), quotedPrintableCodec(), bCodec(), qCodec(), uuCodec(), percentCodec() };
    for (Codec *codec : codecs) {
        const char *const codecName = codec->name();
        // Equal lengths are required first, so a prefix cannot match: "base" has 4 characters,
        // "base64" has 6.
        if (int(qstrlen(codecName)) == length && qstrnicmp(codecName, name, uint(length)) == 0)
            return codec;
    }
    return nullptr;
}

} // namespace

Codec::~Codec() = default;
Decoder::~Decoder() = default;
Encoder::~Encoder() = default;

Codec *Codec::codecForName(const char *name)
{
    return name ? findCodec(name, int(qstrlen(name))) : nullptr;
}

Codec *Codec::codecForName(const QByteArray &name)
{
    return findCodec(name.constData(), name.size());
}

} // namespace Tessara

namespace Tessara {
namespace Internal {

QTextCodec *lockedCodecForName(const QByteArray &name)
{
    // Shared by all threads, but it orders only lookups made through this function.
    static std::mutex lock;
    const std::lock_guard<std::mutex> guard(lock);
    return QTextCodec::codecForName(name);
}

} // namespace Internal
} // namespace Tessara
