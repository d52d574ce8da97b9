// SPDX-License-Identifier: LGPL-2.1-or-later
// The roots of the header hierarchy: Base and Generics::Structured.
#include <envolo/headers.h>
#include <envolo/util.h>

#include "charsets_p.h"
#include "headers_p.h"

#include <utility>

namespace {

// A copy of a value that holds more than blanks, its line breaks made blanks so that it can
// stand in a head again; null for a blank value.
QByteArray textWorthKeeping(const char *data, size_t len)
{
    QByteArray text(data, int(len));
    if (text.trimmed().isEmpty())
        return QByteArray();
    text.replace('\r', ' ');
    text.replace('\n', ' ');
    return text;
}

} // namespace

namespace Envolo {
namespace Headers {

Base::Base() : d_ptr(new BasePrivate) { }

Base::Base(BasePrivate *dd) : d_ptr(dd) { }

Base::~Base()
{
    dropRecord<BasePrivate>(d_ptr);
}

void BasePrivate::deferRead(
    Base *header, const QByteArray &head, int begin, int length, bool folded)
{
    BasePrivate *const d = header->d_ptr;
    d->pendingHead = head;
    d->pendingBegin = begin;
    d->pendingLength = length;
    d->pendingFolded = folded;
    d->readPending = true;
}

void BasePrivate::readPendingValue(Base *header)
{
    BasePrivate *const d = header->d_ptr;
    // Taken out first: the value read replaces whatever was pending.
    d->readPending = false;
    const QByteArray head = std::exchange(d->pendingHead, QByteArray());
    const char *const value = head.constData() + d->pendingBegin;
    const size_t length = size_t(d->pendingLength);
    if (d->pendingFolded)
        header->from7BitString(unfoldHeader(value, length));
    else
        header->from7BitString(value, length);
}

// Wraps the bytes without copying them, so they must stay valid during the call. Structured turns
// this round: there the array form calls the pointer form.
void Base::from7BitString(const char *data, size_t len)
{
    from7BitString(QByteArray::fromRawData(data, int(len)));
}

const char *Base::type() const
{
    return "";
}

// Falls back to the default name, so callers get a charset even if none was set.
QByteArray Base::rfc2047Charset() const
{
    Q_D(const Base);
    return d->rfc2047Charset.isEmpty() ? defaultCharsetName() : d->rfc2047Charset;
}

void Base::setRFC2047Charset(const QByteArray &charset)
{
    Q_D(Base);
    d->rfc2047Charset = internCharsetName(charset);
}

bool Base::is(const char *name) const
{
    // The typed lookups pass the very string the class's type() gives.
    const char *const own = type();
    if (name == own)
        return true;
    // Letters of the other case differ in one bit: first bytes that differ in more make
    // different names, which ends most lookups there.
    if (name && own && ((uchar(*name) ^ uchar(*own)) & ~0x20) != 0)
        return false;
    return qstricmp(name, own) == 0;
}

// Judged by the prefix alone, in any case: "content-type" is one, "MIME-Version" is not.
bool Base::isMimeHeader() const
{
    return qstrnicmp(type(), "Content-", 8) == 0;
}

QByteArray Base::typeIntro() const
{
    // Room for a value of the usual length as well: a caller may append it at once.
    return headerLineStart(*this, /*withName=*/true, 96);
}

QByteArray headerLineStart(const Base &header, bool withName, int valueRoom)
{
    const char *const name = withName ? header.type() : nullptr;
    const int length = int(qstrlen(name));
    QByteArray line;
    line.reserve(length + 2 + valueRoom);
    if (withName) {
        line.append(name, length);
        line.append(": ", 2);
    }
    return line;
}

namespace Generics {

QByteArray StructuredPrivate::textAsReadOf(const Base *header)
{
    const QByteArray *text = BasePrivate::recordOf(header)->structuredTextAsRead();
    if (!text || !header->isEmpty())
        return QByteArray();
    return *text;
}

Structured::Structured() : Base(new StructuredPrivate) { }

Structured::Structured(StructuredPrivate *dd) : Base(dd) { }

Structured::~Structured()
{
    dropRecord<StructuredPrivate>(d_ptr);
}

void Structured::from7BitString(const char *data, size_t len)
{
    Q_D(Structured);
    if (d->rfc2047Charset.isEmpty())
        d->rfc2047Charset = defaultCharsetName();
    const char *scursor = data;
    parse(scursor, data + len, /*crlf=*/false);
    d->textAsRead = isEmpty() ? textWorthKeeping(data, len) : QByteArray();
}

void Structured::from7BitString(const QByteArray &value)
{
    from7BitString(value.constData(), size_t(value.size()));
}

// Suits values that fit Latin-1; the mailbox and address lists have their own version that encodes
// other text.
void Structured::fromUnicodeString(const QString &text, const QByteArray &charset)
{
    Q_D(Structured);
    d->rfc2047Charset = internCharsetName(charset);
    from7BitString(text.toLatin1());
}

QString Structured::asUnicodeString() const
{
    const QByteArray value = as7BitString(/*withName=*/false);
    if (value.isNull())
        return QString();
    return QString::fromLatin1(
        value.constData(), int(qstrnlen(value.constData(), uint(value.size()))));
}

} // namespace Generics
} // namespace Headers
} // namespace Envolo
