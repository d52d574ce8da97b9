// SPDX-License-Identifier: LGPL-2.1-or-later
// The header factory: the one table of header names and the classes made for them.
#include <envolo/headers.h>

#include "headers_p.h"

#include <QtEndian>

#include <cstring>
#include <iterator>
#include <string>

namespace {

using namespace Envolo::Headers;

// Usable at compile time, which the sort check below needs, and independent of the locale.
// Characters other than a to z pass through unchanged.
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
        // The comparison is strict, so a name entered twice fails the build as well.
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

// A name as little-endian 8-byte words, so that a name read from a head is compared with a
// row a word at a time: OR-ing `letters` (0x20 at each letter of the row) into the name's
// words folds its letters to lower case, and every other byte must be the row's own.
constexpr size_t nameWords = (maxNameLength + 7) / 8;

struct FoldedName
{
    quint64 lower[nameWords] = {};
    quint64 letters[nameWords] = {};
};

constexpr bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

struct FoldedRows
{
    FoldedName names[std::size(rows)];
};

constexpr FoldedRows makeFoldedRows()
{
    FoldedRows folded;
    for (size_t r = 0; r < std::size(rows); ++r) {
        for (size_t i = 0; i < rows[r].len; ++i) {
            const char c = rows[r].name[i];
            const unsigned shift = 8 * (i % 8);
            const quint64 letter = isAsciiLetter(c) ? 0x20 : 0;
            folded.names[r].lower[i / 8] |= (quint64(uchar(c)) | letter) << shift;
            folded.names[r].letters[i / 8] |= letter << shift;
        }
    }
    return folded;
}

constexpr FoldedRows foldedRows = makeFoldedRows();

// The @p len (at most maxNameLength) bytes at @p name as (len + 7) / 8 words, zero behind
// the end.
void loadWords(const char *name, size_t len, quint64 (&words)[nameWords])
{
    for (size_t k = 0; 8 * k < len; ++k) {
        unsigned char bytes[8] = {};
        std::memcpy(bytes, name + 8 * k, qMin<size_t>(8, len - 8 * k));
        words[k] = qFromLittleEndian<quint64>(bytes);
    }
}

// Whether the name of @p len bytes in @p words is @p row's, without regard to ASCII case.
bool sameNameNoCase(const FoldedName &row, const quint64 (&words)[nameWords], size_t len)
{
    for (size_t k = 0; 8 * k < len; ++k) {
        if ((words[k] | row.letters[k]) != row.lower[k])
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
    quint64 words[nameWords] = {};
    loadWords(name, len, words);
    for (int k = lengthIndex.start[len]; k < lengthIndex.start[len + 1]; ++k) {
        const int row = lengthIndex.order[k];
        if (sameNameNoCase(foldedRows.names[row], words, len))
            return rows[row].create();
    }
    return nullptr;
}

Base *createHeader(const QByteArray &name)
{
    return headerForName(name.constData(), size_t(name.size()));
}

} // namespace Headers
} // namespace Envolo
