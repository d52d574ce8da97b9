// SPDX-License-Identifier: LGPL-2.1-or-later
// Searches in byte arrays that run at memchr/memmem speed (not installed). QByteArray's own
// search for a string goes through a generic matcher that is several times slower on bodies.
#ifndef ENVOLO_BYTESCAN_P_H
#define ENVOLO_BYTESCAN_P_H

#include <QByteArray>

#include <QtAlgorithms>

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Envolo {

/// QByteArray::indexOf(c, from) with the same result, through memchr: Qt's reads a byte at a
/// time.
inline int indexOfByte(const QByteArray &haystack, char c, int from = 0)
{
    const int size = haystack.size();
    if (from < 0)
        from = qMax(from + size, 0);
    if (from >= size)
        return -1;
    const char *const base = haystack.constData();
    const void *found = std::memchr(base + from, c, size_t(size - from));
    return found ? int(static_cast<const char *>(found) - base) : -1;
}

/// The first @p needle (@p length bytes) in [@p haystack, @p haystack + @p size); null when
/// there is none.
inline const char *findBytes(const char *haystack, size_t size, const char *needle, size_t length)
{
    if (length == 0)
        return haystack;
    if (size < length)
        return nullptr;
#if defined(__SSE2__)
    // Sixteen candidate places at a time: those where the first and the last byte of the
    // needle both match are compared in full. Fast on text and encoded data alike, where
    // memmem's shift table moves only a few bytes per step for short needles.
    if (length >= 2) {
        const __m128i first = _mm_set1_epi8(needle[0]);
        const __m128i last = _mm_set1_epi8(needle[length - 1]);
        const size_t places = size - length + 1;
        size_t i = 0;
        for (; places - i >= 16; i += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(haystack + i));
            const __m128i b
                = _mm_loadu_si128(reinterpret_cast<const __m128i *>(haystack + i + length - 1));
            uint mask = uint(_mm_movemask_epi8(
                _mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
            while (mask) {
                const size_t at = i + qCountTrailingZeroBits(mask);
                if (std::memcmp(haystack + at + 1, needle + 1, length - 2) == 0)
                    return haystack + at;
                mask &= mask - 1;
            }
        }
        for (; i < places; ++i) {
            if (haystack[i] == needle[0] && std::memcmp(haystack + i, needle, length) == 0)
                return haystack + i;
        }
        return nullptr;
    }
#endif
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
