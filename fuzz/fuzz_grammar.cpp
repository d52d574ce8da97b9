// SPDX-License-Identifier: LGPL-2.1-or-later
// The readers of the header grammar on arbitrary header text: address lists, parameter lists,
// dates and phrases, and the lexical readers under them, each with LF and with CR LF line
// ends. The text is a view without a terminating NUL; every cursor must end inside it.
#include "fuzzcommon.h"

#include <envolo/headerparsing.h>
#include <envolo/types.h>

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstddef>
#include <cstdint>

namespace {

using namespace Envolo;
using FuzzUtil::check;

// Feeds one byte range, [begin, end), to a series of header readers and aborts when a reader
// leaves its cursor outside it. The group functions reset the cursor to begin before each reader,
// so none starts where another stopped, while some output variables carry over from call to call.
// Only parseDateTime()'s result is looked at, since refusing malformed text is a valid outcome.
// fuzzOne() builds the range and runs the groups twice, first with crlf false and then with it
// true.
struct Text
{
    const char *begin;
    const char *end;
};

// Both ends are allowed: a reader may consume nothing and stay at begin, or consume everything and
// stop at end.
void checkCursor(const Text &text, const char *scursor, const char *what)
{
    check(scursor >= text.begin && scursor <= text.end, what);
}

void addresses(const Text &text, bool crlf)
{
    const char *scursor = text.begin;
    QVector<Types::Address> list;
    HeaderParsing::parseAddressList(scursor, text.end, list, crlf);
    checkCursor(text, scursor, "parseAddressList");
    // The results are thrown away: the calls only have to survive whatever mailboxes the parser
    // accepted, and the value read back into again is not compared.
    for (const Types::Address &address : qAsConst(list)) {
        for (const Types::Mailbox &mailbox : address.mailboxes) {
            mailbox.prettyAddress(Types::Mailbox::QuotingIfNeeded);
            mailbox.addrSpec().asPrettyString();
            Types::Mailbox again;
            again.from7BitString(mailbox.as7BitString(QByteArray("UTF-8")));
        }
    }
    Types::Mailbox mailbox;
    scursor = text.begin;
    HeaderParsing::parseMailbox(scursor, text.end, mailbox, crlf);
    checkCursor(text, scursor, "parseMailbox");
    Types::AddrSpec addr;
    scursor = text.begin;
    HeaderParsing::parseAddrSpec(scursor, text.end, addr, crlf);
    checkCursor(text, scursor, "parseAddrSpec");
    scursor = text.begin;
    // addr still holds what parseAddrSpec() left in it, so this reader also meets an output that
    // is not fresh.
    HeaderParsing::parseAngleAddr(scursor, text.end, addr, crlf);
    checkCursor(text, scursor, "parseAngleAddr");
    QStringList route;
    scursor = text.begin;
    HeaderParsing::parseObsRoute(scursor, text.end, route, crlf, /*save=*/true);
    checkCursor(text, scursor, "parseObsRoute");
}

void parameters(const Text &text, bool crlf)
{
    const char *scursor = text.begin;
    QMap<QString, QString> map;
    QByteArray charset;
    HeaderParsing::parseParameterListWithCharset(scursor, text.end, map, charset, crlf);
    checkCursor(text, scursor, "parseParameterListWithCharset");
    scursor = text.begin;
    // Emptied so that the second reader does not add to the first one's parameters.
    map.clear();
    HeaderParsing::parseParameterList(scursor, text.end, map, crlf);
    checkCursor(text, scursor, "parseParameterList");
}

void dates(const Text &text, bool crlf)
{
    QDateTime result;
    const char *scursor = text.begin;
    // The date is formatted only after a successful parse; after a failure result need not hold a
    // date from this text.
    if (HeaderParsing::parseDateTime(scursor, text.end, result, crlf))
        result.toString(Qt::RFC2822Date);
    checkCursor(text, scursor, "parseDateTime");
    scursor = text.begin;
    HeaderParsing::parseQDateTime(scursor, text.end, result, crlf);
    checkCursor(text, scursor, "parseQDateTime");
    // Left uninitialised because they are pure outputs that nothing here reads, even when
    // parseTime() fails.
    int hour, min, sec;
    long zone;
    bool zoneKnown;
    scursor = text.begin;
    HeaderParsing::parseTime(scursor, text.end, hour, min, sec, zone, zoneKnown, crlf);
    checkCursor(text, scursor, "parseTime");
}

void lexical(const Text &text, bool crlf)
{
    QString string;
    QByteArray bytes;
    const char *scursor = text.begin;
    HeaderParsing::parsePhrase(scursor, text.end, string, crlf);
    checkCursor(text, scursor, "parsePhrase");
    scursor = text.begin;
    HeaderParsing::parseDotAtom(scursor, text.end, bytes, crlf);
    checkCursor(text, scursor, "parseDotAtom");
    scursor = text.begin;
    HeaderParsing::parseDomain(scursor, text.end, string, crlf);
    checkCursor(text, scursor, "parseDomain");
    scursor = text.begin;
    HeaderParsing::eatCFWS(scursor, text.end, crlf);
    checkCursor(text, scursor, "eatCFWS");
    // The readers that start behind their opening character.
    if (text.begin < text.end) {
        // For the text "(a)" the inner range is "a)". A text of one byte gives an empty range, and
        // the guard above keeps begin + 1 from passing end on an empty text. The checks use inner,
        // so a cursor that moves back onto the opening character fails too.
        const Text inner { text.begin + 1, text.end };
        scursor = inner.begin;
        HeaderParsing::parseComment(scursor, inner.end, string, crlf, /*save=*/true);
        checkCursor(inner, scursor, "parseComment");
        scursor = inner.begin;
        HeaderParsing::parseGenericQuotedString(scursor, inner.end, string, crlf, '"', '"');
        checkCursor(inner, scursor, "parseGenericQuotedString");
        QByteArray language, usedCS;
        scursor = inner.begin;
        HeaderParsing::parseEncodedWord(
            scursor, inner.end, string, language, usedCS, QByteArray(), /*forceCS=*/false);
        checkCursor(inner, scursor, "parseEncodedWord");
    }
    scursor = text.begin;
    // Like parseEncodedWord() and parseAtom(), this takes no crlf, so the second round repeats it
    // on identical arguments.
    HeaderParsing::parseToken(scursor, text.end, bytes,
        HeaderParsing::ParseTokenAllowEightBit | HeaderParsing::ParseTokenAllowSlash);
    checkCursor(text, scursor, "parseToken");
    scursor = text.begin;
    HeaderParsing::parseAtom(scursor, text.end, bytes, /*allow8Bit=*/true);
    checkCursor(text, scursor, "parseAtom");
}

} // namespace

void fuzzOne(const uint8_t *data, size_t size)
{
    const char *const begin = reinterpret_cast<const char *>(data);
    // The range covers the caller's bytes directly. Copying them into a QByteArray would put a NUL
    // behind the last one and hide a read past the end.
    const Text text { begin, begin + size };
    for (const bool crlf : { false, true }) {
        addresses(text, crlf);
        parameters(text, crlf);
        dates(text, crlf);
        lexical(text, crlf);
    }
}
