// SPDX-License-Identifier: LGPL-2.1-or-later
// Internal forms of the lexical readers (not installed). They share a ReadMemo over one
// input, so that hostile input (unclosed encoded words or quoted strings repeated thousands
// of times) is not read again from every position: what one read proved about the rest of
// the input spares the later reads.
#ifndef ENVOLO_GRAMMAR_P_H
#define ENVOLO_GRAMMAR_P_H

#include <QByteArray>
#include <QMap>
#include <QString>

#include <envolo/types.h>

#include <vector>

namespace Envolo {
namespace HeaderParsing {

/// Facts about one input, valid only for that input; keep one per top-level parse.
struct ReadMemo
{
    /// An encoded word that starts here or later cannot be closed before the end of the
    /// input: once one read ran into the end, every later one would as well.
    const char *encodedWordsFailFrom = nullptr;

    /// With trackQuotedStrings, every position where a double-quoted read fetched a byte.
    /// Reads only move forward and a closed string is never entered again, so meeting such a
    /// position means joining a read that has already run into the end.
    bool trackQuotedStrings = false;
    const char *quotedBase = nullptr;
    /// One byte per position from quotedBase on, non-zero once visited: a run is looked up and
    /// marked with memchr and memset.
    std::vector<char> quotedVisited;

    /// The last search for the "?=" closing an encoded word: the first one at or after
    /// closeSearchFrom starts at closeAt (null: there is none).
    bool closeSearched = false;
    const char *closeSearchFrom = nullptr;
    const char *closeAt = nullptr;

    /// Set when a word inside a tracked quoted read would only lead where an earlier read
    /// ran into the end; the word is then not decoded and the read fails at once.
    bool doomed = false;

    /// Whether a tracked quoted read that ran into the end fetched a byte at @p pos.
    bool quotedReadFailedAt(const char *pos) const
    {
        if (!quotedBase || pos < quotedBase)
            return false;
        const size_t index = size_t(pos - quotedBase);
        return index < quotedVisited.size() && quotedVisited[index] != 0;
    }
};

// The readers below are the public parse…() functions over a shared memo: each returns and
// leaves the cursor as its public form states.

/// With @p insideQuotes, a word read by a tracked quoted read (see ReadMemo::doomed).
bool readEncodedWord(const char *&scursor, const char *const send, QString &result,
    QByteArray &language, QByteArray &usedCS, const QByteArray &defaultCS, bool forceCS,
    ReadMemo &memo, bool insideQuotes = false);
bool readGenericQuotedString(const char *&scursor, const char *const send, QString &result,
    bool crlf, char openChar, char closeChar, ReadMemo &memo);
bool readComment(const char *&scursor, const char *const send, QString &result, bool crlf,
    bool save, ReadMemo &memo);
/// skipCFWS() from a byte that may start white space or a comment.
void skipCFWSFrom(const char *&scursor, const char *const send, bool crlf, ReadMemo &memo);
/// Whether white space or a comment may start at @p ch.
constexpr bool mayStartCFWS(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '(';
}
/// Most calls stand on a byte that starts neither, and leave at once without a call.
inline void skipCFWS(const char *&scursor, const char *const send, bool crlf, ReadMemo &memo)
{
    if (scursor != send && mayStartCFWS(*scursor))
        skipCFWSFrom(scursor, send, crlf, memo);
}
/// Moves the cursor over the empty elements between two list elements: comments, white space
/// and the bytes of @p separators in any number and order. False when that reaches the end.
inline bool skipListSeparators(
    const char *&scursor, const char *const send, const char *separators, bool crlf, ReadMemo &memo)
{
    for (;;) {
        skipCFWS(scursor, send, crlf, memo);
        if (scursor == send)
            return false;
        const char *separator = separators;
        while (*separator && *separator != *scursor)
            ++separator;
        if (!*separator)
            return true;
        ++scursor;
    }
}
/// parseDotAtom() that hands back the range of the dot-atom in the input instead of a copy.
bool readDotAtomRange(
    const char *&scursor, const char *const send, QPair<const char *, int> &result, bool crlf);
bool readPhrase(
    const char *&scursor, const char *const send, QString &result, bool crlf, ReadMemo &memo);
bool readAngleAddr(const char *&scursor, const char *const send, Types::AddrSpec &result, bool crlf,
    ReadMemo &memo);
/// parseParameterListWithCharset(), also telling which values still hold the encoded text of
/// an extended value because its charset has no codec: @p undecoded maps their names to that
/// charset.
bool readParameterList(const char *&scursor, const char *const send, QMap<QString, QString> &result,
    QByteArray &charset, QMap<QString, QByteArray> &undecoded, bool crlf);

} // namespace HeaderParsing
} // namespace Envolo

#endif
