// SPDX-License-Identifier: LGPL-2.1-or-later
// Free-text headers.
#include <envolo/headers.h>
#include <envolo/util.h>

#include "charsets_p.h"
#include "headers_p.h"
#include "headertext_p.h"

#include <tessara/codecs.h>

namespace Envolo {
namespace Headers {
namespace Generics {

Unstructured::Unstructured() : Base(new UnstructuredPrivate) { }

// For derived classes whose record extends UnstructuredPrivate, such as GenericPrivate; the header
// owns the record from here on.
Unstructured::Unstructured(UnstructuredPrivate *dd) : Base(dd) { }

Unstructured::~Unstructured()
{
    dropRecord<UnstructuredPrivate>(d_ptr);
}

// Replaces both the text and the charset: the decoder is given the address of rfc2047Charset to
// fill, and as7BitString() encodes with what stands there.
void Unstructured::from7BitString(const QByteArray &value)
{
    Q_D(Unstructured);
    // Unencoded 8-bit text that reads as UTF-8 is UTF-8; other 8-bit text the default charset.
    d->decoded = Tessara::decodeRFC2047String(
        value, &d->rfc2047Charset, rawTextCharset(value, defaultCharsetName()), Tessara::NoOption);
}

// Does not test for emptiness as Token does: an empty text with @p withName still gives the name
// and ": ".
QByteArray Unstructured::as7BitString(bool withName) const
{
    Q_D(const Unstructured);
    // Room for plain text; encoded words grow the line once more.
    QByteArray result
        = withName ? headerLineStart(*this, withName, d->decoded.size()) : QByteArray();
    appendRFC2047Text(result, d->decoded, d->rfc2047Charset, /*addressMode=*/false);
    return result;
}

// The text is kept as it is; @p charset comes into play only when as7BitString() encodes it.
void Unstructured::fromUnicodeString(const QString &text, const QByteArray &charset)
{
    Q_D(Unstructured);
    d->decoded = text;
    d->rfc2047Charset = internCharsetName(charset);
}

QString Unstructured::asUnicodeString() const
{
    Q_D(const Unstructured);
    return d->decoded;
}

// The charset stays; only the text decides isEmpty().
void Unstructured::clear()
{
    Q_D(Unstructured);
    d->decoded.clear();
}

bool Unstructured::isEmpty() const
{
    Q_D(const Unstructured);
    return d->decoded.isEmpty();
}

} // namespace Generics

// The classes from here on add only a name: text, charset and record come from Unstructured.
Subject::Subject() = default;
Subject::~Subject() = default;
const char *Subject::staticType()
{
    return "Subject";
}
// appendUnreadPlainValue() puts this name before an unread value it copies, and copies nothing
// when the name is null.
const char *Subject::type() const
{
    return staticType();
}

Organization::Organization() = default;
Organization::~Organization() = default;
const char *Organization::staticType()
{
    return "Organization";
}
const char *Organization::type() const
{
    return staticType();
}

UserAgent::UserAgent() = default;
UserAgent::~UserAgent() = default;
const char *UserAgent::staticType()
{
    return "User-Agent";
}
const char *UserAgent::type() const
{
    return staticType();
}

ContentDescription::ContentDescription() = default;
ContentDescription::~ContentDescription() = default;
const char *ContentDescription::staticType()
{
    return "Content-Description";
}
const char *ContentDescription::type() const
{
    return staticType();
}

// The location is kept as free text like the others, with no parsing of its own here.
ContentLocation::ContentLocation() = default;
ContentLocation::~ContentLocation() = default;
const char *ContentLocation::staticType()
{
    return "Content-Location";
}
const char *ContentLocation::type() const
{
    return staticType();
}

} // namespace Headers
} // namespace Envolo
