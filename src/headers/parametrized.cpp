// SPDX-License-Identifier: LGPL-2.1-or-later
// Headers with parameters: the parameter writer and its encodings of non-ASCII values,
// Content-Type and Content-Disposition.
#include <envolo/headers.h>

#include <envolo/headerparsing.h>
#include <envolo/util.h>

#include "charsets_p.h"
#include "envolo_debug.h"
#include "headers_p.h"

#include <QTextCodec>

namespace {

using namespace Envolo::Headers;

// Bytes that an extended value writes as "%XX": the specials of parameter values, the
// percent sign and space, and every control byte, so that no line break reaches the head.
bool needsPercent(unsigned char c)
{
    if (c < 0x20 || c >= 0x7F)
        return true;
    switch (c) {
    case '%': case '(': case ')': case '<': case '>': case '@': case ',': case ';': case ':':
    case '"': case '/': case '[': case ']': case '?': case '.': case '=': case ' ':
        return true;
    default:
        return false;
    }
}

// The extended form charset''%XX... of @p value; plain bytes when nothing needs encoding.
QByteArray encodeRFC2231Value(const QString &value, const QByteArray &charset)
{
    if (value.isEmpty())
        return QByteArray();

    QByteArray label = charset;
    QTextCodec *codec = Envolo::codecForCharset(charset);
    if (!codec) {
        codec = QTextCodec::codecForLocale();
        // A header read from the wire has no charset of its own: name the bytes' charset
        // rather than writing an empty one nobody can decode.
        if (charset.isEmpty())
            label = codec->name();
    }
    bool usedUtf8 = false;
    const QByteArray bytes
        = Envolo::fromUnicodeOrUtf8(codec, value, QTextCodec::IgnoreHeader, &usedUtf8);
    // A charset that cannot hold the value would turn characters into "?".
    if (usedUtf8)
        label = QByteArrayLiteral("utf-8");

    const int length = int(qstrnlen(bytes.constData(), uint(bytes.size())));
    bool plain = true;
    for (int i = 0; i < length && plain; ++i) {
        const auto c = static_cast<unsigned char>(bytes.at(i));
        plain = c >= 0x20 && c <= 0x7F;
    }
    // Nothing behind a NUL is written, so that no line break behind it reaches the head.
    if (plain)
        return bytes.left(length);

    static const char hex[] = "0123456789ABCDEF";
    QByteArray result = label + "''";
    result.reserve(result.size() + 3 * length);
    for (int i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(bytes.at(i));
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

bool holdsLineBreak(const QString &value)
{
    return value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r'));
}

// Whether @p mimeType's media type is @p mediatype, without regard to case.
bool hasMediaType(const QByteArray &mimeType, const char *mediatype)
{
    const int length = int(qstrlen(mediatype));
    return mimeType.size() >= length && qstrnicmp(mimeType.constData(), mediatype, uint(length)) == 0
        && (mimeType.size() == length || mimeType.at(length) == '/');
}

// A decimal parameter: -1 when absent or empty, 0 when not a number.
int numberParameter(const ContentType &header, const QString &name)
{
    const QString value = header.parameter(name);
    return value.isEmpty() ? -1 : value.toInt();
}

} // namespace

namespace Envolo {
namespace Headers {
namespace Generics {

QByteArray ParametrizedPrivate::parametersAs7Bit() const
{
    const QByteArray &charset = rfc2047Charset;
    QByteArray result;
    for (auto it = parameterHash.constBegin(); it != parameterHash.constEnd(); ++it) {
        // A name cannot be encoded: one holding a line break would end the header line.
        if (holdsLineBreak(it.key()))
            continue;
        if (!result.isEmpty())
            result += "; ";
        result += it.key().toLatin1();
        const QString &value = it.value();
        if (holdsLineBreak(value)) {
            // A line break in a quoted value would end the header line.
            result += "*=";
            result += encodeRFC2231Value(value, charset);
        } else if (isUsAscii(value)) {
            QByteArray quoted = value.toLatin1();
            addQuotes(quoted, /*forceQuotes=*/true);
            result += '=';
            result += quoted;
        } else if (useOutlookAttachmentEncoding()) {
            qCDebug(ENVOLO_LOG) << "doing:" << value << charset;
            // The plain words around the encoded word keep their double quotes and
            // backslashes, which would end or bend the quoted string unless escaped.
            QByteArray text = encodeRFC2047Text(value, charset, /*addressMode=*/false);
            text.replace('\\', "\\\\");
            text.replace('"', "\\\"");
            result += "=\"";
            result += text;
            result += '"';
        } else {
            result += "*=";
            result += encodeRFC2231Value(value, charset);
        }
    }
    return result;
}

Parametrized::Parametrized()
    : Structured(new ParametrizedPrivate)
{
}

Parametrized::Parametrized(ParametrizedPrivate *dd)
    : Structured(dd)
{
}

Parametrized::~Parametrized()
{
    dropRecord<ParametrizedPrivate>(d_ptr);
}

QByteArray Parametrized::as7BitString(bool withName) const
{
    if (isEmpty())
        return QByteArray();
    Q_D(const Parametrized);
    return (withName ? typeIntro() : QByteArray()) + d->parametersAs7Bit();
}

void Parametrized::clear()
{
    Q_D(Parametrized);
    d->parameterHash.clear();
}

bool Parametrized::isEmpty() const
{
    Q_D(const Parametrized);
    return d->parameterHash.isEmpty();
}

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
}

bool Parametrized::parse(const char *&scursor, const char *const send, bool crlf)
{
    Q_D(Parametrized);
    d->parameterHash.clear();
    QByteArray charset;
    if (!HeaderParsing::parseParameterListWithCharset(scursor, send, d->parameterHash, charset,
                                                      crlf))
        return false;
    d->rfc2047Charset = charset;
    return true;
}

} // namespace Generics

// ---- ContentType ----

ContentType::ContentType()
    : Generics::Parametrized(new ContentTypePrivate)
{
}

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
    const QByteArray parameters = d->parametersAs7Bit();
    if (!parameters.isEmpty())
        result += "; " + parameters;
    return result;
}

void ContentType::clear()
{
    Q_D(ContentType);
    d->category = CategorySingle;
    d->mimeType.clear();
    Generics::Parametrized::clear();
}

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
    return slash < 0 ? d->mimeType : d->mimeType.left(slash);
}

QByteArray ContentType::subType() const
{
    Q_D(const ContentType);
    const int slash = d->mimeType.indexOf('/');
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
    return slash >= 0 && qstricmp(d->mimeType.constData() + slash + 1, subtype) == 0;
}

bool ContentType::isMimeType(const char *mimeType) const
{
    Q_D(const ContentType);
    return qstricmp(d->mimeType.constData(), mimeType) == 0;
}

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
    return value.isEmpty() ? defaultCharsetName() : value;
}

void ContentType::setCharset(const QByteArray &charset)
{
    setParameter(QStringLiteral("charset"), QString::fromLatin1(charset));
}

QByteArray ContentType::boundary() const
{
    return parameter(QStringLiteral("boundary")).toLatin1();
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

int ContentType::partialNumber() const
{
    return numberParameter(*this, QStringLiteral("number"));
}

int ContentType::partialCount() const
{
    return numberParameter(*this, QStringLiteral("total"));
}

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

void ContentType::setCategory(contentCategory category)
{
    Q_D(ContentType);
    d->category = category;
}

bool ContentType::parse(const char *&scursor, const char *const send, bool crlf)
{
    clear();
    HeaderParsing::eatCFWS(scursor, send, crlf);
    if (scursor == send)
        return false;
    QPair<const char *, int> media;
    if (!HeaderParsing::parseToken(scursor, send, media, HeaderParsing::ParseTokenNoFlag))
        return false;
    HeaderParsing::eatCFWS(scursor, send, crlf);
    if (scursor == send || *scursor != '/')
        return false;
    ++scursor;
    HeaderParsing::eatCFWS(scursor, send, crlf);
    if (scursor == send)
        return false;
    QPair<const char *, int> sub;
    if (!HeaderParsing::parseToken(scursor, send, sub, HeaderParsing::ParseTokenNoFlag))
        return false;

    Q_D(ContentType);
    d->mimeType = QByteArray(media.first, media.second).toLower() + '/'
        + QByteArray(sub.first, sub.second).toLower();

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

ContentDisposition::ContentDisposition()
    : Generics::Parametrized(new ContentDispositionPrivate)
{
}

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
    const QByteArray parameters = d->parametersAs7Bit();
    if (!parameters.isEmpty())
        result += "; " + parameters;
    return result;
}

void ContentDisposition::clear()
{
    Q_D(ContentDisposition);
    d->disposition = DispositionInvalid;
    Generics::Parametrized::clear();
}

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

void ContentDisposition::setFilename(const QString &filename)
{
    setParameter(QStringLiteral("filename"), filename);
}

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
    if (scursor == send)
        return true;
    if (*scursor != ';')
        return false;
    ++scursor;
    return Generics::Parametrized::parse(scursor, send, crlf);
}

} // namespace Headers
} // namespace Envolo
