// SPDX-License-Identifier: LGPL-2.1-or-later
// The header factory: the one table of header names and the classes made for them.
#include <envolo/headers.h>

#include "headers_p.h"

#include <iterator>
#include <string>

namespace {

using namespace Envolo::Headers;

constexpr char asciiUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - ('a' - 'A')) : c;
}

template<typename T> Base *make()
{
    return new T;
}

struct Row
{
    constexpr Row(const char *n, Base *(*c)())
        : name(n), len(std::char_traits<char>::length(n)), create(c)
    {
    }
    const char *name;
    size_t len;
    Base *(*create)();
};

// Sorted without regard to case; a row out of order fails the build below.
constexpr Row rows[] = {
    { "Bcc", make<Bcc> },
    { "Cc", make<Cc> },
    { "Content-Description", make<ContentDescription> },
    { "Content-Disposition", make<ContentDisposition> },
    { "Content-ID", make<ContentID> },
    { "Content-Location", make<ContentLocation> },
    { "Content-Transfer-Encoding", make<ContentTransferEncoding> },
    { "Content-Type", make<ContentType> },
    { "Control", make<Control> },
    { "Date", make<Date> },
    { "Followup-To", make<FollowUpTo> },
    { "From", make<From> },
    { "In-Reply-To", make<InReplyTo> },
    { "Keywords", make<Keywords> },
    { "Lines", make<Lines> },
    { "Mail-Copies-To", make<MailCopiesTo> },
    { "Message-ID", make<MessageID> },
    { "MIME-Version", make<MIMEVersion> },
    { "Newsgroups", make<Newsgroups> },
    { "Organization", make<Organization> },
    { "References", make<References> },
    { "Reply-To", make<ReplyTo> },
    { "Return-Path", make<ReturnPath> },
    { "Sender", make<Sender> },
    { "Subject", make<Subject> },
    { "Supersedes", make<Supersedes> },
    { "To", make<To> },
    { "User-Agent", make<UserAgent> },
};

constexpr bool lessNoCase(const char *a, const char *b)
{
    for (; *a && asciiUpper(*a) == asciiUpper(*b); ++a, ++b) { }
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

constexpr size_t longestName()
{
    size_t longest = 0;
    for (const Row &row : rows)
        longest = row.len > longest ? row.len : longest;
    return longest;
}

constexpr size_t maxNameLength = longestName();

// The rows by name length: those of length n are order[start[n]] to order[start[n + 1] - 1].
// A name is compared only with the few rows as long as it.
struct LengthIndex
{
    unsigned char start[maxNameLength + 2] = {};
    unsigned char order[std::size(rows)] = {};
};

constexpr LengthIndex makeLengthIndex()
{
    LengthIndex index;
    for (const Row &row : rows)
        ++index.start[row.len + 1];
    for (size_t n = 1; n < std::size(index.start); ++n)
        index.start[n] = static_cast<unsigned char>(index.start[n] + index.start[n - 1]);
    unsigned char next[maxNameLength + 1] = {};
    for (size_t i = 0; i < std::size(rows); ++i) {
        const size_t n = rows[i].len;
        index.order[index.start[n] + next[n]++] = static_cast<unsigned char>(i);
    }
    return index;
}

constexpr LengthIndex lengthIndex = makeLengthIndex();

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
    if (!name || len == 0 || len > maxNameLength)
        return nullptr;
    for (int k = lengthIndex.start[len]; k < lengthIndex.start[len + 1]; ++k) {
        const Row &row = rows[lengthIndex.order[k]];
        if (sameNameNoCase(row, name, len))
            return row.create();
    }
    return nullptr;
}

Base *createHeader(const QByteArray &name)
{
    return headerForName(name.constData(), size_t(name.size()));
}

} // namespace Headers
} // namespace Envolo
