// SPDX-License-Identifier: LGPL-2.1-or-later
// Headers of names the library has no class for.
#include <envolo/headers.h>

#include "headers_p.h"

#include <cstring>

namespace {

// An owned, NUL-terminated copy of at most len characters of name (all when len < 0).
char *copyName(const char *name, int len)
{
    if (!name)
        return nullptr;
    size_t n = 0;
    if (len < 0) {
        n = std::strlen(name);
    } else {
        while (n < size_t(len) && name[n] != '\0')
            ++n;
    }
    char *copy = new char[n + 1];
    std::memcpy(copy, name, n);
    copy[n] = '\0';
    return copy;
}

} // namespace

namespace Envolo {
namespace Headers {

Generic::Generic()
    : Generics::Unstructured(new GenericPrivate)
{
}

Generic::Generic(const char *name, int len)
    : Generic()
{
    Q_D(Generic);
    d->name = copyName(name, len);
}

Generic::~Generic()
{
    dropRecord<GenericPrivate>(d_ptr);
}

void Generic::setType(const char *name, int len)
{
    Q_D(Generic);
    char *copy = copyName(name, len);
    delete[] d->name;
    d->name = copy;
}

const char *Generic::type() const
{
    Q_D(const Generic);
    return d->name;
}

void Generic::clear()
{
    Q_D(Generic);
    delete[] d->name;
    d->name = nullptr;
    Unstructured::clear();
}

bool Generic::isEmpty() const
{
    Q_D(const Generic);
    return !d->name || Unstructured::isEmpty();
}

} // namespace Headers
} // namespace Envolo
