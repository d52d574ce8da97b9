// SPDX-License-Identifier: LGPL-2.1-or-later
// The address headers: mailbox lists, address lists, Return-Path and Mail-Copies-To.
#include <envolo/headers.h>

#include <envolo/headerparsing.h>
#include <envolo/util.h>

#include "charsets_p.h"
#include "envolo_debug.h"
#include "headers_p.h"
#include "types_p.h"

namespace Envolo {
namespace Headers {

namespace {

// A mailbox from address bytes (angle address or bare address) and a name; false when the bytes
// are no address.
bool stringToMailbox(const QByteArray &address, const QString &displayName, Types::Mailbox &mailbox)
{
    Types::AddrSpec addr;
    const char *scursor = address.constData();
    const char *const send = scursor + address.size();
    if (!HeaderParsing::parseAngleAddr(scursor, send, addr, /*crlf=*/false)
        && !HeaderParsing::parseAddrSpec(scursor, send, addr, /*crlf=*/false)) {
        qCWarning(ENVOLO_LOG) << "stringToMailbox: Invalid address";
        return false;
    }
    mailbox.setName(removeBidiControlChars(displayName));
    mailbox.setAddress(addr);
    return true;
}

// Puts the mailboxes of all addresses into one list, in order. Group names are lost on the way: a
// group of two followed by a plain address gives three mailboxes and no trace of the group.
QVector<Types::Mailbox> flatten(const QVector<Types::Address> &addresses)
{
    QVector<Types::Mailbox> result;
    for (const Types::Address &address : addresses)
        result += address.mailboxes;
    return result;
}

// Room for the header forms of @p mailboxes when their names need no encoding.
int roomFor(const QVector<Types::Mailbox> &mailboxes)
{
    int room = 0;
    for (const Types::Mailbox &mailbox : mailboxes) {
        const Types::AddrSpec addr = mailbox.addrSpec();
        room += mailbox.name().size() + addr.localPart.size() + addr.domain.size() + 8;
    }
    return room;
}

// The header forms of @p mailboxes joined with ", " (one that writes nothing keeps its
// separator, but at the start).
void appendMailboxes(
    QByteArray &out, const QVector<Types::Mailbox> &mailboxes, const QByteArray &charset)
{
    const int listStart = out.size();
    for (const Types::Mailbox &mailbox : mailboxes) {
        if (out.size() > listStart)
            out.append(", ", 2);
        Types::appendMailboxAs7Bit(out, mailbox, charset);
    }
}

// The addresses flattened into their members, but for an empty group: it says the recipients
// were left out ("undisclosed-recipients:;") and is written as the group. An address that
// writes nothing is left out with its separator.
void appendAddresses(
    QByteArray &out, const QVector<Types::Address> &addresses, const QByteArray &charset)
{
    const int listStart = out.size();
    for (const Types::Address &address : addresses) {
        const int before = out.size();
        if (before > listStart)
            out.append(", ", 2);
        const int start = out.size();
        if (address.mailboxes.isEmpty() && !address.groupName.isEmpty()) {
            Types::appendDisplayNameAs7Bit(out, address.groupName, charset);
            out.append(":;", 2);
        } else {
            appendMailboxes(out, address.mailboxes, charset);
        }
        if (out.size() == start)
            out.truncate(before);
    }
}

QVector<QByteArray> addressesOf(const QVector<Types::Mailbox> &mailboxes)
{
    QVector<QByteArray> result;
    result.reserve(mailboxes.size());
    for (const Types::Mailbox &mailbox : mailboxes)
        result.append(mailbox.address());
    return result;
}

// One entry per mailbox, in list order: the name where there is one, otherwise the address, so
// that a nameless mailbox still has something to show.
QStringList displayNamesOf(const QVector<Types::Mailbox> &mailboxes)
{
    QStringList result;
    result.reserve(mailboxes.size());
    for (const Types::Mailbox &mailbox : mailboxes)
        result.append(mailbox.hasName() ? mailbox.name() : QString::fromLatin1(mailbox.address()));
    return result;
}

} // namespace

namespace Generics {

// ---- Address ----

Address::Address() : Structured(new AddressPrivate) { }

Address::Address(AddressPrivate *dd) : Structured(dd) { }

// Destructors run from the derived class upwards on the same d_ptr. Every level names the record
// type that its own default constructor allocates, so a new record type needs a destructor with a
// matching call.
Address::~Address()
{
    dropRecord<AddressPrivate>(d_ptr);
}

// ---- MailboxList ----

MailboxList::MailboxList() : Address(new MailboxListPrivate) { }

MailboxList::MailboxList(MailboxListPrivate *dd) : Address(dd) { }

MailboxList::~MailboxList()
{
    dropRecord<MailboxListPrivate>(d_ptr);
}

QByteArray MailboxList::as7BitString(bool withName) const
{
    if (isEmpty())
        return QByteArray();
    Q_D(const MailboxList);
    QByteArray line = headerLineStart(*this, withName, roomFor(d->mailboxList));
    appendMailboxes(line, d->mailboxList, rfc2047Charset());
    return line;
}

void MailboxList::fromUnicodeString(const QString &text, const QByteArray &charset)
{
    Q_D(MailboxList);
    // Has to come before from7BitString(), which fills in the default charset when none is set.
    // The charset stored here is also the one as7BitString() later encodes with.
    d->rfc2047Charset = internCharsetName(charset);
    // The text is turned into its encoded header form first and then takes the same parsing path
    // as a header read from a message.
    from7BitString(encodeBetweenSpecials(text, charset));
}

QString MailboxList::asUnicodeString() const
{
    Q_D(const MailboxList);
    return Types::Mailbox::listToUnicodeString(d->mailboxList);
}

void MailboxList::clear()
{
    Q_D(MailboxList);
    d->textAsRead.clear();
    d->mailboxList.clear();
}

bool MailboxList::isEmpty() const
{
    Q_D(const MailboxList);
    return d->mailboxList.isEmpty();
}

// Appends the mailbox as it is; the overload taking bytes is the one that checks the address.
void MailboxList::addAddress(const Types::Mailbox &mbox)
{
    Q_D(MailboxList);
    d->mailboxList.append(mbox);
}

// An address that does not parse is logged and left out. The caller gets no result, so it has to
// look at the list to learn whether the mailbox was added.
void MailboxList::addAddress(const QByteArray &address, const QString &displayName)
{
    Q_D(MailboxList);
    Types::Mailbox mailbox;
    if (stringToMailbox(address, displayName, mailbox))
        d->mailboxList.append(mailbox);
}

QVector<QByteArray> MailboxList::addresses() const
{
    Q_D(const MailboxList);
    return addressesOf(d->mailboxList);
}

QStringList MailboxList::displayNames() const
{
    Q_D(const MailboxList);
    return displayNamesOf(d->mailboxList);
}

QString MailboxList::displayString() const
{
    Q_D(const MailboxList);
    // Shortcut for the common single mailbox: the same text as the general path below, without
    // building and joining a list.
    if (d->mailboxList.size() == 1) {
        const Types::Mailbox &mailbox = d->mailboxList.first();
        return mailbox.hasName() ? mailbox.name() : QString::fromLatin1(mailbox.address());
    }
    return displayNames().join(QLatin1String(", "));
}

QVector<Types::Mailbox> MailboxList::mailboxes() const
{
    Q_D(const MailboxList);
    return d->mailboxList;
}

bool MailboxList::parse(const char *&scursor, const char *const send, bool crlf)
{
    Q_D(MailboxList);
    // Parsed into a local list, so that input that fails to parse leaves the mailboxes already
    // held as they were.
    QVector<Types::Address> addresses;
    if (!HeaderParsing::parseAddressList(scursor, send, addresses, crlf))
        return false;
    d->mailboxList.clear();
    for (const Types::Address &address : qAsConst(addresses)) {
        // A group is not refused: its name is logged and dropped, while its members join the list
        // like other mailboxes.
        if (!address.groupName.isEmpty()) {
            qCDebug(ENVOLO_LOG) << "Tokenizer Warning:"
                                << "mailbox groups in header disallowing them! Name: \""
                                << address.groupName << "\"" << Qt::endl;
        }
        d->mailboxList += address.mailboxes;
    }
    return true;
}

// ---- SingleMailbox ----

SingleMailbox::SingleMailbox() = default;

SingleMailbox::~SingleMailbox() = default;

// Surplus mailboxes only cause a debug message. They stay in the list and parsing succeeds, so
// callers must not assume that mailboxes() has at most one entry.
bool SingleMailbox::parse(const char *&scursor, const char *const send, bool crlf)
{
    if (!MailboxList::parse(scursor, send, crlf))
        return false;
    if (mailboxes().size() > 1) {
        qCDebug(ENVOLO_LOG) << "Tokenizer Warning:"
                            << "multiple mailboxes in header allowing only a single one!"
                            << Qt::endl;
    }
    return true;
}

// ---- AddressList ----

AddressList::AddressList() : Address(new AddressListPrivate) { }

AddressList::AddressList(AddressListPrivate *dd) : Address(dd) { }

AddressList::~AddressList()
{
    dropRecord<AddressListPrivate>(d_ptr);
}

QByteArray AddressList::as7BitString(bool withName) const
{
    Q_D(const AddressList);
    if (d->addressList.isEmpty())
        return QByteArray();
    int room = 0;
    for (const Types::Address &address : d->addressList)
        room += roomFor(address.mailboxes) + address.groupName.size() + 4;
    QByteArray line = headerLineStart(*this, withName, room);
    appendAddresses(line, d->addressList, rfc2047Charset());
    return line.isEmpty() ? QByteArray() : line;
}

void AddressList::fromUnicodeString(const QString &text, const QByteArray &charset)
{
    Q_D(AddressList);
    // Set before parsing for the same reason as in MailboxList: from7BitString() keeps a charset
    // that is already there.
    d->rfc2047Charset = internCharsetName(charset);
    from7BitString(encodeBetweenSpecials(text, charset));
}

QString AddressList::asUnicodeString() const
{
    Q_D(const AddressList);
    return Types::Mailbox::listToUnicodeString(flatten(d->addressList));
}

void AddressList::clear()
{
    Q_D(AddressList);
    d->textAsRead.clear();
    d->addressList.clear();
}

bool AddressList::isEmpty() const
{
    Q_D(const AddressList);
    return d->addressList.isEmpty();
}

// The list holds addresses rather than mailboxes, so the mailbox is wrapped in an address of its
// own with no group name.
void AddressList::addAddress(const Types::Mailbox &mbox)
{
    Q_D(AddressList);
    Types::Address address;
    address.mailboxes.append(mbox);
    d->addressList.append(address);
}

void AddressList::addAddress(const QByteArray &address, const QString &displayName)
{
    Types::Mailbox mailbox;
    if (stringToMailbox(address, displayName, mailbox))
        addAddress(mailbox);
}

// Members of groups are included, so the result can be longer than the address list itself.
QVector<QByteArray> AddressList::addresses() const
{
    Q_D(const AddressList);
    return addressesOf(flatten(d->addressList));
}

QStringList AddressList::displayNames() const
{
    Q_D(const AddressList);
    return displayNamesOf(flatten(d->addressList));
}

QString AddressList::displayString() const
{
    return displayNames().join(QLatin1String(", "));
}

QVector<Types::Mailbox> AddressList::mailboxes() const
{
    Q_D(const AddressList);
    return flatten(d->addressList);
}

bool AddressList::parse(const char *&scursor, const char *const send, bool crlf)
{
    Q_D(AddressList);
    QVector<Types::Address> addresses;
    if (!HeaderParsing::parseAddressList(scursor, send, addresses, crlf))
        return false;
    // Stored whole, group names included, and only after success; a failed parse keeps the
    // previous list.
    d->addressList = addresses;
    return true;
}

} // namespace Generics

// ---- The concrete mailbox and address lists ----

From::From() = default;
From::~From() = default;
// Gives the name without needing an object, while type() gives it for an object held through a
// base class. The same pair recurs in the headers below.
const char *From::staticType()
{
    return "From";
}
const char *From::type() const
{
    return staticType();
}

Sender::Sender() = default;
Sender::~Sender() = default;
const char *Sender::staticType()
{
    return "Sender";
}
const char *Sender::type() const
{
    return staticType();
}

To::To() = default;
To::~To() = default;
const char *To::staticType()
{
    return "To";
}
const char *To::type() const
{
    return staticType();
}

Cc::Cc() = default;
Cc::~Cc() = default;
const char *Cc::staticType()
{
    return "Cc";
}
const char *Cc::type() const
{
    return staticType();
}

Bcc::Bcc() = default;
Bcc::~Bcc() = default;
const char *Bcc::staticType()
{
    return "Bcc";
}
const char *Bcc::type() const
{
    return staticType();
}

ReplyTo::ReplyTo() = default;
ReplyTo::~ReplyTo() = default;
const char *ReplyTo::staticType()
{
    // The name as written in a message, hyphen included: typeIntro() prints it and is() compares
    // against it.
    return "Reply-To";
}
const char *ReplyTo::type() const
{
    return staticType();
}

// ---- ReturnPath ----

ReturnPath::ReturnPath() : Generics::Address(new ReturnPathPrivate) { }

ReturnPath::~ReturnPath()
{
    dropRecord<ReturnPathPrivate>(d_ptr);
}

const char *ReturnPath::staticType()
{
    return "Return-Path";
}

const char *ReturnPath::type() const
{
    return staticType();
}

QByteArray ReturnPath::as7BitString(bool withName) const
{
    if (isEmpty())
        return QByteArray();
    Q_D(const ReturnPath);
    const Types::AddrSpec addr = d->mailbox.addrSpec();
    QByteArray line = headerLineStart(
        *this, withName, d->mailbox.name().size() + addr.localPart.size() + addr.domain.size() + 8);
    line += '<';
    Types::appendMailboxAs7Bit(line, d->mailbox, rfc2047Charset());
    line += '>';
    return line;
}

void ReturnPath::clear()
{
    Q_D(ReturnPath);
    d->textAsRead.clear();
    d->mailbox.setAddress(Types::AddrSpec());
    d->mailbox.setName(QString());
}

// A name without an address still counts as content; both must be absent for the header to be
// empty.
bool ReturnPath::isEmpty() const
{
    Q_D(const ReturnPath);
    return !d->mailbox.hasAddress() && !d->mailbox.hasName();
}

// Accepts a mailbox or the null path. The result is stored only once one of them has been read, so
// every failure return leaves the old mailbox in place.
bool ReturnPath::parse(const char *&scursor, const char *const send, bool crlf)
{
    Q_D(ReturnPath);
    HeaderParsing::eatCFWS(scursor, send, crlf);
    // Input of nothing but comments and white space is a failure. This check also makes the look
    // at the first character in the fallback below valid.
    if (scursor == send)
        return false;

    // Remembered because a failed mailbox read may leave the cursor further on, and the second
    // attempt has to see the opening "<" again.
    const char *const start = scursor;
    Types::Mailbox mailbox;
    if (!HeaderParsing::parseMailbox(scursor, send, mailbox, crlf)) {
        // The null path "<>".
        scursor = start;
        if (*scursor != '<')
            return false;
        ++scursor;
        // Comments and white space may stand between the brackets, so "< >" reads as the null path
        // too.
        HeaderParsing::eatCFWS(scursor, send, crlf);
        if (scursor == send || *scursor != '>')
            return false;
        ++scursor;
        // The null path is a success with an empty mailbox, the state that isEmpty() reports as
        // empty.
        mailbox = Types::Mailbox();
    } else if (mailbox.hasName()) {
        qCDebug(ENVOLO_LOG) << "Tokenizer Warning:"
                            << "display-name \"" << mailbox.name() << "\" in Return-Path!"
                            << Qt::endl;
    }
    d->mailbox = mailbox;

    // Text left over after the path is logged but does not undo the parse; the mailbox has already
    // been stored.
    HeaderParsing::eatCFWS(scursor, send, crlf);
    if (scursor != send) {
        qCDebug(ENVOLO_LOG) << "Tokenizer Warning:"
                            << "trailing garbage after angle-addr in Return-Path!" << Qt::endl;
    }
    return true;
}

// ---- MailCopiesTo ----

MailCopiesTo::MailCopiesTo() : Generics::AddressList(new MailCopiesToPrivate) { }

MailCopiesTo::~MailCopiesTo()
{
    dropRecord<MailCopiesToPrivate>(d_ptr);
}

const char *MailCopiesTo::staticType()
{
    return "Mail-Copies-To";
}

const char *MailCopiesTo::type() const
{
    return staticType();
}

// One value is written, in this order of preference: addresses, then "poster", then "nobody". A
// header read as "always" or "never" is therefore written back as "poster" or "nobody".
QByteArray MailCopiesTo::as7BitString(bool withName) const
{
    Q_D(const MailCopiesTo);
    QByteArray result;
    if (withName)
        result = typeIntro();
    if (!d->addressList.isEmpty())
        result += Generics::AddressList::as7BitString(/*withName=*/false);
    else if (d->alwaysCopy)
        result += "poster";
    else if (d->neverCopy)
        result += "nobody";
    return result;
}

QString MailCopiesTo::asUnicodeString() const
{
    Q_D(const MailCopiesTo);
    if (!d->addressList.isEmpty())
        return Generics::AddressList::asUnicodeString();
    if (d->alwaysCopy)
        return QStringLiteral("poster");
    if (d->neverCopy)
        return QStringLiteral("nobody");
    return QString();
}

void MailCopiesTo::clear()
{
    Q_D(MailCopiesTo);
    d->textAsRead.clear();
    d->addressList.clear();
    d->alwaysCopy = false;
    d->neverCopy = false;
}

bool MailCopiesTo::isEmpty() const
{
    Q_D(const MailCopiesTo);
    return d->addressList.isEmpty() && !d->alwaysCopy && !d->neverCopy;
}

// Naming an address to copy to also counts as a wish for copies, so this can be true without the
// flag being set.
bool MailCopiesTo::alwaysCopy() const
{
    Q_D(const MailCopiesTo);
    return !d->addressList.isEmpty() || d->alwaysCopy;
}

void MailCopiesTo::setAlwaysCopy()
{
    // Drops the addresses and the opposite flag first. Without this, addresses set earlier would
    // win over the keyword when the header is written.
    clear();
    Q_D(MailCopiesTo);
    d->alwaysCopy = true;
}

bool MailCopiesTo::neverCopy() const
{
    Q_D(const MailCopiesTo);
    return d->neverCopy;
}

void MailCopiesTo::setNeverCopy()
{
    clear();
    Q_D(MailCopiesTo);
    d->neverCopy = true;
}

bool MailCopiesTo::parse(const char *&scursor, const char *const send, bool crlf)
{
    Q_D(MailCopiesTo);
    clear();
    // The keywords stand alone: no white space around them.
    const qptrdiff length = send - scursor;
    if (length == 5 && qstrnicmp(scursor, "never", 5) == 0) {
        d->neverCopy = true;
        return true;
    }
    if (length == 6
        && (qstrnicmp(scursor, "always", 6) == 0 || qstrnicmp(scursor, "poster", 6) == 0)) {
        d->alwaysCopy = true;
        return true;
    }
    if (length == 6 && qstrnicmp(scursor, "nobody", 6) == 0) {
        d->neverCopy = true;
        return true;
    }
    return Generics::AddressList::parse(scursor, send, crlf);
}

} // namespace Headers
} // namespace Envolo
