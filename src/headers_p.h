// SPDX-License-Identifier: LGPL-2.1-or-later
// Private records of the header classes (not installed). Each level's record extends its
// base's, so one allocation serves a whole header object.
#ifndef ENVOLO_HEADERS_P_H
#define ENVOLO_HEADERS_P_H

#include <envolo/headers.h>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVector>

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

// ---- Token, phrase-list and dot-atom records ----------------------------------------------

// ---- Parameterised records ----------------------------------------------------------------

// ---- Address records ----------------------------------------------------------------------

// ---- Identifier records -------------------------------------------------------------------

} // namespace Generics

// ---- Concrete records ---------------------------------------------------------------------

// ---- Date and news records ----------------------------------------------------------------

class DatePrivate : public Generics::StructuredPrivate
{
public:
    QDateTime dateTime;
};

class ControlPrivate : public Generics::StructuredPrivate
{
public:
    QByteArray name;
    QByteArray parameter;
};

class NewsgroupsPrivate : public Generics::StructuredPrivate
{
public:
    QVector<QByteArray> groups;
};

class LinesPrivate : public Generics::StructuredPrivate
{
public:
    int lines = -1;
};

} // namespace Headers
} // namespace Envolo

#endif
