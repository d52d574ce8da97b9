// SPDX-License-Identifier: LGPL-2.1-or-later
// Private records of the header classes (not installed). Each level's record extends its
// base's, so one allocation serves a whole header object.
#ifndef ENVOLO_HEADERS_P_H
#define ENVOLO_HEADERS_P_H

#include <envolo/headers.h>

#include <envolo/types.h>

#include <QByteArray>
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

class AddressPrivate : public StructuredPrivate
{
};

class MailboxListPrivate : public AddressPrivate
{
public:
    QVector<Types::Mailbox> mailboxList;
};

class AddressListPrivate : public AddressPrivate
{
public:
    QVector<Types::Address> addressList;
};

// ---- Identifier records -------------------------------------------------------------------

class IdentPrivate : public AddressPrivate
{
public:
    QVector<Types::AddrSpec> msgIdList;
    mutable QByteArray cachedIdentifier; // filled on demand by SingleIdent::identifier()
};

class SingleIdentPrivate : public IdentPrivate
{
};

} // namespace Generics

// ---- Concrete records ---------------------------------------------------------------------

class ReturnPathPrivate : public Generics::AddressPrivate
{
public:
    Types::Mailbox mailbox;
};

class MailCopiesToPrivate : public Generics::AddressListPrivate
{
public:
    bool alwaysCopy = false;
    bool neverCopy = false;
};

class ContentIDPrivate : public Generics::SingleIdentPrivate
{
};

// ---- Date and news records ----------------------------------------------------------------

} // namespace Headers
} // namespace Envolo

#endif
