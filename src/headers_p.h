// SPDX-License-Identifier: LGPL-2.1-or-later
// Private records of the header classes (not installed). Each level's record extends its
// base's, so one allocation serves a whole header object.
#ifndef ENVOLO_HEADERS_P_H
#define ENVOLO_HEADERS_P_H

#include <envolo/headers.h>

#include <QByteArray>
#include <QString>

namespace Envolo {
namespace Headers {

class BasePrivate
{
public:
    virtual ~BasePrivate() = default;
    QByteArray rfc2047Charset;
};

/// Each level frees the record as its own type; the levels above then see null.
template<typename Record>
void dropRecord(BasePrivate *&d)
{
    delete static_cast<Record *>(d);
    d = nullptr;
}

namespace Generics {

class StructuredPrivate : public BasePrivate
{
};

// ---- Free-text records --------------------------------------------------------------------

class UnstructuredPrivate : public BasePrivate
{
public:
    QString decoded;
};

// ---- Token, phrase-list and dot-atom records ----------------------------------------------

// ---- Parameterised records ----------------------------------------------------------------

// ---- Address records ----------------------------------------------------------------------

// ---- Identifier records -------------------------------------------------------------------

} // namespace Generics

// ---- Concrete records ---------------------------------------------------------------------

class GenericPrivate : public Generics::UnstructuredPrivate
{
public:
    ~GenericPrivate() override { delete[] name; }
    char *name = nullptr; // owned, NUL-terminated; null when the header has no name
};

// ---- Date and news records ----------------------------------------------------------------

} // namespace Headers
} // namespace Envolo

#endif
