// SPDX-License-Identifier: LGPL-2.1-or-later
// Searches in byte arrays that run at memchr/memmem speed (not installed). QByteArray's own
// search for a string goes through a generic matcher that is several times slower on bodies.
#ifndef ENVOLO_BYTESCAN_P_H
#define ENVOLO_BYTESCAN_P_H

#include <QByteArray>

#include <cstring>

namespace Envolo {

/// The first @p needle (@p length bytes) in [@p haystack, @p haystack + @p size); null when
/// there is none.
inline const char *findBytes(const char *haystack, size_t size, const char *needle, size_t length)
{
    if (length == 0)
        return haystack;
    if (size < length)
        return nullptr;
#if defined(__GLIBC__)
    return static_cast<const char *>(memmem(haystack, size, needle, length));
#else
    const char *const last = haystack + (size - length);
    for (const char *p = haystack; p <= last; ++p) {
        p = static_cast<const char *>(std::memchr(p, needle[0], size_t(last - p) + 1));
        if (!p)
            return nullptr;
        if (std::memcmp(p, needle, length) == 0)
            return p;
    }
    return nullptr;
#endif
}

/// QByteArray::indexOf(needle, from) for a literal @p needle, with the same result.
template<size_t N> int indexOfBytes(const QByteArray &haystack, const char (&needle)[N], int from)
{
    constexpr int length = int(N - 1);
    const int size = haystack.size();
    if (from < 0)
        from = qMax(from + size, 0);
    if (from > size - length)
        return -1;
    const char *const base = haystack.constData();
    const char *const found = findBytes(base + from, size_t(size - from), needle, size_t(length));
    return found ? int(found - base) : -1;
}

/// QByteArray::indexOf(needle, from) for a byte array @p needle, with the same result.
inline int indexOfBytes(const QByteArray &haystack, const QByteArray &needle, int from)
{
    const int size = haystack.size();
    if (from < 0)
        from = qMax(from + size, 0);
    if (from > size - needle.size())
        return -1;
    const char *const base = haystack.constData();
    const char *const found
        = findBytes(base + from, size_t(size - from), needle.constData(), size_t(needle.size()));
    return found ? int(found - base) : -1;
}

} // namespace Envolo

#endif
