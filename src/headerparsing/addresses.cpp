// SPDX-License-Identifier: LGPL-2.1-or-later
// The address grammar: domains, bare addresses, angle addresses, mailboxes, groups and lists,
// with the obsolete forms real mail still carries.
#include <envolo/headerparsing.h>

#include <envolo/util.h>

#include "charclasses_p.h"
#include "envolo_debug.h"
#include "grammar_p.h"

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
    while (scursor != send && isWhiteSpace(*scursor))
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
bool parseTrailingComment(const char *&scursor, const char *const send, QString &name, bool crlf,
                          ReadMemo &memo)
{
    skipWhiteSpace(scursor, send);
    if (!isAt(scursor, send, '('))
        return true;
    ++scursor;
    return readComment(scursor, send, name, crlf, /*save=*/true, memo);
}

// The rest of a domain literal behind its "["; a nested "[" is kept as text.
bool parseDomainLiteral(const char *&scursor, const char *const send, QString &result, bool crlf,
                        ReadMemo &memo)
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
bool parseQuotedLocalWord(
    const char *&scursor, const char *const send, QString &local, bool crlf, ReadMemo &memo)
{
    QString text;
    if (!readGenericQuotedString(scursor, send, text, crlf, '"', '"', memo))
        return false;
    local += text;
    return true;
}

// The readers below share one ReadMemo over a whole value, so that words that cannot end (an
// encoded word without its "?=", say) are not read again to the end for every list item.

bool readDomain(const char *&scursor, const char *const send, QString &result, bool crlf,
                ReadMemo &memo)
{
    skipCFWS(scursor, send, crlf, memo);
    if (atEnd(scursor, send))
        return false;
    if (*scursor == '[') {
        ++scursor;
        return parseDomainLiteral(scursor, send, result, crlf, memo);
    }
    QPair<const char *, int> dotAtom;
    if (!readDotAtomRange(scursor, send, dotAtom, crlf))
        return false;
    // A trailing dot ("example.com.") is taken along; it stands right behind the range.
    if (isAt(scursor, send, '.')) {
        ++dotAtom.second;
        ++scursor;
    }
    result = QString::fromLatin1(dotAtom.first, dotAtom.second);
    return true;
}

bool readObsRoute(const char *&scursor, const char *const send, QStringList &result,
                  bool crlf, bool save, ReadMemo &memo)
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

bool readBareAddress(const char *&scursor, const char *const send, Types::AddrSpec &result,
                  bool crlf, ReadMemo &memo)
{
    QString local;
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
            ++scursor;
            QString domain;
            if (!readDomain(scursor, send, domain, crlf, memo))
                return false;
            run.flush(local);
            result.localPart = local;
            result.domain = domain;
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
        if (!parseQuotedLocalWord(scursor, send, local, crlf, memo))
            return false;
    }
    return false;
}

bool readMailbox(const char *&scursor, const char *const send, Types::Mailbox &result,
                 bool crlf, ReadMemo &memo)
{
    skipCFWS(scursor, send, crlf, memo);
    if (atEnd(scursor, send))
        return false;
    const char *const start = scursor;

    // A bare address, optionally followed by "(Name)".
    Types::AddrSpec addr;
    if (readBareAddress(scursor, send, addr, crlf, memo)) {
        result.setAddress(addr);
        QString name;
        if (!parseTrailingComment(scursor, send, name, crlf, memo))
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
    if (!hasPhrase && !parseTrailingComment(scursor, send, name, crlf, memo))
        return false;
    stripEnclosingQuotes(name);
    result.setName(name);
    result.setAddress(addr);
    return true;
}

bool readGroup(const char *&scursor, const char *const send, Types::Address &result,
               bool crlf, ReadMemo &memo)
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

    for (;;) {
        skipCFWS(scursor, send, crlf, memo);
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
        if (!readMailbox(scursor, send, mailbox, crlf, memo))
            return false;
        result.mailboxes.append(mailbox);
        skipCFWS(scursor, send, crlf, memo);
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

bool readAddress(const char *&scursor, const char *const send, Types::Address &result,
                 bool crlf, ReadMemo &memo)
{
    skipCFWS(scursor, send, crlf, memo);
    if (atEnd(scursor, send))
        return false;
    const char *const start = scursor;

    Types::Mailbox mailbox;
    if (readMailbox(scursor, send, mailbox, crlf, memo)) {
        result.groupName = QString();
        result.mailboxes.append(mailbox);
        return true;
    }

    scursor = start;
    Types::Address group;
    if (!readGroup(scursor, send, group, crlf, memo))
        return false;
    result.groupName = group.groupName;
    result.mailboxes = group.mailboxes;
    return true;
}

bool readAddressList(const char *&scursor, const char *const send,
                     QVector<Types::Address> &result, bool crlf, ReadMemo &memo)
{
    while (!atEnd(scursor, send)) {
        // Empty elements and ";" as a separator are tolerated.
        skipCFWS(scursor, send, crlf, memo);
        while (isAt(scursor, send, ',') || isAt(scursor, send, ';')) {
            ++scursor;
            skipCFWS(scursor, send, crlf, memo);
        }
        if (atEnd(scursor, send))
            return true;

        Types::Address address;
        if (!readAddress(scursor, send, address, crlf, memo))
            return false;
        result.append(address);
        skipCFWS(scursor, send, crlf, memo);
        if (atEnd(scursor, send))
            return true;
        if (*scursor == ',')
            ++scursor;
    }
    return true;
}

} // namespace

bool readAngleAddr(const char *&scursor, const char *const send, Types::AddrSpec &result,
                   bool crlf, ReadMemo &memo)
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
    if (!readBareAddress(scursor, send, addr, crlf, memo))
        return false;
    skipCFWS(scursor, send, crlf, memo);
    if (!isAt(scursor, send, '>'))
        return false;
    ++scursor;
    result = addr;
    return true;
}

bool parseDomain(const char *&scursor, const char *const send, QString &result, bool crlf)
{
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
    return readBareAddress(scursor, send, result, crlf, memo);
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

bool parseAddress(const char *&scursor, const char *const send, Types::Address &result, bool crlf)
{
    ReadMemo memo;
    return readAddress(scursor, send, result, crlf, memo);
}

bool parseAddressList(
    const char *&scursor, const char *const send, QVector<Types::Address> &result, bool crlf)
{
    ReadMemo memo;
    return readAddressList(scursor, send, result, crlf, memo);
}

} // namespace HeaderParsing
} // namespace Envolo
