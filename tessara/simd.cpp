// SPDX-License-Identifier: LGPL-2.1-or-later
// The choice between the scalar and the vector paths of the codecs.
#include "codecs_p.h"

#include <atomic>
#include <cstdlib>

namespace Tessara {
namespace {

Internal::SimdLevel detectedLevel()
{
    const char *const scalar = std::getenv("TESSARA_SCALAR");
    if (scalar && *scalar && qstrcmp(scalar, "0") != 0)
        return Internal::SimdLevel::Scalar;
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
    if (__builtin_cpu_supports("avx2"))
        return Internal::SimdLevel::Avx2;
    if (__builtin_cpu_supports("ssse3"))
        return Internal::SimdLevel::Ssse3;
#endif
#ifdef __SSE2__
    return Internal::SimdLevel::Sse2; // what the build already assumes
#else
    return Internal::SimdLevel::Scalar;
#endif
}

std::atomic<Internal::SimdLevel> &currentLevel()
{
    static std::atomic<Internal::SimdLevel> level { detectedLevel() };
    return level;
}

} // namespace

Internal::SimdLevel Internal::simdLevel()
{
    return currentLevel().load(std::memory_order_relaxed);
}

void Internal::limitSimdLevel(SimdLevel highest)
{
    currentLevel().store(qMin(highest, detectedLevel()), std::memory_order_relaxed);
}

} // namespace Tessara
