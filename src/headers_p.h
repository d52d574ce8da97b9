// SPDX-License-Identifier: LGPL-2.1-or-later
// Private records of the header classes (not installed). Each level's record extends its
// base's, so one allocation serves a whole header object. Also the factory's lookups for the
// head parser.
#ifndef ENVOLO_HEADERS_P_H
#define ENVOLO_HEADERS_P_H

#include <envolo/headers.h>

#include <envolo/types.h>

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstddef>

namespace Envolo {

/// @p bytes up to its first CR or LF: of a value a caller sets, a header line holds no more.
inline QByteArray upToLineBreak(const QByteArray &bytes)
{
    for (int i = 0; i < bytes.size(); ++i) {
        if (bytes.at(i) == '\r' || bytes.at(i) == '\n')
            return bytes.left(i);
    }
    return bytes;
}

namespace Headers {

class BasePrivate
{
public:
    virtual ~BasePrivate() = default;
    QByteArray rfc2047Charset;

    /// Leaves the @p length bytes at @p begin of @p head (shared, not copied) to be read as
    /// @p header's value when ensureRead() first reaches it: parsing a node reads only the
    /// fields the body needs, the rest when asked for. The value is unfolded then if
    /// @p folded. Nothing but the node holding @p header may see it before it is read.
    static void deferRead(Base *header, const QByteArray &head, int begin, int length, bool folded);
    /// Reads the value deferRead() left for @p header, once, as from7BitString() would have
    /// read it then: the reading depends on nothing that can change in between. Gives
    /// @p header.
    static Base *ensureRead(Base *header)
    {
        if (!header->d_ptr->readPending)
            return header;
        readPendingValue(header);
        return header;
    }

    /// The bytes deferRead() left for @p header, while they are not read yet: @p data and
    /// @p length, and whether they are @p folded; false when nothing is pending.
    static bool pendingValue(const Base *header, const char *&data, int &length, bool &folded)
    {
        const BasePrivate *const d = header->d_ptr;
        if (!d->readPending)
            return false;
        data = d->pendingHead.constData() + d->pendingBegin;
        length = d->pendingLength;
        folded = d->pendingFolded;
        return true;
    }

    /// The forms of value that reading and writing give back as the same bytes, so that the head
    /// writer copies a value of its record's form that is not read yet: plain free text,
    /// identifiers "<a@b>" joined by spaces, one angle address, mailboxes "a@b" or "Name <a@b>"
    /// joined by ", " (atoms joined by single dots, names of atoms joined by single spaces),
    /// a disposition with quoted parameters in the order of their names.
    enum class PlainForm { None, FreeText, Identifiers, AngleAddress, Mailboxes, Disposition };
    virtual PlainForm plainForm() const { return PlainForm::None; }

    /// The text a Structured header keeps as read; null for the record of any other header.
    /// A virtual call here spares the head writer a dynamic_cast per header.
    virtual const QByteArray *structuredTextAsRead() const { return nullptr; }
    /// The record of @p header.
    static const BasePrivate *recordOf(const Base *header) { return header->d_ptr; }

private:
    static void readPendingValue(Base *header);

    /// The head a deferred value stands in, and where; readPending is set while it is unread.
    QByteArray pendingHead;
    int pendingBegin = 0;
    int pendingLength = 0;
    bool pendingFolded = false;
    bool readPending = false;
};

/// The start of @p header's line: its name and ": " (nothing without @p withName), with room
/// for @p valueRoom more bytes, so that a writer appends its value without growing the array.
QByteArray headerLineStart(const Base &header, bool withName, int valueRoom);

/// Appends the line of @p header, whose value is not read yet, when that value has the plain
/// form of its record (BasePrivate::PlainForm): written from its bytes, unread. False, with
/// nothing appended, for any other header.
bool appendUnreadPlainValue(QByteArray &out, const Base *header);

/// Each level frees the record as its own type; the levels above then see null.
template<typename Record> void dropRecord(BasePrivate *&d)
{
    delete static_cast<Record *>(d);
    d = nullptr;
}

namespace Generics {

class StructuredPrivate : public BasePrivate
{
public:
    /// The value as read (line breaks made blanks) when reading it gave nothing: a head must
    /// not lose a field it could not read, so the text is written back while the header stays
    /// empty. clear() drops it.
    QByteArray textAsRead;

    const QByteArray *structuredTextAsRead() const override { return &textAsRead; }

    /// The text @p header was read from and writes back as it is empty; null for a header that
    /// is not empty, keeps no such text, or is no Structured one.
    static QByteArray textAsReadOf(const Base *header);
};

// ---- Free-text records --------------------------------------------------------------------

class UnstructuredPrivate : public BasePrivate
{
public:
    QString decoded;

    PlainForm plainForm() const override { return PlainForm::FreeText; }
};

// ---- Token, phrase-list and dot-atom records ----------------------------------------------

class TokenPrivate : public StructuredPrivate
{
public:
    QByteArray token;
};

class PhraseListPrivate : public StructuredPrivate
{
public:
    QStringList phrases;
};

class DotAtomPrivate : public StructuredPrivate
{
public:
    QByteArray dotAtom;
};

// ---- Parameterised records ----------------------------------------------------------------

class ParametrizedPrivate : public StructuredPrivate
{
public:
    /// Appends the parameters sorted by name, "; "-separated, with "; " before the first as well
    /// when @p separateFirst is set. Non-ASCII values are encoded in the stored charset
    /// (extended values of a header without one: in the locale's).
    void appendParametersAs7Bit(QByteArray &out, bool separateFirst) const;
    /// Appends what follows the name of parameter @p name: "=" and the quoted value, or "*="
    /// and the extended value.
    void appendValueAs7Bit(QByteArray &out, const QString &name, const QString &value) const;

    QMap<QString, QString> parameterHash; // names lower-case
    /// Parameters whose value is the encoded text of an extended value read in a charset
    /// without codec, with that charset: written back as they were read.
    QMap<QString, QByteArray> undecodedCharsets;

    /// Every parameter of @p header; for checks from outside the library, which cannot reach
    /// the record.
    ENVOLO_EXPORT static QMap<QString, QString> parametersOf(const Parametrized &header);
};

// ---- Address records ----------------------------------------------------------------------

class AddressPrivate : public StructuredPrivate
{
};

class MailboxListPrivate : public AddressPrivate
{
public:
    QVector<Types::Mailbox> mailboxList;

    PlainForm plainForm() const override { return PlainForm::Mailboxes; }
};

class AddressListPrivate : public AddressPrivate
{
public:
    QVector<Types::Address> addressList;

    PlainForm plainForm() const override { return PlainForm::Mailboxes; }
};

// ---- Identifier records -------------------------------------------------------------------

class IdentPrivate : public AddressPrivate
{
public:
    QVector<Types::AddrSpec> msgIdList;
    mutable QByteArray cachedIdentifier; // filled on demand by SingleIdent::identifier()

    PlainForm plainForm() const override { return PlainForm::Identifiers; }

    // Drops the identifiers and what was derived from them.
    void clearIdentifiers()
    {
        msgIdList.clear();
        cachedIdentifier.clear();
    }
};

class SingleIdentPrivate : public IdentPrivate
{
};

} // namespace Generics

// ---- Concrete records ---------------------------------------------------------------------

class ContentTransferEncodingPrivate : public Generics::TokenPrivate
{
public:
    contentEncoding encoding = Enc7Bit;
    bool decoded = true;
};

class GenericPrivate : public Generics::UnstructuredPrivate
{
public:
    GenericPrivate() = default;
    GenericPrivate(const GenericPrivate &) = delete; // the name may point into the record
    GenericPrivate &operator=(const GenericPrivate &) = delete;
    ~GenericPrivate() override { dropName(); }
    /// Makes a NUL-terminated copy of the @p n bytes at @p text (which may be the name itself)
    /// the name. A short one stands in the record: most unknown fields read from a head have
    /// one, and each would cost an allocation of its own.
    void setName(const char *text, size_t n);
    void dropName()
    {
        if (name != shortName)
            delete[] name;
        name = nullptr;
    }
    char *name = nullptr; // NUL-terminated, shortName or owned; null when the header has no name

private:
    char shortName[32];
};

// ---- Parameterised concrete records -------------------------------------------------------

class ContentTypePrivate : public Generics::ParametrizedPrivate
{
public:
    QByteArray mimeType;
    contentCategory category = CategorySingle;
};

class ContentDispositionPrivate : public Generics::ParametrizedPrivate
{
public:
    contentDisposition disposition = DispositionInvalid;

    PlainForm plainForm() const override { return PlainForm::Disposition; }
};

class ReturnPathPrivate : public Generics::AddressPrivate
{
public:
    Types::Mailbox mailbox;

    PlainForm plainForm() const override { return PlainForm::AngleAddress; }
};

class MailCopiesToPrivate : public Generics::AddressListPrivate
{
public:
    bool alwaysCopy = false;
    bool neverCopy = false;

    // Its own keywords are read before addresses.
    PlainForm plainForm() const override { return PlainForm::None; }
};

class ContentIDPrivate : public Generics::SingleIdentPrivate
{
};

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

// ---- The factory's lookups, for the head parser -------------------------------------------

/// A new, empty header of the class registered for the @p len bytes at @p name; null when the
/// name has no class.
Base *headerForName(const char *name, size_t len);
/// A Generic named by the first @p len bytes at @p name (up to a NUL) as they were read from
/// a head: unlike the public constructor it refuses no name, so the head is written back
/// as read.
Base *genericAsRead(const char *name, int len);

} // namespace Headers
} // namespace Envolo

#endif
