// SPDX-License-Identifier: LGPL-2.1-or-later
// Values of header fields not read yet that the head writer copies as they stand: those of a
// plain form, which reading and writing give back as the same bytes.
#include <envolo/headers.h>

#include "charclasses_p.h"
#include "headers_p.h"
#include "headertext_p.h"

namespace {

using Envolo::Headers::BasePrivate;
using PlainForm = BasePrivate::PlainForm;

// Atom characters, and those of them a word of a display name takes: all but "=", which would
// make the name quoted. One byte a character, for the scans below.
struct PlainChars
{
    bool atom[256] = {};
    bool name[256] = {};
};

constexpr PlainChars makePlainChars()
{
    PlainChars chars;
    for (int c = 0; c < 128; ++c) {
        chars.atom[c] = Envolo::isAText(char(c));
        chars.name[c] = chars.atom[c] && c != '=';
    }
    return chars;
}

constexpr PlainChars plainChars = makePlainChars();

// A parameter name written as it is read: lower case letters, digits and "-" (the map of
// parameters holds names in lower case, and "*" would start another form).
struct IsParameterNameChar
{
    bool operator()(char c) const
    {
        return (c >= 'a' && c <= 'z') || Envolo::isDigit(c) || c == '-';
    }
};

// As function objects, so that the scans take them inline.
struct IsAtomChar
{
    bool operator()(char c) const { return plainChars.atom[uchar(c)]; }
};

struct IsNameChar
{
    bool operator()(char c) const { return plainChars.name[uchar(c)]; }
};

// The end of the run of characters @p take accepts from @p p on; null when there is none.
template<typename Take> const char *skipRun(const char *p, const char *const end, Take take)
{
    const char *q = p;
    while (q < end && take(*q))
        ++q;
    return q == p ? nullptr : q;
}

// Runs of @p take joined by single @p joint characters; gives the end or null.
template<typename Take>
const char *skipJoinedRuns(const char *p, const char *const end, char joint, Take take)
{
    p = skipRun(p, end, take);
    while (p && p + 1 < end && *p == joint && take(p[1]))
        p = skipRun(p + 1, end, take);
    return p;
}

// Whether [begin, end) ends in a label of digits only: a numeric address, which is written in
// brackets.
bool endsInDigitLabel(const char *begin, const char *end)
{
    const char *p = end;
    while (p > begin && Envolo::isDigit(p[-1]))
        --p;
    return p < end && (p == begin || p[-1] == '.');
}

// local "@" domain, both atoms joined by single dots, the domain not numeric; gives the end or
// null.
const char *skipAddrSpec(const char *p, const char *const end)
{
    p = skipJoinedRuns(p, end, '.', IsAtomChar());
    if (!p || p == end || *p != '@')
        return nullptr;
    const char *const domain = p + 1;
    p = skipJoinedRuns(domain, end, '.', IsAtomChar());
    return p && !endsInDigitLabel(domain, p) ? p : nullptr;
}

// "<" bare address ">"; gives the end or null.
const char *skipAngleAddr(const char *p, const char *const end)
{
    if (p == end || *p != '<')
        return nullptr;
    p = skipAddrSpec(p + 1, end);
    return p && p < end && *p == '>' ? p + 1 : nullptr;
}

// A bare address, or words of name characters joined by single spaces, a space and an
// angle address; gives the end or null.
const char *skipMailbox(const char *p, const char *const end)
{
    const char *const bare = skipAddrSpec(p, end);
    if (bare && (bare == end || *bare == ','))
        return bare;
    p = skipJoinedRuns(p, end, ' ', IsNameChar());
    if (!p || p == end || *p != ' ')
        return nullptr;
    return skipAngleAddr(p + 1, end);
}

// A quoted value written back quoted as it is: printable US-ASCII without quote, backslash or
// the start of an encoded word, not empty; gives the end or null.
const char *skipQuotedValue(const char *p, const char *const end)
{
    if (p == end || *p != '"')
        return nullptr;
    const char *q = p + 1;
    for (; q < end && *q != '"'; ++q) {
        const uchar c = uchar(*q);
        if (c < 0x20 || c > 0x7E || c == '\\' || (c == '=' && q + 1 < end && q[1] == '?'))
            return nullptr;
    }
    return q < end && q > p + 1 ? q + 1 : nullptr;
}

// "inline" or "attachment", then parameters "; name=\"value\"" in the order of their names,
// which is the order they are written in; whether [p, end) is such.
bool isPlainDisposition(const char *p, const char *const end)
{
    const auto startsWith = [&p, end](const char *word) {
        const int n = int(qstrlen(word));
        if (end - p < n || qstrncmp(p, word, uint(n)) != 0)
            return false;
        p += n;
        return true;
    };
    if (!startsWith("inline") && !startsWith("attachment"))
        return false;
    QByteArray previous;
    while (p < end) {
        if (!startsWith("; "))
            return false;
        const char *const name = p;
        p = skipRun(p, end, IsParameterNameChar());
        if (!p || p == end || *p != '=')
            return false;
        const QByteArray current = QByteArray::fromRawData(name, int(p - name));
        if (!previous.isNull() && !(previous < current))
            return false;
        previous = current;
        p = skipQuotedValue(p + 1, end);
        if (!p)
            return false;
    }
    return true;
}

// Whether [p, end) is items @p skipItem reads, separated by @p separator.
template<typename SkipItem>
bool isList(const char *p, const char *const end, const char *separator, SkipItem skipItem)
{
    const int separatorLength = int(qstrlen(separator));
    for (;;) {
        p = skipItem(p, end);
        if (!p)
            return false;
        if (p == end)
            return true;
        if (end - p < separatorLength || qstrncmp(p, separator, uint(separatorLength)) != 0)
            return false;
        p += separatorLength;
    }
}

bool isPlain(PlainForm form, const char *value, int length)
{
    const char *const end = value + length;
    switch (form) {
    case PlainForm::FreeText:
        return Envolo::isPlainFreeText(value, length);
    case PlainForm::Identifiers:
        return isList(value, end, " ", skipAngleAddr);
    case PlainForm::AngleAddress:
        return skipAngleAddr(value, end) == end;
    case PlainForm::Mailboxes:
        return isList(value, end, ", ", skipMailbox);
    case PlainForm::Disposition:
        return isPlainDisposition(value, end);
    case PlainForm::None:
        break;
    }
    return false;
}

} // namespace

namespace Envolo {
namespace Headers {

bool appendUnreadPlainValue(QByteArray &out, const Base *header)
{
    const char *value;
    int length;
    bool folded;
    if (!BasePrivate::pendingValue(header, value, length, folded) || length == 0)
        return false;
    const PlainForm form = BasePrivate::recordOf(header)->plainForm();
    const char *const name = header->type();
    if (form == PlainForm::None || !name)
        return false;
    const int start = out.size();
    out.append(name, int(qstrlen(name)));
    out.append(": ", 2);
    const int valueStart = out.size();
    if (folded)
        appendUnfolded(out, value, size_t(length));
    else
        out.append(value, length);
    const int valueLength = out.size() - valueStart;
    if (valueLength > 0 && isPlain(form, out.constData() + valueStart, valueLength))
        return true;
    out.truncate(start);
    return false;
}

} // namespace Headers
} // namespace Envolo
