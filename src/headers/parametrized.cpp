// SPDX-License-Identifier: LGPL-2.1-or-later
// Headers with parameters: the parameter writer and its encodings of non-ASCII values,
// Content-Type and Content-Disposition.
#include <envolo/headers.h>

#include <envolo/headerparsing.h>
#include <envolo/util.h>

#include "charclasses_p.h"
#include "charsets_p.h"
#include "envolo_debug.h"
#include "headerparsing/grammar_p.h"
#include "headers_p.h"
#include "headertext_p.h"

#include <QTextCodec>

#include <algorithm>

namespace {

using namespace Envolo::Headers;

// Bytes that an extended value writes as "%XX": every byte that is no attribute character
// (a token character other than "*", "'" and "%"), and the full stop, which file names have
// always been written with.
bool needsPercent(unsigned char c)
{
    return !Envolo::isTText(char(c)) || c == '*' || c == '\'' || c == '%' || c == '.';
}

// Whether @p charset can stand in front of an extended value: a token without apostrophe.
bool isCharsetLabel(const QByteArray &charset)
{
    return !charset.isEmpty() && std::all_of(charset.cbegin(), charset.cend(), [](char c) {
        return Envolo::isTText(c) && c != '\'';
    });
}

// @p text in @p charset, which @p label then names. Where @p charset has no codec or cannot
// stand as a label (a header read from the wire may have none of its own), the locale's
// charset is taken; UTF-8 where that does not give @p text back (characters it cannot hold).
QByteArray extendedValueBytes(const QString &text, const QByteArray &charset, QByteArray &label)
{
    QTextCodec *codec = isCharsetLabel(charset) ? Envolo::codecForCharset(charset) : nullptr;
    label = charset;
    if (!codec) {
        codec = QTextCodec::codecForLocale();
        label = codec->name();
    }
    // A UTF-16 or UTF-32 value without its byte-order mark reads in the wrong order.
    const QByteArray name = codec->name();
    const bool mark = name == "UTF-16" || name == "UTF-32";
    QTextCodec::ConverterState state(
        mark ? QTextCodec::DefaultConversion : QTextCodec::IgnoreHeader);
    const QByteArray bytes = codec->fromUnicode(text.constData(), text.size(), &state);
    if (isCharsetLabel(label) && state.invalidChars == 0 && codec->toUnicode(bytes) == text)
        return bytes;
    label = QByteArrayLiteral("utf-8");
    return text.toUtf8();
}

// The extended form charset''%XX... of @p value up to its first NUL character (nothing behind
// it is written, so that no line break behind it reaches the head); null when that leaves
// nothing, as an empty extended value reads back as no value.
QByteArray encodeRFC2231Value(const QString &value, const QByteArray &charset)
{
    const int nul = value.indexOf(QChar(0));
    const QString text = nul < 0 ? value : value.left(nul);
    if (text.isEmpty())
        return QByteArray();

    QByteArray label;
    const QByteArray bytes = extendedValueBytes(text, charset, label);
    static const char hex[] = "0123456789ABCDEF";
    QByteArray result = label + "''";
    result.reserve(result.size() + 3 * bytes.size());
    for (const char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        if (needsPercent(c)) {
            result += '%';
            result += hex[c >> 4];
            result += hex[c & 0xF];
        } else {
            result += char(c);
        }
    }
    return result;
}

// Appends the name to write for @p key, so that a reader takes it for @p key and no other
// parameter; false, with nothing appended, when no form reads back as @p key. A key the reader
// would change (one ending in "*" or in "*" and a number, or an empty one, read from "name**=" and
// the like) is written as the first section of itself.
bool appendWrittenName(QByteArray &out, const QString &key)
{
    if (!std::all_of(key.cbegin(), key.cend(),
            [](QChar c) { return c.unicode() < 0x80 && Envolo::isTText(char(c.unicode())); }))
        return false;
    const int start = out.size();
    out.resize(start + key.size());
    std::transform(
        key.cbegin(), key.cend(), out.data() + start, [](QChar c) { return char(c.unicode()); });
    const char *const name = out.constData() + start;
    const int length = out.size() - start;
    int digits = length;
    while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9')
        --digits;
    const bool numbered = digits < length && digits > 0 && name[digits - 1] == '*';
    if (length == 0 || name[length - 1] == '*' || numbered)
        out += "*0";
    return true;
}

// What a parameter value holds that decides how it is written.
struct ValueTraits
{
    bool usAscii = true; // no NUL, nothing above 0x7F
    bool extended = false; // a line break, a NUL or the start of an encoded word
};

ValueTraits traitsOf(const QString &value)
{
    ValueTraits traits;
    ushort previous = 0;
    for (const QChar c : value) {
        const ushort u = c.unicode();
        if (u == 0 || u > 0x7F)
            traits.usAscii = false;
        // A line break in a quoted value would end the header line; a NUL cannot stand in
        // one; an encoded word in one would be decoded by the reader.
        if (u == '\n' || u == '\r' || u == 0 || (previous == '=' && u == '?'))
            traits.extended = true;
        previous = u;
    }
    return traits;
}

// Whether @p value reads back unchanged as the bytes of a token.
bool isTokenText(const QString &value)
{
    return !value.isEmpty() && std::all_of(value.cbegin(), value.cend(), [](QChar c) {
        return c.unicode() < 0x80 && (Envolo::isTText(char(c.unicode())) || c == QLatin1Char('/'));
    });
}

// Whether @p mimeType's media type is @p mediatype, without regard to case.
bool hasMediaType(const QByteArray &mimeType, const char *mediatype)
{
    const int length = int(qstrlen(mediatype));
    return mimeType.size() >= length
        && qstrnicmp(mimeType.constData(), mediatype, uint(length)) == 0
        && (mimeType.size() == length || mimeType.at(length) == '/');
}

// A decimal parameter: -1 when absent or empty, 0 when not a number.
int numberParameter(const ContentType &header, const QString &name)
{
    const QString value = header.parameter(name);
    // toInt gives 0 for text that is not a number and also for one too large for int, so "abc" and
    // "99999999999" both yield 0, while "12" yields 12.
    return value.isEmpty() ? -1 : value.toInt();
}

} // namespace

namespace Envolo {
namespace Headers {
namespace Generics {

void ParametrizedPrivate::appendParametersAs7Bit(QByteArray &out, bool separateFirst) const
{
    bool separate = separateFirst;
    for (auto it = parameterHash.constBegin(); it != parameterHash.constEnd(); ++it) {
        const int start = out.size();
        if (separate)
            out += "; ";
        if (!appendWrittenName(out, it.key())) {
            out.truncate(start);
            continue;
        }
        appendValueAs7Bit(out, it.key(), it.value());
        separate = true;
    }
}

void ParametrizedPrivate::appendValueAs7Bit(
    QByteArray &out, const QString &name, const QString &value) const
{
    const QByteArray &charset = rfc2047Charset;
    const auto undecoded = undecodedCharsets.constFind(name);
    if (undecoded != undecodedCharsets.constEnd() && isCharsetLabel(undecoded.value())
        && isTokenText(value)) {
        // The encoded text of a charset without codec, as read: no escape is added to it.
        out += "*=" + undecoded.value() + "''" + value.toLatin1();
        return;
    }
    const ValueTraits traits = traitsOf(value);
    if (!traits.extended && traits.usAscii) {
        out += '=';
        appendQuotedAscii(out, value, /*forceQuotes=*/true);
        return;
    }
    if (!traits.extended && useOutlookAttachmentEncoding()) {
        qCDebug(ENVOLO_LOG) << "doing:" << value << charset;
        // The plain words around the encoded word keep their double quotes and
        // backslashes, which would end or bend the quoted string unless escaped.
        QByteArray text = encodeRFC2047Text(value, charset, /*addressMode=*/false);
        text.replace('\\', "\\\\");
        text.replace('"', "\\\"");
        out += "=\"" + text + '"';
        return;
    }
    const QByteArray encoded = encodeRFC2231Value(value, charset);
    out += encoded.isNull() ? QByteArrayLiteral("=\"\"") : "*=" + encoded;
}

QMap<QString, QString> ParametrizedPrivate::parametersOf(const Parametrized &header)
{
    return header.d_func()->parameterHash;
}

Parametrized::Parametrized() : Structured(new ParametrizedPrivate) { }

Parametrized::Parametrized(ParametrizedPrivate *dd) : Structured(dd) { }

Parametrized::~Parametrized()
{
    // For a derived header this runs after the derived destructor has already called dropRecord on
    // the same d_ptr with its own record type. The most derived type therefore comes first.
    dropRecord<ParametrizedPrivate>(d_ptr);
}

QByteArray Parametrized::as7BitString(bool withName) const
{
    if (isEmpty())
        return QByteArray();
    Q_D(const Parametrized);
    QByteArray result = withName ? typeIntro() : QByteArray();
    d->appendParametersAs7Bit(result, /*separateFirst=*/false);
    return result;
}

void Parametrized::clear()
{
    Q_D(Parametrized);
    d->textAsRead.clear();
    d->parameterHash.clear();
    d->undecodedCharsets.clear();
}

bool Parametrized::isEmpty() const
{
    Q_D(const Parametrized);
    return d->parameterHash.isEmpty();
}

// Names are matched without regard to case because setParameter stores them in lower case. A
// missing parameter gives a null string; hasParameter tells it from one that is present with an
// empty value.
QString Parametrized::parameter(const QString &name) const
{
    Q_D(const Parametrized);
    return d->parameterHash.value(name.toLower());
}

bool Parametrized::hasParameter(const QString &name) const
{
    Q_D(const Parametrized);
    return d->parameterHash.contains(name.toLower());
}

void Parametrized::setParameter(const QString &name, const QString &value)
{
    Q_D(Parametrized);
    d->parameterHash.insert(name.toLower(), value);
    d->undecodedCharsets.remove(name.toLower());
}

bool Parametrized::parse(const char *&scursor, const char *const send, bool crlf)
{
    Q_D(Parametrized);
    d->parameterHash.clear();
    d->undecodedCharsets.clear();
    QByteArray charset;
    if (!HeaderParsing::readParameterList(
            scursor, send, d->parameterHash, charset, d->undecodedCharsets, crlf))
        return false;
    d->rfc2047Charset = charset;
    return true;
}

} // namespace Generics

// ---- ContentType ----

ContentType::ContentType() : Generics::Parametrized(new ContentTypePrivate) { }

ContentType::~ContentType()
{
    dropRecord<ContentTypePrivate>(d_ptr);
}

QByteArray ContentType::as7BitString(bool withName) const
{
    if (isEmpty())
        return QByteArray();
    Q_D(const ContentType);
    QByteArray result = withName ? typeIntro() : QByteArray();
    result += d->mimeType;
    d->appendParametersAs7Bit(result, /*separateFirst=*/true);
    return result;
}

// The base class knows only the parameters, so the MIME type and the category are reset here
// before its clear() is called.
void ContentType::clear()
{
    Q_D(ContentType);
    d->category = CategorySingle;
    d->mimeType.clear();
    Generics::Parametrized::clear();
}

// The MIME type decides, not the parameters as in the base class. After setCharset or setBoundary
// alone the header still counts as empty.
bool ContentType::isEmpty() const
{
    Q_D(const ContentType);
    return d->mimeType.isEmpty();
}

const char *ContentType::type() const
{
    return staticType();
}

const char *ContentType::staticType()
{
    return "Content-Type";
}

QByteArray ContentType::mimeType() const
{
    Q_D(const ContentType);
    return d->mimeType;
}

QByteArray ContentType::mediaType() const
{
    Q_D(const ContentType);
    const int slash = d->mimeType.indexOf('/');
    // In "text/plain" the slash is at index 4, so the first four bytes are returned. A type
    // without a slash is a media type as a whole.
    return slash < 0 ? d->mimeType : d->mimeType.left(slash);
}

QByteArray ContentType::subType() const
{
    Q_D(const ContentType);
    const int slash = d->mimeType.indexOf('/');
    // Skips the slash itself: for "text/plain" the result starts at index 5. Without a slash there
    // is no subtype and the result is null.
    return slash < 0 ? QByteArray() : d->mimeType.mid(slash + 1);
}

void ContentType::setMimeType(const QByteArray &mimeType)
{
    Q_D(ContentType);
    d->mimeType = upToLineBreak(mimeType);
    d->category = hasMediaType(d->mimeType, "multipart") ? CategoryContainer : CategorySingle;
}

bool ContentType::isMediatype(const char *mediatype) const
{
    Q_D(const ContentType);
    return hasMediaType(d->mimeType, mediatype);
}

bool ContentType::isSubtype(const char *subtype) const
{
    Q_D(const ContentType);
    const int slash = d->mimeType.indexOf('/');
    // The comparison starts one byte behind the slash and runs to the terminating NUL that
    // QByteArray keeps behind its data. The slash test must come first, or an index of -1 would
    // compare the whole type.
    return slash >= 0 && qstricmp(d->mimeType.constData() + slash + 1, subtype) == 0;
}

bool ContentType::isMimeType(const char *mimeType) const
{
    Q_D(const ContentType);
    return qstricmp(d->mimeType.constData(), mimeType) == 0;
}

// A missing Content-Type means text/plain by the MIME standard, so an empty header counts as text
// here and as plain text in isPlainText.
bool ContentType::isText() const
{
    return isMediatype("text") || isEmpty();
}

bool ContentType::isPlainText() const
{
    return isMimeType("text/plain") || isEmpty();
}

bool ContentType::isHTMLText() const
{
    return isMimeType("text/html");
}

bool ContentType::isImage() const
{
    return isMediatype("image");
}

// Reads the MIME type, not the category, which setCategory can change independently.
bool ContentType::isMultipart() const
{
    return isMediatype("multipart");
}

bool ContentType::isPartial() const
{
    return isMimeType("message/partial");
}

QByteArray ContentType::charset() const
{
    const QByteArray value = parameter(QStringLiteral("charset")).toLatin1();
    // Callers get a charset name even if the parameter is absent or empty; hasParameter tells
    // whether one was really given.
    return value.isEmpty() ? defaultCharsetName() : value;
}

void ContentType::setCharset(const QByteArray &charset)
{
    setParameter(QStringLiteral("charset"), QString::fromLatin1(charset));
}

QByteArray ContentType::boundary() const
{
    // The name in lower case already: parameter() would lower a copy of it first.
    Q_D(const ContentType);
    return d->parameterHash.value(QStringLiteral("boundary")).toLatin1();
}

void ContentType::setBoundary(const QByteArray &boundary)
{
    setParameter(QStringLiteral("boundary"), QString::fromLatin1(boundary));
}

QString ContentType::name() const
{
    return parameter(QStringLiteral("name"));
}

void ContentType::setName(const QString &name, const QByteArray &charset)
{
    Q_D(ContentType);
    // The charset names the bytes of an extended value: a line break in it would end the line.
    d->rfc2047Charset = upToLineBreak(charset);
    setParameter(QStringLiteral("name"), name);
}

QByteArray ContentType::id() const
{
    return parameter(QStringLiteral("id")).toLatin1();
}

void ContentType::setId(const QByteArray &id)
{
    setParameter(QStringLiteral("id"), QString::fromLatin1(id));
}

// As in partialCount, -1 means that the parameter is missing and 0 that it is not a usable number.
int ContentType::partialNumber() const
{
    return numberParameter(*this, QStringLiteral("number"));
}

int ContentType::partialCount() const
{
    return numberParameter(*this, QStringLiteral("total"));
}

// The total comes first in the arguments: setPartialParams(3, 1) describes part 1 of 3.
void ContentType::setPartialParams(int partTotal, int partNumber)
{
    setParameter(QStringLiteral("number"), QString::number(partNumber));
    setParameter(QStringLiteral("total"), QString::number(partTotal));
}

contentCategory ContentType::category() const
{
    Q_D(const ContentType);
    return d->category;
}

// Leaves the MIME type alone. A later setMimeType or successful parse overwrites the category
// again.
void ContentType::setCategory(contentCategory category)
{
    Q_D(ContentType);
    d->category = category;
}

namespace {

char asciiLower(char ch)
{
    return ch >= 'A' && ch <= 'Z' ? char(ch + ('a' - 'A')) : ch;
}

// "media/subtype", lower-cased; false when either token is missing.
bool readMimeType(const char *&scursor, const char *const send, QByteArray &mimeType, bool crlf)
{
    QPair<const char *, int> media;
    if (!HeaderParsing::parseToken(scursor, send, media, HeaderParsing::ParseTokenNoFlag))
        return false;
    HeaderParsing::eatCFWS(scursor, send, crlf);
    if (scursor == send || *scursor != '/')
        return false;
    ++scursor;
    HeaderParsing::eatCFWS(scursor, send, crlf);
    QPair<const char *, int> sub;
    if (!HeaderParsing::parseToken(scursor, send, sub, HeaderParsing::ParseTokenNoFlag))
        return false;
    // Tokens are ASCII: lower-cased byte by byte into the one array.
    mimeType = QByteArray(media.second + 1 + sub.second, Qt::Uninitialized);
    char *out = mimeType.data();
    out = std::transform(media.first, media.first + media.second, out, asciiLower);
    *out++ = '/';
    std::transform(sub.first, sub.first + sub.second, out, asciiLower);
    return true;
}

// Behind the first ";" (the end of a type that cannot be read); false when there is none.
bool skipToParameters(const char *&scursor, const char *const send)
{
    while (scursor != send && *scursor != ';')
        ++scursor;
    if (scursor == send)
        return false;
    ++scursor;
    return true;
}

} // namespace

bool ContentType::parse(const char *&scursor, const char *const send, bool crlf)
{
    clear();
    HeaderParsing::eatCFWS(scursor, send, crlf);
    if (scursor == send)
        return false;
    QByteArray mimeType;
    if (!readMimeType(scursor, send, mimeType, crlf)) {
        // "application-x-gzip; name=a.gz": the header stays empty (the part is read as text),
        // but its parameters are kept, so that a rewrite keeps the name of the part.
        if (skipToParameters(scursor, send))
            Generics::Parametrized::parse(scursor, send, crlf);
        return false;
    }

    Q_D(ContentType);
    d->mimeType = mimeType;

    // A damaged parameter list keeps the MIME type but leaves the category single.
    HeaderParsing::eatCFWS(scursor, send, crlf);
    if (scursor != send) {
        if (*scursor != ';')
            return false;
        ++scursor;
        if (!Generics::Parametrized::parse(scursor, send, crlf))
            return false;
    }
    d->category = isMultipart() ? CategoryContainer : CategorySingle;
    return true;
}

// ---- ContentDisposition ----

ContentDisposition::ContentDisposition() : Generics::Parametrized(new ContentDispositionPrivate) { }

ContentDisposition::~ContentDisposition()
{
    dropRecord<ContentDispositionPrivate>(d_ptr);
}

QByteArray ContentDisposition::as7BitString(bool withName) const
{
    if (isEmpty())
        return QByteArray();
    Q_D(const ContentDisposition);
    QByteArray result = withName ? typeIntro() : QByteArray();
    if (d->disposition == DispositionInline)
        result += "inline";
    else if (d->disposition == DispositionAttachment)
        result += "attachment";
    else
        return QByteArray();
    d->appendParametersAs7Bit(result, /*separateFirst=*/true);
    return result;
}

void ContentDisposition::clear()
{
    Q_D(ContentDisposition);
    d->disposition = DispositionInvalid;
    Generics::Parametrized::clear();
}

// The disposition decides, not the parameters: after setFilename alone the header is still empty
// and is not written until setDisposition is called.
bool ContentDisposition::isEmpty() const
{
    Q_D(const ContentDisposition);
    return d->disposition == DispositionInvalid;
}

const char *ContentDisposition::type() const
{
    return staticType();
}

const char *ContentDisposition::staticType()
{
    return "Content-Disposition";
}

contentDisposition ContentDisposition::disposition() const
{
    Q_D(const ContentDisposition);
    return d->disposition;
}

void ContentDisposition::setDisposition(contentDisposition disposition)
{
    Q_D(ContentDisposition);
    d->disposition = disposition;
}

QString ContentDisposition::filename() const
{
    return parameter(QStringLiteral("filename"));
}

// Sets no charset, unlike ContentType::setName; a non-ASCII name is written in the one the header
// already has.
void ContentDisposition::setFilename(const QString &filename)
{
    setParameter(QStringLiteral("filename"), filename);
}

// Accepts "inline" or "attachment" in any case, then optional parameters. Another word fails and
// leaves the header cleared. Once the word is recognised it is kept, even if the parse fails later
// on.
bool ContentDisposition::parse(const char *&scursor, const char *const send, bool crlf)
{
    clear();
    HeaderParsing::eatCFWS(scursor, send, crlf);
    if (scursor == send)
        return false;
    QPair<const char *, int> token;
    if (!HeaderParsing::parseToken(scursor, send, token, HeaderParsing::ParseTokenNoFlag))
        return false;

    const QByteArray disposition = QByteArray(token.first, token.second).toLower();
    Q_D(ContentDisposition);
    if (disposition == "inline")
        d->disposition = DispositionInline;
    else if (disposition == "attachment")
        d->disposition = DispositionAttachment;
    else
        return false;

    HeaderParsing::eatCFWS(scursor, send, crlf);
    // A disposition without parameters, such as a bare "inline", is complete.
    if (scursor == send)
        return true;
    // In "attachment filename=x" the semicolon is missing: the parse fails before any parameter is
    // read, but the disposition remains attachment.
    if (*scursor != ';')
        return false;
    ++scursor;
    return Generics::Parametrized::parse(scursor, send, crlf);
}

} // namespace Headers
} // namespace Envolo
