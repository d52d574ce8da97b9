// SPDX-License-Identifier: LGPL-2.1-or-later
// The header factory: the one table of header names and the classes made for them.
#include <envolo/headers.h>

#include "headers_p.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace {

using namespace Envolo::Headers;

constexpr char asciiUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - ('a' - 'A')) : c;
}

template<typename T>
Base *make()
{
    return new T;
}

struct Row {
    constexpr Row(const char *n, Base *(*c)())
        : name(n)
        , len(std::char_traits<char>::length(n))
        , create(c)
    {
    }
    const char *name;
    size_t len;
    Base *(*create)();
};

// Sorted without regard to case; a row out of order fails the build below.
constexpr Row rows[] = {
    {"Bcc", make<Bcc>},
    {"Cc", make<Cc>},
    {"Content-Description", make<ContentDescription>},
    {"Content-Disposition", make<ContentDisposition>},
    {"Content-ID", make<ContentID>},
    {"Content-Location", make<ContentLocation>},
    {"Content-Transfer-Encoding", make<ContentTransferEncoding>},
    {"Content-Type", make<ContentType>},
    {"Control", make<Control>},
    {"Date", make<Date>},
    {"Followup-To", make<FollowUpTo>},
    {"From", make<From>},
    {"In-Reply-To", make<InReplyTo>},
    {"Keywords", make<Keywords>},
    {"Lines", make<Lines>},
    {"Mail-Copies-To", make<MailCopiesTo>},
    {"Message-ID", make<MessageID>},
    {"MIME-Version", make<MIMEVersion>},
    {"Newsgroups", make<Newsgroups>},
    {"Organization", make<Organization>},
    {"References", make<References>},
    {"Reply-To", make<ReplyTo>},
    {"Return-Path", make<ReturnPath>},
    {"Sender", make<Sender>},
    {"Subject", make<Subject>},
    {"Supersedes", make<Supersedes>},
    {"To", make<To>},
    {"User-Agent", make<UserAgent>},
};

constexpr bool lessNoCase(const char *a, const char *b)
{
    for (; *a && asciiUpper(*a) == asciiUpper(*b); ++a, ++b) {
    }
    return asciiUpper(*a) < asciiUpper(*b);
}

constexpr bool rowsSorted()
{
    for (size_t i = 1; i < std::size(rows); ++i) {
        if (!lessNoCase(rows[i - 1].name, rows[i].name))
            return false;
    }
    return true;
}
static_assert(rowsSorted(), "header factory rows must be sorted without regard to case");

bool sameNameNoCase(const Row &row, const char *name, size_t len)
{
    if (row.len != len)
        return false;
    for (size_t i = 0; i < len; ++i) {
        if (asciiUpper(row.name[i]) != asciiUpper(name[i]))
            return false;
    }
    return true;
}

} // namespace

namespace Envolo {
namespace Headers {

Base *headerForName(const char *name, size_t len)
{
    if (!name || len == 0)
        return nullptr;
    // Only the rows that share the first letter are compared.
    const char first = asciiUpper(name[0]);
    const Row *row = std::lower_bound(std::begin(rows), std::end(rows), first,
                                      [](const Row &r, char c) { return asciiUpper(r.name[0]) < c; });
    for (; row != std::end(rows) && asciiUpper(row->name[0]) == first; ++row) {
        if (sameNameNoCase(*row, name, len))
            return row->create();
    }
    return nullptr;
}

Base *createHeader(const QByteArray &name)
{
    return headerForName(name.constData(), size_t(name.size()));
}

} // namespace Headers
} // namespace Envolo
