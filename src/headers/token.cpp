// SPDX-License-Identifier: LGPL-2.1-or-later
// Headers holding one token, a list of phrases or one dot-atom, and their concrete headers:
// Content-Transfer-Encoding, Keywords and MIME-Version.
#include <envolo/headers.h>

#include <envolo/headerparsing.h>
#include <envolo/util.h>

#include "envolo_debug.h"
#include "headerparsing/grammar_p.h"
#include "headers_p.h"
#include "headertext_p.h"

namespace {

// Pairs an encoding with its wire name: parse() searches by name, setEncoding() by value. Both
// scans stop at the null name, so that entry must stay last.
struct EncodingName
{
    const char *name;
    Envolo::Headers::contentEncoding encoding;
};

// The names as written on the wire, in the order they are recognised.
const EncodingName encodingNames[] = {
    { "7Bit", Envolo::Headers::Enc7Bit },
    { "8Bit", Envolo::Headers::Enc8Bit },
    { "quoted-printable", Envolo::Headers::EncQuotedPrintable },
    { "base64", Envolo::Headers::EncBase64 },
    { "x-uuencode", Envolo::Headers::EncUuencode },
    { "binary", Envolo::Headers::EncBinary },
    { nullptr, Envolo::Headers::Enc7Bit },
};

} // namespace

namespace Envolo {
namespace Headers {
namespace Generics {

// ---- Token ----

Token::Token() : Structured(new TokenPrivate) { }

// Takes over a record made by a derived class, such as ContentTransferEncodingPrivate, so that one
// allocation holds the fields of both.
Token::Token(TokenPrivate *dd) : Structured(dd) { }

Token::~Token()
{
    // After a derived destructor has dropped the record, d_ptr is null here and deleting null does
    // nothing.
    dropRecord<TokenPrivate>(d_ptr);
}

// An empty token gives an empty array even with @p withName, so no line holds a bare name.
QByteArray Token::as7BitString(bool withName) const
{
    if (isEmpty())
        return QByteArray();
    Q_D(const Token);
    if (!withName)
        return d->token;
    QByteArray line = headerLineStart(*this, withName, d->token.size());
    line += d->token;
    return line;
}

void Token::clear()
{
    Q_D(Token);
    // Left in place, this text would be written back for the header now emptied.
    d->textAsRead.clear();
    d->token.clear();
}

bool Token::isEmpty() const
{
    Q_D(const Token);
    return d->token.isEmpty();
}

QByteArray Token::token() const
{
    Q_D(const Token);
    return d->token;
}

void Token::setToken(const QByteArray &token)
{
    Q_D(Token);
    // A line break would start another line of the head: "base64\r\nX: y" is cut to "base64".
    d->token = upToLineBreak(token);
}

// Clears first, so a failed read leaves no former token. Blanks and comments around the token are
// skipped, so "(a) base64 (b)" gives "base64"; anything else after it is only logged and the
// result stays true.
bool Token::parse(const char *&scursor, const char *const send, bool crlf)
{
    clear();
    HeaderParsing::eatCFWS(scursor, send, crlf);
    if (scursor == send)
        return false;
    QPair<const char *, int> token;
    if (!HeaderParsing::parseToken(scursor, send, token, HeaderParsing::ParseTokenNoFlag))
        return false;
    Q_D(Token);
    // Copies the bytes, which the pair gives only as pointer and length. The copy ends in a NUL,
    // which the name comparison in ContentTransferEncoding::parse() needs.
    d->token = QByteArray(token.first, token.second);
    HeaderParsing::eatCFWS(scursor, send, crlf);
    if (scursor != send) {
        qCDebug(ENVOLO_LOG)
            << "Tokenizer Warning:"
            << "trailing garbage after token in header allowing only a single token!";
    }
    return true;
}

// ---- PhraseList ----

PhraseList::PhraseList() : Structured(new PhraseListPrivate) { }

PhraseList::~PhraseList()
{
    dropRecord<PhraseListPrivate>(d_ptr);
}

QByteArray PhraseList::as7BitString(bool withName) const
{
    if (isEmpty())
        return QByteArray();
    Q_D(const PhraseList);
    QByteArray result = withName ? typeIntro() : QByteArray();
    for (int i = 0; i < d->phrases.size(); ++i) {
        if (i > 0)
            result += ", ";
        appendRFC2047Text(result, d->phrases.at(i), d->rfc2047Charset, /*addressMode=*/false);
    }
    return result;
}

QString PhraseList::asUnicodeString() const
{
    Q_D(const PhraseList);
    return d->phrases.join(QLatin1String(", "));
}

void PhraseList::clear()
{
    Q_D(PhraseList);
    d->textAsRead.clear();
    d->phrases.clear();
}

bool PhraseList::isEmpty() const
{
    Q_D(const PhraseList);
    return d->phrases.isEmpty();
}

QStringList PhraseList::phrases() const
{
    Q_D(const PhraseList);
    return d->phrases;
}

// Also true when no phrase is found, since the loop then ends at once. On failure the phrases
// already read stay in the list.
bool PhraseList::parse(const char *&scursor, const char *const send, bool crlf)
{
    Q_D(PhraseList);
    d->phrases.clear();
    HeaderParsing::ReadMemo memo; // one for all phrases: hostile words are read only once
    // Empty elements (",,", a leading or trailing comma) are skipped.
    while (HeaderParsing::skipListSeparators(scursor, send, ",", crlf, memo)) {
        QString phrase;
        if (!HeaderParsing::readPhrase(scursor, send, phrase, crlf, memo))
            return false;
        d->phrases.append(phrase);
    }
    return true;
}

// ---- DotAtom ----

DotAtom::DotAtom() : Structured(new DotAtomPrivate) { }

DotAtom::~DotAtom()
{
    dropRecord<DotAtomPrivate>(d_ptr);
}

QByteArray DotAtom::as7BitString(bool withName) const
{
    if (isEmpty())
        return QByteArray();
    Q_D(const DotAtom);
    if (!withName)
        return d->dotAtom;
    QByteArray line = headerLineStart(*this, withName, d->dotAtom.size());
    line += d->dotAtom;
    return line;
}

// Takes one character a byte up to the first NUL, so the three bytes 'a', NUL, 'b' give "a". A
// null array gives a null string, not merely an empty one.
QString DotAtom::asUnicodeString() const
{
    Q_D(const DotAtom);
    if (d->dotAtom.isNull())
        return QString();
    return QString::fromLatin1(
        d->dotAtom.constData(), int(qstrnlen(d->dotAtom.constData(), uint(d->dotAtom.size()))));
}

void DotAtom::clear()
{
    Q_D(DotAtom);
    d->textAsRead.clear();
    d->dotAtom.clear();
}

bool DotAtom::isEmpty() const
{
    Q_D(const DotAtom);
    return d->dotAtom.isEmpty();
}

// Stores the dot-atom only once it is read whole: a failure leaves the former value, unlike
// Token::parse(), which clears first. Trailing text is only logged.
bool DotAtom::parse(const char *&scursor, const char *const send, bool crlf)
{
    QByteArray dotAtom;
    if (!HeaderParsing::parseDotAtom(scursor, send, dotAtom, crlf))
        return false;
    Q_D(DotAtom);
    d->dotAtom = dotAtom;
    HeaderParsing::eatCFWS(scursor, send, crlf);
    if (scursor != send) {
        qCDebug(ENVOLO_LOG)
            << "Tokenizer Warning:"
            << "trailing garbage after dot-atom in header allowing only a single dot-atom!";
    }
    return true;
}

} // namespace Generics

// ---- ContentTransferEncoding ----

ContentTransferEncoding::ContentTransferEncoding()
    : Generics::Token(new ContentTransferEncodingPrivate)
{
}

ContentTransferEncoding::~ContentTransferEncoding()
{
    dropRecord<ContentTransferEncodingPrivate>(d_ptr);
}

// Back to the state of a new header. parse() counts on it: for an unknown name its search sets
// neither field.
void ContentTransferEncoding::clear()
{
    Q_D(ContentTransferEncoding);
    d->encoding = Enc7Bit;
    d->decoded = true;
    Generics::Token::clear();
}

const char *ContentTransferEncoding::type() const
{
    return staticType();
}

const char *ContentTransferEncoding::staticType()
{
    return "Content-Transfer-Encoding";
}

contentEncoding ContentTransferEncoding::encoding() const
{
    Q_D(const ContentTransferEncoding);
    return d->encoding;
}

// Sets the encoding and the name written for it, but leaves decoded alone, which tells the state
// of the body. For a value outside the table the former token stays.
void ContentTransferEncoding::setEncoding(contentEncoding encoding)
{
    Q_D(ContentTransferEncoding);
    d->encoding = encoding;
    for (const EncodingName *entry = encodingNames; entry->name; ++entry) {
        if (entry->encoding == encoding) {
            // The name stays in the table: one copy per header would be one allocation more
            // for every part of a message.
            setToken(QByteArray::fromRawData(entry->name, int(qstrlen(entry->name))));
            return;
        }
    }
}

bool ContentTransferEncoding::isDecoded() const
{
    Q_D(const ContentTransferEncoding);
    return d->decoded;
}

void ContentTransferEncoding::setDecoded(bool decoded)
{
    Q_D(ContentTransferEncoding);
    d->decoded = decoded;
}

// After parse() reads "base64" the body is still encoded, so decoded is false and so is this;
// setDecoded(true) makes it true. With 7bit, 8bit or binary it is false either way.
bool ContentTransferEncoding::needToEncode() const
{
    Q_D(const ContentTransferEncoding);
    // A decoded body labelled uuencode is encoded too: written raw, it would decode to nothing.
    return d->decoded
        && (d->encoding == EncQuotedPrintable || d->encoding == EncBase64
            || d->encoding == EncUuencode);
}

bool ContentTransferEncoding::parse(const char *&scursor, const char *const send, bool crlf)
{
    clear();
    if (!Generics::Token::parse(scursor, send, crlf))
        return false;
    Q_D(ContentTransferEncoding);
    // An unknown name keeps 7bit, decoded, and is written back as it came.
    for (const EncodingName *entry = encodingNames; entry->name; ++entry) {
        // Case is ignored: "BASE64" finds EncBase64, while the token keeps its spelling.
        if (qstricmp(d->token.constData(), entry->name) == 0) {
            d->encoding = entry->encoding;
            // Binary counts as not decoded here, like quoted-printable, base64 and x-uuencode,
            // until setDecoded() says otherwise.
            d->decoded = entry->encoding == Enc7Bit || entry->encoding == Enc8Bit;
            break;
        }
    }
    return true;
}

// ---- Keywords ----

Keywords::Keywords() = default;

Keywords::~Keywords() = default;

// Answers through an object what staticType() answers without one; with a single literal the two
// cannot differ.
const char *Keywords::type() const
{
    return staticType();
}

const char *Keywords::staticType()
{
    return "Keywords";
}

// ---- MIMEVersion ----

MIMEVersion::MIMEVersion() = default;

MIMEVersion::~MIMEVersion() = default;

const char *MIMEVersion::type() const
{
    return staticType();
}

// The record of a dot-atom names no plain form, so appendUnreadPlainValue() never copies an unread
// value of this header.
const char *MIMEVersion::staticType()
{
    return "MIME-Version";
}

} // namespace Headers
} // namespace Envolo
