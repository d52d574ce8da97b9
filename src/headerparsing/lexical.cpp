// SPDX-License-Identifier: LGPL-2.1-or-later
// The smallest readers of structured header values: atoms, tokens, quoted strings,
// comments, phrases, dot-atoms and the skipping of white space and comments.
#include <envolo/headerparsing.h>

#include "charclasses_p.h"
#include "charsets_p.h"
#include "envolo_debug.h"
#include "grammar_p.h"

#include <algorithm>
#include <cstring>

namespace {

using Envolo::isEightBit;

void warnEightBit(char ch)
{
    qCDebug(ENVOLO_LOG) << "Tokenizer Warning:"
                        << "8Bit character '" << ch << "'";
}

void warnPrematureEnd()
{
    qCDebug(ENVOLO_LOG) << "Tokenizer Warning:"
                        << "Premature end of GenericQuotedString";
}

// Records the position of a quoted-string read; true when an earlier read that ran into the
// end already passed here, so this one will too.
bool joinsFailedRead(
    Envolo::HeaderParsing::ReadMemo &memo, const char *scursor, const char *const send)
{
    if (!memo.trackQuotedStrings)
        return false;
    if (!memo.quotedBase) {
        memo.quotedBase = scursor;
        memo.quotedVisited.assign(size_t(send - scursor), 0);
    }
    if (scursor < memo.quotedBase)
        return false;
    const size_t index = size_t(scursor - memo.quotedBase);
    if (index >= memo.quotedVisited.size())
        return false;
    if (memo.quotedVisited[index] != 0)
        return true;
    memo.quotedVisited[index] = 1;
    return false;
}

// Records the positions from @p from up to @p to of a quoted-string read, as joinsFailedRead()
// does for each; gives the first that an earlier read which ran into the end already passed
// (the positions behind it are left unrecorded), or @p to.
const char *firstJoinedPosition(Envolo::HeaderParsing::ReadMemo &memo, const char *from,
    const char *const to, const char *const send)
{
    if (!memo.trackQuotedStrings || from == to)
        return to;
    if (!memo.quotedBase) {
        memo.quotedBase = from;
        memo.quotedVisited.assign(size_t(send - from), 0);
    }
    // Positions before the base and from the end of the marks on are not recorded.
    const char *const first = std::max(from, memo.quotedBase);
    const char *const last
        = std::min(to, memo.quotedBase + std::ptrdiff_t(memo.quotedVisited.size()));
    if (first >= last)
        return to;
    char *const marks = memo.quotedVisited.data() + (first - memo.quotedBase);
    const size_t count = size_t(last - first);
    const auto *joined = static_cast<const char *>(memchr(marks, 1, count));
    const size_t fresh = joined ? size_t(joined - marks) : count;
    memset(marks, 1, fresh);
    return joined ? first + fresh : to;
}

// Whether a quoted-string read takes @p ch as it is, with nothing to look at behind it.
constexpr bool isPlainQuotedByte(char ch, char openChar, char closeChar)
{
    return ch != closeChar && ch != openChar && ch != '\r' && ch != '\n' && ch != '\\' && ch != '='
        && !isEightBit(ch);
}

// The readers of one quoted-string step behind a special byte; false ends the read as failed.

// Behind a CR: CR LF and a blank is a fold, of which only the blank is kept.
bool readAfterCR(const char *&scursor, const char *const send, QString &result)
{
    if (scursor == send) {
        warnPrematureEnd();
        return false;
    }
    if (*scursor != '\n') {
        qCDebug(ENVOLO_LOG) << "Tokenizer Warning:"
                            << "Lonely CR character";
        result += QLatin1Char('\r');
        return true;
    }
    ++scursor;
    if (scursor == send) {
        warnPrematureEnd();
        return false;
    }
    if (Envolo::isBlank(*scursor)) {
        result += QLatin1Char(*scursor++);
        return true;
    }
    qCDebug(ENVOLO_LOG) << "Tokenizer Warning:"
                        << "Non-folding CRLF";
    result += QLatin1String("\r\n");
    return true;
}

// Behind an LF: with LF line ends, LF and a blank is a fold.
bool readAfterLF(const char *&scursor, const char *const send, QString &result, bool crlf)
{
    if (scursor == send) {
        warnPrematureEnd();
        return false;
    }
    if (!crlf && Envolo::isBlank(*scursor)) {
        result += QLatin1Char(*scursor++);
        return true;
    }
    qCDebug(ENVOLO_LOG) << "Tokenizer Warning:"
                        << "Lonely LF character";
    result += QLatin1Char('\n');
    return true;
}

// Behind a backslash: the next byte, whatever it is.
bool readQuotedPair(const char *&scursor, const char *const send, QString &result)
{
    if (scursor == send) {
        warnPrematureEnd();
        return false;
    }
    if (isEightBit(*scursor))
        warnEightBit(*scursor);
    result += QLatin1Char(*scursor++);
    return true;
}

// From behind the first byte of a run of 8-bit bytes: the run, as UTF-8 when it reads so.
void readEightBitRun(const char *&scursor, const char *const send, QString &result)
{
    const char *const start = scursor - 1;
    while (scursor != send && isEightBit(*scursor))
        ++scursor;
    for (const char *p = start; p != scursor; ++p)
        warnEightBit(*p);
    result += Envolo::eightBitText(start, int(scursor - start));
}

// Behind an "=": an encoded word if one starts here, else the "=" itself.
bool readAfterEquals(const char *&scursor, const char *const send, QString &result,
    Envolo::HeaderParsing::ReadMemo &memo, bool track)
{
    if (scursor == send)
        return false;
    if (*scursor == '?') {
        const char *const behindEquals = scursor;
        QString decoded;
        QByteArray language;
        QByteArray charset;
        if (Envolo::HeaderParsing::readEncodedWord(scursor, send, decoded, language, charset,
                QByteArray(), /*forceCS=*/false, memo,
                /*insideQuotes=*/track)) {
            result += decoded;
            // White space between two adjacent encoded words vanishes.
            if (send - scursor >= 3 && scursor[0] == ' ' && scursor[1] == '=' && scursor[2] == '?')
                ++scursor;
            return true;
        }
        if (memo.doomed) {
            memo.doomed = false;
            scursor = send;
            return false;
        }
        scursor = behindEquals;
    }
    result += QLatin1Char('=');
    return true;
}

// A phrase being read: words joined by single spaces, adjacent encoded words by none.
struct PhraseBuilder
{
    QString &result;
    bool found = false;
    bool lastWasEncodedWord = false;
    const char *lastGood = nullptr; // behind the last word, comment or dot read

    void addWord(const QString &word, bool encoded, const char *behind)
    {
        if (found && !(encoded && lastWasEncodedWord))
            result += QLatin1Char(' ');
        result += word;
        found = true;
        lastWasEncodedWord = encoded;
        lastGood = behind;
    }
};

// An encoded word or an atom (8-bit bytes allowed) from behind its first byte; false when
// neither starts there (the cursor is then on that byte).
bool readPhraseWord(const char *&scursor, const char *const send, PhraseBuilder &phrase,
    Envolo::HeaderParsing::ReadMemo &memo)
{
    if (scursor[-1] == '=') {
        const char *const behindEquals = scursor;
        QString decoded;
        QByteArray language;
        QByteArray charset;
        if (Envolo::HeaderParsing::readEncodedWord(
                scursor, send, decoded, language, charset, QByteArray(), /*forceCS=*/false, memo)) {
            phrase.addWord(decoded, /*encoded=*/true, scursor);
            return true;
        }
        scursor = behindEquals;
    }
    --scursor;
    QPair<const char *, int> atom;
    if (!Envolo::HeaderParsing::parseAtom(scursor, send, atom, /*allow8Bit=*/true))
        return false;
    phrase.addWord(Envolo::eightBitText(atom.first, atom.second), /*encoded=*/false, scursor);
    return true;
}

} // namespace

namespace Envolo {
namespace HeaderParsing {

bool parseAtom(const char *&scursor, const char *const send, QByteArray &result, bool allow8Bit)
{
    QPair<const char *, int> view;
    if (!parseAtom(scursor, send, view, allow8Bit))
        return false;
    result = QByteArray(view.first, view.second);
    return true;
}

bool parseAtom(
    const char *&scursor, const char *const send, QPair<const char *, int> &result, bool allow8Bit)
{
    const char *const start = scursor;
    while (scursor != send) {
        const char ch = *scursor;
        if (isAText(ch)) {
            ++scursor;
        } else if (allow8Bit && isEightBit(ch)) {
            warnEightBit(ch);
            ++scursor;
        } else {
            break;
        }
    }
    result = qMakePair(start, int(scursor - start));
    return scursor != start;
}

bool parseToken(
    const char *&scursor, const char *const send, QByteArray &result, ParseTokenFlags flags)
{
    QPair<const char *, int> view;
    if (!parseToken(scursor, send, view, flags))
        return false;
    result = QByteArray(view.first, view.second);
    return true;
}

bool parseToken(const char *&scursor, const char *const send, QPair<const char *, int> &result,
    ParseTokenFlags flags)
{
    const char *const start = scursor;
    while (scursor != send) {
        const char ch = *scursor;
        if (isTText(ch) || (ch == '/' && (flags & ParseTokenAllowSlash))) {
            ++scursor;
        } else if (isEightBit(ch) && (flags & ParseTokenAllowEightBit)) {
            warnEightBit(ch);
            ++scursor;
        } else {
            break;
        }
    }
    result = qMakePair(start, int(scursor - start));
    return scursor != start;
}

bool parseGenericQuotedString(const char *&scursor, const char *const send, QString &result,
    bool crlf, char openChar, char closeChar)
{
    ReadMemo memo;
    return readGenericQuotedString(scursor, send, result, crlf, openChar, closeChar, memo);
}

bool readGenericQuotedString(const char *&scursor, const char *const send, QString &result,
    bool crlf, char openChar, char closeChar, ReadMemo &memo)
{
    // Only double-quoted reads are tracked: a comment read ends on other bytes.
    const bool track = openChar == '"' && closeChar == '"';
    while (scursor != send) {
        // A run of plain bytes is appended at once.
        const char *runEnd = scursor;
        while (runEnd != send && isPlainQuotedByte(*runEnd, openChar, closeChar))
            ++runEnd;
        if (runEnd != scursor) {
            const char *const joined
                = track ? firstJoinedPosition(memo, scursor, runEnd, send) : runEnd;
            result.append(QLatin1String(scursor, int(joined - scursor)));
            if (joined != runEnd) {
                scursor = send;
                return false;
            }
            scursor = runEnd;
            if (scursor == send)
                break;
        }
        if (track && joinsFailedRead(memo, scursor, send)) {
            scursor = send;
            return false;
        }
        const char ch = *scursor++;
        if (ch == closeChar || ch == openChar)
            return true; // the caller tells which by the byte in front of the cursor

        bool go = true;
        switch (ch) {
        case '\r':
            go = readAfterCR(scursor, send, result);
            break;
        case '\n':
            go = readAfterLF(scursor, send, result, crlf);
            break;
        case '\\':
            go = readQuotedPair(scursor, send, result);
            break;
        case '=':
            go = readAfterEquals(scursor, send, result, memo, track);
            break;
        default:
            if (isEightBit(ch))
                readEightBitRun(scursor, send, result);
            else
                result += QLatin1Char(ch);
            break;
        }
        if (!go)
            return false;
    }
    return false;
}

bool parseComment(
    const char *&scursor, const char *const send, QString &result, bool crlf, bool save)
{
    ReadMemo memo;
    return readComment(scursor, send, result, crlf, save, memo);
}

bool readComment(const char *&scursor, const char *const send, QString &result, bool crlf,
    bool save, ReadMemo &memo)
{
    // Nesting is counted, not recursed into: input decides how deep it goes.
    int depth = 1;
    QString pending; // text of comments opened but not yet closed
    const char *const start = scursor;
    const char *afterLastClose = nullptr;

    while (depth > 0) {
        QString part;
        if (!readGenericQuotedString(scursor, send, part, crlf, '(', ')', memo)) {
            scursor = afterLastClose ? afterLastClose : start;
            return false;
        }
        if (scursor[-1] == '(') {
            if (save) {
                pending += part;
                pending += QLatin1Char('(');
            }
            ++depth;
        } else {
            if (save) {
                result += pending;
                result += part;
                if (depth > 1)
                    result += QLatin1Char(')');
                pending.clear();
            }
            --depth;
            afterLastClose = scursor;
        }
    }
    return true;
}

void eatCFWS(const char *&scursor, const char *const send, bool crlf)
{
    if (scursor == send || !mayStartCFWS(*scursor))
        return;
    ReadMemo memo;
    skipCFWSFrom(scursor, send, crlf, memo);
}

void skipCFWSFrom(const char *&scursor, const char *const send, bool crlf, ReadMemo &memo)
{
    while (scursor != send) {
        const char *const here = scursor;
        const char ch = *scursor++;
        if (isWhiteSpace(ch))
            continue;
        if (ch == '(') {
            QString unused;
            if (readComment(scursor, send, unused, crlf, /*save=*/false, memo))
                continue;
        }
        scursor = here;
        return;
    }
}

bool parsePhrase(const char *&scursor, const char *const send, QString &result, bool crlf)
{
    ReadMemo memo;
    return readPhrase(scursor, send, result, crlf, memo);
}

bool readPhrase(
    const char *&scursor, const char *const send, QString &result, bool crlf, ReadMemo &memo)
{
    PhraseBuilder phrase { result };
    while (scursor != send) {
        const char ch = *scursor++;
        bool stop = false;
        switch (ch) {
        case '"': {
            QString text;
            if (!readGenericQuotedString(scursor, send, text, crlf, '"', '"', memo)) {
                // The input ended inside the quotes: keep what was read.
                if (!phrase.found)
                    return false;
                result += QLatin1Char(' ');
                result += text;
                return true;
            }
            phrase.addWord(text, /*encoded=*/false, scursor);
            break;
        }
        case '(': {
            QString unused;
            stop = !readComment(scursor, send, unused, crlf, /*save=*/false, memo);
            if (!stop) {
                phrase.lastGood = scursor;
                phrase.lastWasEncodedWord = false;
            }
            break;
        }
        case '.':
            if (!phrase.found) {
                --scursor;
                return false;
            }
            result += (scursor != send && isBlank(*scursor)) ? QLatin1String(". ")
                                                             : QLatin1String(".");
            phrase.lastGood = scursor;
            break;
        default:
            stop = !readPhraseWord(scursor, send, phrase, memo);
            break;
        }

        if (stop) {
            if (!phrase.found)
                return false;
            scursor = phrase.lastGood;
            return true;
        }
        skipWhiteSpace(scursor, send);
    }
    return phrase.found;
}

bool readDotAtomRange(
    const char *&scursor, const char *const send, QPair<const char *, int> &result, bool crlf)
{
    eatCFWS(scursor, send, crlf);
    QPair<const char *, int> atom;
    if (!parseAtom(scursor, send, atom, /*allow8Bit=*/false))
        return false;
    // Atoms and dots stand side by side, so the dot-atom is the one range they cover.
    const char *const start = atom.first;
    const char *lastGood = scursor;
    while (scursor != send && *scursor == '.') {
        ++scursor;
        if (scursor == send || !isAText(*scursor)) {
            // A dot must be followed by an atom; leave it to the caller.
            scursor = lastGood;
            break;
        }
        parseAtom(scursor, send, atom, /*allow8Bit=*/false);
        lastGood = scursor;
    }
    result = qMakePair(start, int(lastGood - start));
    return true;
}

bool parseDotAtom(const char *&scursor, const char *const send, QByteArray &result, bool crlf)
{
    QPair<const char *, int> range;
    if (!readDotAtomRange(scursor, send, range, crlf))
        return false;
    result.append(range.first, range.second);
    return true;
}

} // namespace HeaderParsing
} // namespace Envolo
