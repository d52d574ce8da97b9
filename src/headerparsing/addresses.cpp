// SPDX-License-Identifier: LGPL-2.1-or-later
// The address grammar: domains, addr-specs, angle addresses, mailboxes, groups and lists,
// with the obsolete forms real mail still carries.
#include <envolo/headerparsing.h>

#include <envolo/util.h>

#include "envolo_debug.h"

namespace Envolo {
namespace HeaderParsing {

namespace {

bool atEnd(const char *scursor, const char *const send)
{
    return scursor == send;
}

bool isAt(const char *scursor, const char *const send, char c)
{
    return scursor != send && *scursor == c;
}

// White space without comments: the blanks and line ends a comment-name may follow.
void skipWhiteSpace(const char *&scursor, const char *const send)
{
    while (scursor != send
        && (*scursor == ' ' || *scursor == '\t' || *scursor == '\r' || *scursor == '\n'))
        ++scursor;
}

// A name written as "\"John\"" inside a comment loses its one pair of enclosing quotes.
void stripEnclosingQuotes(QString &name)
{
    if (name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"'))) {
        name.remove(0, 1);
        name.chop(1);
    }
}

// One comment right behind the address (white space allowed before it) as the display name;
// false when a comment is there but not closed.
bool parseTrailingComment(const char *&scursor, const char *const send, QString &name, bool crlf)
{
    skipWhiteSpace(scursor, send);
    if (!isAt(scursor, send, '('))
        return true;
    ++scursor;
    return parseComment(scursor, send, name, crlf, /*save=*/true);
}

// The rest of a domain literal behind its "["; a nested "[" is kept as text.
bool parseDomainLiteral(const char *&scursor, const char *const send, QString &result, bool crlf)
{
    QString text;
    for (;;) {
        if (!parseGenericQuotedString(scursor, send, text, crlf, '[', ']'))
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

// One word of a local part (a quoted string or an atom) appended to @p local.
bool parseLocalWord(const char *&scursor, const char *const send, QString &local, bool crlf)
{
    if (*scursor == '"') {
        ++scursor;
        QString text;
        if (!parseGenericQuotedString(scursor, send, text, crlf, '"', '"'))
            return false;
        local += text;
        return true;
    }
    QByteArray atom;
    if (!parseAtom(scursor, send, atom, /*allow8Bit=*/false))
        return false;
    local += QString::fromLatin1(atom);
    return true;
}

} // namespace

bool parseDomain(const char *&scursor, const char *const send, QString &result, bool crlf)
{
    eatCFWS(scursor, send, crlf);
    if (atEnd(scursor, send))
        return false;
    if (*scursor == '[') {
        ++scursor;
        return parseDomainLiteral(scursor, send, result, crlf);
    }
    QByteArray dotAtom;
    if (!parseDotAtom(scursor, send, dotAtom, crlf))
        return false;
    // A trailing dot ("example.com.") is taken along.
    if (isAt(scursor, send, '.')) {
        dotAtom += '.';
        ++scursor;
    }
    result = QString::fromLatin1(dotAtom);
    return true;
}

bool parseObsRoute(
    const char *&scursor, const char *const send, QStringList &result, bool crlf, bool save)
{
    while (!atEnd(scursor, send)) {
        eatCFWS(scursor, send, crlf);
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
        if (!parseDomain(scursor, send, domain, crlf))
            return false;
        if (save)
            result.append(domain);
        eatCFWS(scursor, send, crlf);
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

bool parseAddrSpec(const char *&scursor, const char *const send, Types::AddrSpec &result, bool crlf)
{
    QString local;
    while (!atEnd(scursor, send)) {
        eatCFWS(scursor, send, crlf);
        if (atEnd(scursor, send))
            return false;
        if (*scursor == '.') {
            ++scursor;
            local += QLatin1Char('.');
            continue;
        }
        if (*scursor == '@') {
            ++scursor;
            QString domain;
            if (!parseDomain(scursor, send, domain, crlf))
                return false;
            result.localPart = local;
            result.domain = domain;
            return true;
        }
        if (!parseLocalWord(scursor, send, local, crlf))
            return false;
    }
    return false;
}

bool parseAngleAddr(
    const char *&scursor, const char *const send, Types::AddrSpec &result, bool crlf)
{
    eatCFWS(scursor, send, crlf);
    if (!isAt(scursor, send, '<'))
        return false;
    ++scursor;
    eatCFWS(scursor, send, crlf);
    if (atEnd(scursor, send))
        return false;
    if (*scursor == '@' || *scursor == ',') {
        qCDebug(ENVOLO_LOG) << "Tokenizer Warning:"
                            << "obsolete source route found! ignoring.";
        QStringList route;
        if (!parseObsRoute(scursor, send, route, crlf, /*save=*/false) || atEnd(scursor, send))
            return false;
    }
    Types::AddrSpec spec;
    if (!parseAddrSpec(scursor, send, spec, crlf))
        return false;
    eatCFWS(scursor, send, crlf);
    if (!isAt(scursor, send, '>'))
        return false;
    ++scursor;
    result = spec;
    return true;
}

bool parseMailbox(const char *&scursor, const char *const send, Types::Mailbox &result, bool crlf)
{
    eatCFWS(scursor, send, crlf);
    if (atEnd(scursor, send))
        return false;
    const char *const start = scursor;

    // addr-spec, optionally followed by "(Name)".
    Types::AddrSpec spec;
    if (parseAddrSpec(scursor, send, spec, crlf)) {
        result.setAddress(spec);
        QString name;
        if (!parseTrailingComment(scursor, send, name, crlf))
            return false;
        stripEnclosingQuotes(name);
        result.setName(name);
        return true;
    }

    // [phrase] angle-addr, or angle-addr followed by "(Name)".
    scursor = start;
    QString name;
    const bool hasPhrase = parsePhrase(scursor, send, name, crlf);
    if (hasPhrase) {
        eatCFWS(scursor, send, crlf);
        if (atEnd(scursor, send))
            return false;
    } else {
        name = QString();
        scursor = start;
    }
    if (!parseAngleAddr(scursor, send, spec, crlf))
        return false;
    if (!hasPhrase && !parseTrailingComment(scursor, send, name, crlf))
        return false;
    stripEnclosingQuotes(name);
    result.setName(name);
    result.setAddress(spec);
    return true;
}

bool parseGroup(const char *&scursor, const char *const send, Types::Address &result, bool crlf)
{
    eatCFWS(scursor, send, crlf);
    if (atEnd(scursor, send))
        return false;
    QString name;
    if (!parsePhrase(scursor, send, name, crlf))
        return false;
    eatCFWS(scursor, send, crlf);
    if (!isAt(scursor, send, ':'))
        return false;
    result.groupName = removeBidiControlChars(name);
    ++scursor;
    if (atEnd(scursor, send))
        return false;

    for (;;) {
        eatCFWS(scursor, send, crlf);
        if (atEnd(scursor, send))
            return false;
        if (*scursor == ',') {
            ++scursor;
            if (atEnd(scursor, send))
                return false;
            continue;
        }
        if (*scursor == ';') {
            ++scursor;
            return true;
        }
        Types::Mailbox mailbox;
        if (!parseMailbox(scursor, send, mailbox, crlf))
            return false;
        result.mailboxes.append(mailbox);
        eatCFWS(scursor, send, crlf);
        if (atEnd(scursor, send))
            return false;
        if (*scursor == ';') {
            ++scursor;
            return true;
        }
        if (*scursor == ',')
            ++scursor;
    }
}

bool parseAddress(const char *&scursor, const char *const send, Types::Address &result, bool crlf)
{
    eatCFWS(scursor, send, crlf);
    if (atEnd(scursor, send))
        return false;
    const char *const start = scursor;

    Types::Mailbox mailbox;
    if (parseMailbox(scursor, send, mailbox, crlf)) {
        result.groupName = QString();
        result.mailboxes.append(mailbox);
        return true;
    }

    scursor = start;
    Types::Address group;
    if (!parseGroup(scursor, send, group, crlf))
        return false;
    result.groupName = group.groupName;
    result.mailboxes = group.mailboxes;
    return true;
}

bool parseAddressList(
    const char *&scursor, const char *const send, QVector<Types::Address> &result, bool crlf)
{
    while (!atEnd(scursor, send)) {
        // Empty elements and ";" as a separator are tolerated.
        eatCFWS(scursor, send, crlf);
        while (isAt(scursor, send, ',') || isAt(scursor, send, ';')) {
            ++scursor;
            eatCFWS(scursor, send, crlf);
        }
        if (atEnd(scursor, send))
            return true;

        Types::Address address;
        if (!parseAddress(scursor, send, address, crlf))
            return false;
        result.append(address);
        eatCFWS(scursor, send, crlf);
        if (atEnd(scursor, send))
            return true;
        if (*scursor == ',')
            ++scursor;
    }
    return true;
}

} // namespace HeaderParsing
} // namespace Envolo
