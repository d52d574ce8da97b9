// SPDX-License-Identifier: LGPL-2.1-or-later
// The address grammar: domains, bare addresses, angle addresses, mailboxes, groups and lists,
// with the obsolete forms real mail still carries.
#include <envolo/headerparsing.h>

#include <envolo/util.h>

#include "charclasses_p.h"
#include "envolo_debug.h"
#include "grammar_p.h"

#include <utility>

namespace Envolo {
namespace HeaderParsing {

namespace {

// Reads a header value by recursive descent: a list reads addresses, an address is tried as a
// mailbox and then as a group, and a mailbox goes down through the bare or angle form to local
// words and a domain. The readers move the caller's cursor as they go, also when they fail, so a
// caller with a second form to try keeps the start and sets the cursor back. Results may be partly
// filled after a failure, which is why several steps read into a local first. The parse functions
// at the end are the entry points and give each call a fresh ReadMemo, which the readers hand down
// to one another.
bool atEnd(const char *scursor, const char *const send)
{
    return scursor == send;
}

bool isAt(const char *scursor, const char *const send, char c)
{
    return scursor != send && *scursor == c;
}

// A name written as "\"John\"" inside a comment loses its one pair of enclosing quotes. A phrase
// has lost its quoting already: quotes still around it are text ("=?utf-8?q?=22Name=22?="), or
// a rewrite would drop them.
void stripEnclosingQuotes(QString &name)
{
    // A name that is a single quote character passes both tests; the removal then empties it and
    // the chop has nothing left to take.
    if (name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"'))) {
        name.remove(0, 1);
        name.chop(1);
    }
}

// One comment right behind the address (white space allowed before it) as the display name;
// false when a comment is there but not closed.
bool readTrailingComment(
    const char *&scursor, const char *const send, QString &name, bool crlf, ReadMemo &memo)
{
    skipWhiteSpace(scursor, send);
    if (!isAt(scursor, send, '('))
        return true;
    ++scursor;
    return readComment(scursor, send, name, crlf, /*save=*/true, memo);
}

// The rest of a domain literal behind its "["; a nested "[" is kept as text.
bool readDomainLiteral(
    const char *&scursor, const char *const send, QString &result, bool crlf, ReadMemo &memo)
{
    QString text;
    for (;;) {
        if (!readGenericQuotedString(scursor, send, text, crlf, '[', ']', memo))
            return false;
        const bool closed = *(scursor - 1) == ']';
        if (atEnd(scursor, send) && !closed)
            return false;
        if (closed)
            break;
        text += QLatin1Char('[');
    }
    result = text;
    return true;
}

// A quoted word of a local part, behind its opening quote, appended to @p local.
bool readQuotedLocalWord(
    const char *&scursor, const char *const send, QString &local, bool crlf, ReadMemo &memo)
{
    QString text;
    if (!readGenericQuotedString(scursor, send, text, crlf, '"', '"', memo))
        return false;
    local += text;
    return true;
}

// The obsolete form of one more domain atom, with comments or blanks around its dot
// ("machine(comment).  example"), appended with the dot; false (cursor back) otherwise.
bool readObsDomainAtom(
    const char *&scursor, const char *const send, QByteArray &dotAtom, bool crlf, ReadMemo &memo)
{
    const char *const start = scursor;
    skipCFWS(scursor, send, crlf, memo);
    const bool blankBefore = scursor != start;
    if (isAt(scursor, send, '.')) {
        ++scursor;
        const char *const afterDot = scursor;
        skipCFWS(scursor, send, crlf, memo);
        QByteArray atom;
        if ((blankBefore || scursor != afterDot) && parseDotAtom(scursor, send, atom, crlf)) {
            dotAtom += '.' + atom;
            return true;
        }
    }
    scursor = start;
    return false;
}

// The readers below share one ReadMemo over a whole value, so that words that cannot end (an
// encoded word without its "?=", say) are not read again to the end for every list item.

bool readDomain(
    const char *&scursor, const char *const send, QString &result, bool crlf, ReadMemo &memo)
{
    skipCFWS(scursor, send, crlf, memo);
    if (atEnd(scursor, send))
        return false;
    if (*scursor == '[') {
        ++scursor;
        return readDomainLiteral(scursor, send, result, crlf, memo);
    }
    QPair<const char *, int> dotAtom;
    if (!readDotAtomRange(scursor, send, dotAtom, crlf))
        return false;
    QByteArray rest; // what obsolete forms and a trailing dot add behind the range
    while (readObsDomainAtom(scursor, send, rest, crlf, memo)) { }
    // A trailing dot ("example.com.") is taken along.
    if (isAt(scursor, send, '.')) {
        rest += '.';
        ++scursor;
    }
    result = QString::fromLatin1(dotAtom.first, dotAtom.second);
    if (!rest.isEmpty())
        result += QString::fromLatin1(rest);
    return true;
}

bool readObsRoute(const char *&scursor, const char *const send, QStringList &result, bool crlf,
    bool save, ReadMemo &memo)
{
    while (!atEnd(scursor, send)) {
        skipCFWS(scursor, send, crlf, memo);
        if (atEnd(scursor, send))
            return false;
        if (*scursor == ',') {
            ++scursor;
            if (save)
                result.append(QString());
            if (atEnd(scursor, send))
                return false;
            continue;
        }
        if (*scursor == ':') {
            ++scursor;
            if (save)
                result.append(QString());
            return true;
        }
        if (*scursor != '@')
            return false;
        ++scursor;
        QString domain;
        if (!readDomain(scursor, send, domain, crlf, memo))
            return false;
        if (save)
            result.append(domain);
        skipCFWS(scursor, send, crlf, memo);
        if (atEnd(scursor, send))
            return false;
        if (*scursor == ':') {
            ++scursor;
            return true;
        }
        if (*scursor == ',')
            ++scursor;
    }
    return false;
}

// Dots and atoms of a local part that stand side by side, kept as a byte range until something
// else comes, so the common local part becomes a QString once, at its end.
class LocalPartRun
{
public:
    void take(const char *begin, const char *end, QString &local)
    {
        if (runEnd != begin)
            flush(local);
        if (!runBegin)
            runBegin = begin;
        runEnd = end;
    }
    void flush(QString &local)
    {
        if (runBegin)
            local += QLatin1String(runBegin, int(runEnd - runBegin));
        runBegin = runEnd = nullptr;
    }

private:
    const char *runBegin = nullptr;
    const char *runEnd = nullptr;
};

// The atoms, quoted words and dots before the "@" of an address, comments and blanks between
// them allowed, appended to @p local; true with the cursor on the "@".
bool readLocalPart(
    const char *&scursor, const char *const send, QString &local, bool crlf, ReadMemo &memo)
{
    LocalPartRun run;
    while (!atEnd(scursor, send)) {
        skipCFWS(scursor, send, crlf, memo);
        if (atEnd(scursor, send))
            return false;
        if (*scursor == '.') {
            run.take(scursor, scursor + 1, local);
            ++scursor;
            continue;
        }
        if (*scursor == '@') {
            run.flush(local);
            return true;
        }
        if (*scursor != '"') {
            QPair<const char *, int> atom;
            if (!parseAtom(scursor, send, atom, /*allow8Bit=*/false))
                return false;
            run.take(atom.first, atom.first + atom.second, local);
            continue;
        }
        run.flush(local);
        ++scursor;
        if (!readQuotedLocalWord(scursor, send, local, crlf, memo))
            return false;
    }
    return false;
}

bool readAddrSpec(const char *&scursor, const char *const send, Types::AddrSpec &result, bool crlf,
    ReadMemo &memo)
{
    QString local;
    if (!readLocalPart(scursor, send, local, crlf, memo))
        return false;
    ++scursor;
    QString domain;
    if (!readDomain(scursor, send, domain, crlf, memo))
        return false;
    result.localPart = std::move(local);
    result.domain = std::move(domain);
    return true;
}

// Whether an angle bracket comes before any "@", comment or quoted string from scursor on:
// before it stand words, dots and blanks at most, which no bare address reads past.
bool angleBeforeAt(const char *scursor, const char *const send)
{
    for (; scursor != send; ++scursor) {
        switch (*scursor) {
        case '<':
            return true;
        case '@':
        case '(':
        case '"':
            return false;
        default:
            break;
        }
    }
    return false;
}

bool readMailbox(
    const char *&scursor, const char *const send, Types::Mailbox &result, bool crlf, ReadMemo &memo)
{
    skipCFWS(scursor, send, crlf, memo);
    if (atEnd(scursor, send))
        return false;
    const char *const start = scursor;

    // A bare address, optionally followed by "(Name)". The common "Name <address>" is known
    // at a glance to be none.
    Types::AddrSpec addr;
    if (!angleBeforeAt(scursor, send) && readAddrSpec(scursor, send, addr, crlf, memo)) {
        result.setAddress(addr);
        QString name;
        if (!readTrailingComment(scursor, send, name, crlf, memo))
            return false;
        stripEnclosingQuotes(name);
        result.setName(name);
        return true;
    }

    // [phrase] angle-addr, or angle-addr followed by "(Name)".
    scursor = start;
    QString name;
    const bool hasPhrase = readPhrase(scursor, send, name, crlf, memo);
    if (hasPhrase) {
        skipCFWS(scursor, send, crlf, memo);
        if (atEnd(scursor, send))
            return false;
    } else {
        name = QString();
        scursor = start;
    }
    if (!readAngleAddr(scursor, send, addr, crlf, memo))
        return false;
    if (!hasPhrase) {
        if (!readTrailingComment(scursor, send, name, crlf, memo))
            return false;
        stripEnclosingQuotes(name);
    }
    result.setName(name);
    result.setAddress(addr);
    return true;
}

// Over an element that cannot be read: on to the next comma (or, for a group member, the
// semicolon ending the group) that stands outside quotes, comments, angle brackets and domain
// literals, leaving the cursor on it; or to the end.
void skipUnreadable(const char *&scursor, const char *const send, bool groupMember)
{
    char closer = 0; // the end of the quoted string or domain literal we are in
    int comments = 0;
    int angles = 0;
    for (; !atEnd(scursor, send); ++scursor) {
        const char c = *scursor;
        if ((closer == '"' || comments > 0) && c == '\\') {
            if (scursor + 1 != send)
                ++scursor;
        } else if (closer) {
            if (c == closer)
                closer = 0;
        } else if (c == '(') {
            ++comments;
        } else if (comments > 0) {
            if (c == ')')
                --comments;
        } else if (c == '"' || c == '[') {
            closer = c == '"' ? '"' : ']';
        } else if (c == '<') {
            ++angles;
        } else if (c == '>' && angles > 0) {
            --angles;
        } else if (angles == 0 && (c == ',' || (groupMember && c == ';'))) {
            return;
        }
    }
}

bool readGroup(
    const char *&scursor, const char *const send, Types::Address &result, bool crlf, ReadMemo &memo)
{
    skipCFWS(scursor, send, crlf, memo);
    if (atEnd(scursor, send))
        return false;
    QString name;
    if (!readPhrase(scursor, send, name, crlf, memo))
        return false;
    skipCFWS(scursor, send, crlf, memo);
    if (!isAt(scursor, send, ':'))
        return false;
    result.groupName = removeBidiControlChars(name);
    ++scursor;
    if (atEnd(scursor, send))
        return false;

    while (skipListSeparators(scursor, send, ",", crlf, memo)) {
        if (*scursor == ';') {
            ++scursor;
            return true;
        }
        const char *const start = scursor;
        Types::Mailbox mailbox;
        if (!readMailbox(scursor, send, mailbox, crlf, memo)) {
            // One member that cannot be read does not cost the group the others.
            scursor = start;
            skipUnreadable(scursor, send, /*groupMember=*/true);
            continue;
        }
        result.mailboxes.append(mailbox);
    }
    return false;
}

bool readAddress(
    const char *&scursor, const char *const send, Types::Address &result, bool crlf, ReadMemo &memo)
{
    skipCFWS(scursor, send, crlf, memo);
    if (atEnd(scursor, send))
        return false;
    const char *const start = scursor;

    Types::Mailbox mailbox;
    if (readMailbox(scursor, send, mailbox, crlf, memo)) {
        result.groupName = QString();
        result.mailboxes.append(std::move(mailbox));
        return true;
    }

    scursor = start;
    Types::Address group;
    if (!readGroup(scursor, send, group, crlf, memo))
        return false;
    result.groupName = std::move(group.groupName);
    result.mailboxes = std::move(group.mailboxes);
    return true;
}

// One element that cannot be read is skipped and the others kept; false only when nothing
// could be read at all.
bool readAddressList(const char *&scursor, const char *const send, QVector<Types::Address> &result,
    bool crlf, ReadMemo &memo)
{
    const int before = result.size();
    bool skipped = false;
    // Empty elements and ";" as a separator are tolerated.
    while (skipListSeparators(scursor, send, ",;", crlf, memo)) {
        const char *const start = scursor;
        Types::Address address;
        if (!readAddress(scursor, send, address, crlf, memo)) {
            skipped = true;
            scursor = start;
            skipUnreadable(scursor, send, /*groupMember=*/false);
            continue;
        }
        result.append(std::move(address));
    }
    return !skipped || result.size() > before;
}

} // namespace

bool readAngleAddr(const char *&scursor, const char *const send, Types::AddrSpec &result, bool crlf,
    ReadMemo &memo)
{
    skipCFWS(scursor, send, crlf, memo);
    if (!isAt(scursor, send, '<'))
        return false;
    ++scursor;
    skipCFWS(scursor, send, crlf, memo);
    if (atEnd(scursor, send))
        return false;
    if (*scursor == '@' || *scursor == ',') {
        qCDebug(ENVOLO_LOG) << "Tokenizer Warning:"
                            << "obsolete source route found! ignoring.";
        QStringList route;
        if (!readObsRoute(scursor, send, route, crlf, /*save=*/false, memo) || atEnd(scursor, send))
            return false;
    }
    Types::AddrSpec addr;
    if (!readAddrSpec(scursor, send, addr, crlf, memo))
        return false;
    skipCFWS(scursor, send, crlf, memo);
    if (!isAt(scursor, send, '>'))
        return false;
    ++scursor;
    result = std::move(addr);
    return true;
}

bool parseDomain(const char *&scursor, const char *const send, QString &result, bool crlf)
{
    // The memo keeps pointers into the input and compares them with the cursor, so it must start
    // empty for each buffer and never be carried over to another.
    ReadMemo memo;
    return readDomain(scursor, send, result, crlf, memo);
}

bool parseObsRoute(
    const char *&scursor, const char *const send, QStringList &result, bool crlf, bool save)
{
    ReadMemo memo;
    return readObsRoute(scursor, send, result, crlf, save, memo);
}

bool parseAddrSpec(const char *&scursor, const char *const send, Types::AddrSpec &result, bool crlf)
{
    ReadMemo memo;
    return readAddrSpec(scursor, send, result, crlf, memo);
}

bool parseAngleAddr(
    const char *&scursor, const char *const send, Types::AddrSpec &result, bool crlf)
{
    ReadMemo memo;
    return readAngleAddr(scursor, send, result, crlf, memo);
}

bool parseMailbox(const char *&scursor, const char *const send, Types::Mailbox &result, bool crlf)
{
    ReadMemo memo;
    return readMailbox(scursor, send, result, crlf, memo);
}

bool parseGroup(const char *&scursor, const char *const send, Types::Address &result, bool crlf)
{
    ReadMemo memo;
    return readGroup(scursor, send, result, crlf, memo);
}

// Pass an empty @p result: a single mailbox is added to the mailboxes already there.
bool parseAddress(const char *&scursor, const char *const send, Types::Address &result, bool crlf)
{
    ReadMemo memo;
    return readAddress(scursor, send, result, crlf, memo);
}

bool parseAddressList(
    const char *&scursor, const char *const send, QVector<Types::Address> &result, bool crlf)
{
    // One memo serves the whole list, so a search for a missing "?=" made for one address is not
    // repeated for the next.
    ReadMemo memo;
    return readAddressList(scursor, send, result, crlf, memo);
}

} // namespace HeaderParsing
} // namespace Envolo
