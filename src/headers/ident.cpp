// SPDX-License-Identifier: LGPL-2.1-or-later
// The identifier headers: Message-ID, Content-ID, Supersedes, In-Reply-To and References.
#include <envolo/headers.h>

#include <envolo/headerparsing.h>
#include <envolo/util.h>

#include "envolo_debug.h"
#include "headerparsing/grammar_p.h"
#include "headers_p.h"
#include "types_p.h"

namespace Envolo {
namespace Headers {

namespace {

// One memo serves a whole list read, so that a comment or quoted string that cannot end is
// not read to the end again for every identifier.

// "<" dot-atom ">": the relaxed Content-ID form without "@".
bool parseDotAtomIdent(const char *&scursor, const char *const send, Types::AddrSpec &result,
    bool crlf, HeaderParsing::ReadMemo &memo)
{
    // There is no test against send here, so the caller must leave at least one byte to read;
    // readIdentList() calls this only after skipListSeparators() has returned true.
    if (*scursor != '<')
        return false;
    ++scursor;
    // White space and comments may stand on both sides of the dot-atom: "< part1 (x) >" gives the
    // local part "part1".
    HeaderParsing::skipCFWS(scursor, send, crlf, memo);
    if (scursor == send)
        return false;
    QByteArray dotAtom;
    if (!HeaderParsing::parseDotAtom(scursor, send, dotAtom, /*crlf=*/false))
        return false;
    HeaderParsing::skipCFWS(scursor, send, crlf, memo);
    // An identifier with a domain fails here: in "<a@b>" the dot-atom ends at "@", which is not
    // the ">" that must follow.
    if (scursor == send || *scursor != '>')
        return false;
    ++scursor;
    // The result is filled in only once the ">" has been found, so a failed read leaves it as it
    // was. The cursor is not put back on failure; a caller that wants to try again has to keep the
    // start itself.
    result.localPart = QString::fromLatin1(dotAtom);
    result.domain.clear();
    return true;
}

// Identifiers read by @p readIdent, separated by commas, comments and white space; false when
// one does not read.
template<typename ReadIdent>
bool readIdentList(const char *&scursor, const char *const send, bool crlf,
    QVector<Types::AddrSpec> &list, ReadIdent readIdent)
{
    HeaderParsing::ReadMemo memo;
    // Text with nothing but separators never enters the loop: the read succeeds and adds nothing
    // to the list.
    while (HeaderParsing::skipListSeparators(scursor, send, ",", crlf, memo)) {
        Types::AddrSpec addr;
        // Identifiers read before the bad one stay in the list, so a caller that reads the text
        // again in another way must empty the list first.
        if (!readIdent(scursor, send, addr, crlf, memo))
            return false;
        list.append(addr);
    }
    return true;
}

} // namespace

namespace Generics {

// ---- Ident ----

Ident::Ident() : Address(new IdentPrivate) { }

// Lets a derived class bring its own record, as SingleIdent does; that record must derive from
// IdentPrivate, because the methods here work on it as one.
Ident::Ident(IdentPrivate *dd) : Address(dd) { }

Ident::~Ident()
{
    dropRecord<IdentPrivate>(d_ptr);
}

// Writes the identifiers in list order, each in angle brackets and parted by one space: a@b and
// c@d become "<a@b> <c@d>". A header without identifiers gives a null array, even when the name is
// asked for.
QByteArray Ident::as7BitString(bool withName) const
{
    Q_D(const Ident);
    if (d->msgIdList.isEmpty())
        return QByteArray();
    int room = 0;
    // The 4 stands for "<", "@", ">" and the space behind: a@b needs 1 + 1 + 4 = 6 bytes, the
    // length of "<a@b> ".
    for (const Types::AddrSpec &id : d->msgIdList)
        room += id.localPart.size() + id.domain.size() + 4;
    QByteArray result = headerLineStart(*this, withName, room);
    for (const Types::AddrSpec &id : d->msgIdList) {
        if (id.isEmpty())
            continue;
        result += '<';
        Types::appendAddrSpec(result, id);
        result += "> ";
    }
    if (result.isEmpty())
        return QByteArray();
    // Each identifier is written with a space behind it, so the last one leaves a space too many.
    result.chop(1);
    return result;
}

void Ident::clear()
{
    Q_D(Ident);
    d->textAsRead.clear();
    d->clearIdentifiers();
}

bool Ident::isEmpty() const
{
    Q_D(const Ident);
    return d->msgIdList.isEmpty();
}

// Takes over the identifiers of another header together with its charset; what this header held of
// them is replaced, not added to. A null pointer changes nothing.
void Ident::fromIdent(const Ident *ident)
{
    if (!ident)
        return;
    Q_D(Ident);
    const IdentPrivate *other = ident->d_func();
    d->rfc2047Charset = other->rfc2047Charset;
    d->msgIdList = other->msgIdList;
    // The cache belongs to the first identifier of the list and has to be copied along with it, or
    // identifier() could go on returning the old text.
    d->cachedIdentifier = other->cachedIdentifier;
}

// The result can be shorter than the stored list, as empty entries are left out; an index into one
// is not an index into the other.
QVector<QByteArray> Ident::identifiers() const
{
    Q_D(const Ident);
    QVector<QByteArray> result;
    result.reserve(d->msgIdList.size());
    for (const Types::AddrSpec &id : d->msgIdList) {
        if (id.isEmpty())
            continue;
        const QString text = id.asString();
        if (!text.isEmpty())
            result.append(text.toLatin1());
    }
    return result;
}

// Adds one identifier behind those already there. The brackets are optional: "a@b", "<a@b" and
// "a@b>" are each read as "<a@b>". Text that does not parse leaves the list unchanged and is
// reported only in the log, so a caller who must know has to look at the list.
void Ident::appendIdentifier(const QByteArray &id)
{
    Q_D(Ident);
    QByteArray bracketed = id;
    if (!bracketed.startsWith('<'))
        bracketed.prepend('<');
    if (!bracketed.endsWith('>'))
        bracketed.append('>');
    Types::AddrSpec addr;
    // The cursor points into the local copy, which must therefore stay unchanged until the parser
    // has returned.
    const char *scursor = bracketed.constData();
    if (HeaderParsing::parseAngleAddr(scursor, scursor + bracketed.size(), addr,
            /*crlf=*/false))
        d->msgIdList.append(addr);
    else
        qCWarning(ENVOLO_LOG) << "Unable to parse address spec!";
}

// Replaces the identifiers held so far, even when the read then fails; in that case those in front
// of the unreadable one are kept.
bool Ident::parse(const char *&scursor, const char *const send, bool crlf)
{
    Q_D(Ident);
    d->clearIdentifiers();
    return readIdentList(scursor, send, crlf, d->msgIdList, HeaderParsing::readAngleAddr);
}

// ---- SingleIdent ----

SingleIdent::SingleIdent() : Ident(new SingleIdentPrivate) { }

SingleIdent::SingleIdent(SingleIdentPrivate *dd) : Ident(dd) { }

SingleIdent::~SingleIdent()
{
    dropRecord<SingleIdentPrivate>(d_ptr);
}

// Returns the first identifier, or a null array when the list is empty. The text is made on the
// first call and kept. A filled cache is returned without another look at the list, so code that
// replaces the first identifier must empty or replace the cache as well.
QByteArray SingleIdent::identifier() const
{
    Q_D(const SingleIdent);
    if (d->msgIdList.isEmpty())
        return QByteArray();
    const Types::AddrSpec &first = d->msgIdList.first();
    if (d->cachedIdentifier.isEmpty() && !first.isEmpty()) {
        const QString text = first.asString();
        if (!text.isEmpty())
            d->cachedIdentifier = text.toLatin1();
    }
    return d->cachedIdentifier;
}

// The old identifier is dropped before the new one is parsed, so one that cannot be parsed leaves
// the header empty.
void SingleIdent::setIdentifier(const QByteArray &id)
{
    Q_D(SingleIdent);
    d->clearIdentifiers();
    appendIdentifier(id);
}

// More than one identifier is no failure: it is only logged, and the whole list is kept.
// identifier() then gives the first, while as7BitString() still writes them all.
bool SingleIdent::parse(const char *&scursor, const char *const send, bool crlf)
{
    Q_D(SingleIdent);
    const bool ok = Ident::parse(scursor, send, crlf);
    if (ok && d->msgIdList.size() > 1) {
        qCDebug(ENVOLO_LOG) << "Tokenizer Warning:"
                            << "more than one msg-id in header "
                            << "allowing only a single one!";
    }
    return ok;
}

} // namespace Generics

// ---- MessageID ----

MessageID::MessageID() = default;
MessageID::~MessageID() = default;
const char *MessageID::staticType()
{
    return "Message-ID";
}
const char *MessageID::type() const
{
    return staticType();
}

// Replaces the present identifier. The domain is put in as given and goes through the parser in
// appendIdentifier(); if the whole does not parse, the header is left empty.
void MessageID::generate(const QByteArray &fqdn)
{
    setIdentifier('<' + uniqueIdString() + '@' + fqdn + '>');
}

// ---- ContentID ----

ContentID::ContentID() : Generics::SingleIdent(new ContentIDPrivate) { }

ContentID::ContentID(ContentIDPrivate *dd) : Generics::SingleIdent(dd) { }

ContentID::~ContentID()
{
    dropRecord<ContentIDPrivate>(d_ptr);
}

const char *ContentID::staticType()
{
    return "Content-ID";
}

const char *ContentID::type() const
{
    return staticType();
}

// Tries the ordinary form with a domain first and the relaxed one only when that fails. The second
// try reads the whole list again, so each identifier in it must then lack a domain.
bool ContentID::parse(const char *&scursor, const char *const send, bool crlf)
{
    const char *const start = scursor;
    if (Generics::SingleIdent::parse(scursor, send, crlf))
        return true;

    // Many mailers write "<part1.abc>" without a domain.
    Q_D(ContentID);
    scursor = start;
    // The failed first try may have left identifiers in the list, which would otherwise stand in
    // front of those read now.
    d->clearIdentifiers();
    return readIdentList(scursor, send, crlf, d->msgIdList, parseDotAtomIdent);
}

// ---- Supersedes, InReplyTo, References ----

Supersedes::Supersedes() = default;
Supersedes::~Supersedes() = default;
const char *Supersedes::staticType()
{
    return "Supersedes";
}
const char *Supersedes::type() const
{
    return staticType();
}

InReplyTo::InReplyTo() = default;
InReplyTo::~InReplyTo() = default;
const char *InReplyTo::staticType()
{
    return "In-Reply-To";
}
const char *InReplyTo::type() const
{
    return staticType();
}

References::References() = default;
References::~References() = default;
const char *References::staticType()
{
    return "References";
}
const char *References::type() const
{
    return staticType();
}

} // namespace Headers
} // namespace Envolo
