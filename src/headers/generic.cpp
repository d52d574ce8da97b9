// SPDX-License-Identifier: LGPL-2.1-or-later
// Headers of names the library has no class for.
#include <envolo/headers.h>

#include "headers_p.h"

#include <algorithm>
#include <cstring>

namespace {

using Envolo::Headers::Generic;
using Envolo::Headers::GenericPrivate;

// The length of the name: at most len characters of it (all when len < 0), up to a NUL.
size_t nameLength(const char *name, int len)
{
    if (len < 0)
        return std::strlen(name);
    size_t n = 0;
    while (n < size_t(len) && name[n] != '\0')
        ++n;
    return n;
}

// A name a caller may give: one that a reader takes for this one field name. A colon, a blank
// or a control byte would end the name early or start another field.
bool isFieldName(const char *name, size_t n)
{
    return std::all_of(name, name + n, [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u > ' ' && u != 0x7F && u != ':';
    });
}

// A Generic read from a head keeps its name as written there, whatever it holds: the head is
// written back as it was read.
class GenericAsRead : public Generic
{
public:
    GenericAsRead(const char *name, int len)
    {
        if (name)
            static_cast<GenericPrivate *>(d_ptr)->setName(name, nameLength(name, len));
    }
};

} // namespace

namespace Envolo {
namespace Headers {

void GenericPrivate::setName(const char *text, size_t n)
{
    char *const target = n < sizeof(shortName) ? shortName : new char[n + 1];
    std::memmove(target, text, n);
    target[n] = '\0';
    if (name != shortName && name != target)
        delete[] name;
    name = target;
}

Generic::Generic() : Generics::Unstructured(new GenericPrivate) { }

Generic::Generic(const char *name, int len) : Generic()
{
    setType(name, len);
}

Generic::~Generic()
{
    dropRecord<GenericPrivate>(d_ptr);
}

void Generic::setType(const char *name, int len)
{
    Q_D(Generic);
    if (!name) {
        d->dropName();
        return;
    }
    const size_t n = nameLength(name, len);
    if (isFieldName(name, n))
        d->setName(name, n);
}

const char *Generic::type() const
{
    Q_D(const Generic);
    return d->name;
}

void Generic::clear()
{
    Q_D(Generic);
    d->dropName();
    Unstructured::clear();
}

bool Generic::isEmpty() const
{
    Q_D(const Generic);
    return !d->name || Unstructured::isEmpty();
}

Base *genericAsRead(const char *name, int len)
{
    return new GenericAsRead(name, len);
}

} // namespace Headers
} // namespace Envolo
