// SPDX-License-Identifier: LGPL-2.1-or-later
// Address values: how bare addresses and mailboxes are read and written.
#include <envolo/types.h>

#include <envolo/headerparsing.h>
#include <envolo/util.h>

#include "charclasses_p.h"
#include "charsets_p.h"
#include "envolo_debug.h"
#include "headertext_p.h"
#include "types_p.h"

#include <tessara/codecs.h>

#include <QStringList>
#include <QUrl>

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Envolo {
namespace Types {

namespace {

bool isLineBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// The characters that cut Unicode address text before it is encoded; NUL counts too.
bool cutsAddressText(QChar c)
{
    // The range test comes first because the cast to char keeps only the low byte: U+012C would
    // otherwise turn into 0x2C, a comma, and could cut the text in the middle of a word.
    return c.unicode() < 0x7f && isEncodingSpecial(char(c.unicode()));
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// A domain whose last label is all digits: no host name ends so (top-level domains are never
// numeric), so it was an address literal ("[127.0.0.1]", "[1.2.3]") and keeps its brackets.
bool endsInNumericLabel(const QString &domain)
{
    int digits = 0;
    for (int i = domain.size() - 1; i >= 0 && domain.at(i) != QLatin1Char('.'); --i) {
        if (!isAsciiDigit(domain.at(i)))
            return false;
        ++digits;
    }
    return digits > 0;
}

// Whether @p domain holds a character that no dot-atom can.
bool holdsNonAtomText(const QString &domain)
{
    return std::any_of(domain.cbegin(), domain.cend(), [](QChar c) {
        const ushort u = c.unicode();
        return u < 0x80 && u != '.' && !isAText(char(u));
    });
}

// A domain that is no dot-atom (a domain literal read from "[...]") is written back in
// brackets: without them "a@[x, b@y]" would come back as two addresses. A numeric address keeps
// them too, or it would be taken for a host name.
QString domainText(const QString &domain)
{
    if (!endsInNumericLabel(domain) && !holdsNonAtomText(domain))
        return domain;
    QString text;
    text.reserve(domain.size() + 2);
    text += QLatin1Char('[');
    for (const QChar c : qAsConst(domain)) {
        if (c == QLatin1Char('[') || c == QLatin1Char(']') || c == QLatin1Char('\\'))
            text += QLatin1Char('\\');
        text += c;
    }
    text += QLatin1Char(']');
    return text;
}

// A reader drops a mailbox whose name holds a control character other than TAB: such a name
// (a line break included) is written encoded, as is one beyond US-ASCII or with a NUL.
bool needsEncodedName(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        const ushort u = c.unicode();
        return (u < 0x20 && u != '\t') || u >= 0x7F;
    });
}

// An address is written into heads: a line break in it (which no escape can hide) becomes
// the space a reader would see after unfolding, so it cannot start a header line of its own.
bool isDotAtomChar(QChar c)
{
    const ushort u = c.unicode();
    return u == '.' || (u < 0x80 && isAText(char(u)));
}

// A local part as written: as it is when it holds only atoms and dots, else quoted.
QString localPartText(const QString &localPart)
{
    if (std::all_of(localPart.cbegin(), localPart.cend(), isDotAtomChar))
        return localPart;
    QString local;
    local.reserve(localPart.size() + 4);
    local += QLatin1Char('"');
    for (const QChar c : localPart) {
        const ushort u = c.unicode();
        if (u == '"' || u == '\\')
            local += QLatin1Char('\\');
        local += isLineBreak(c) ? QChar(QLatin1Char(' ')) : c;
    }
    local += QLatin1Char('"');
    return local;
}

QString addrSpecText(const AddrSpec &addr, bool pretty)
{
    if (addr.isEmpty())
        return QString();
    const QString local = localPartText(addr.localPart);

    QString domain = addr.domain;
    if (holdsLineBreak(domain))
        std::replace_if(domain.begin(), domain.end(), isLineBreak, QChar(QLatin1Char(' ')));
    if (pretty && domain.contains(QLatin1String("xn--")))
        domain = QUrl::fromAce(domain.toLatin1());
    if (domain.isEmpty())
        return local;
    const QString domainPart = domainText(domain);
    QString text;
    text.reserve(local.size() + 1 + domainPart.size());
    text += local;
    text += QLatin1Char('@');
    text += domainPart;
    return text;
}

#if defined(__SSE2__)
// Whether all eight characters at @p src are taken by isDotAtomChar(): printable US-ASCII but
// the twelve specials.
bool holdsDotAtomChars(const ushort *src)
{
    const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src));
    const auto is = [chars](char c) { return _mm_cmpeq_epi16(chars, _mm_set1_epi16(c)); };
    const __m128i special = _mm_or_si128(
        _mm_or_si128(_mm_or_si128(_mm_or_si128(is('"'), is('(')), _mm_or_si128(is(')'), is(','))),
            _mm_or_si128(_mm_or_si128(is(':'), is(';')), _mm_or_si128(is('<'), is('>')))),
        _mm_or_si128(_mm_or_si128(is('@'), is('[')), _mm_or_si128(is('\\'), is(']'))));
    const __m128i printable = _mm_and_si128(
        _mm_cmpgt_epi16(chars, _mm_set1_epi16(0x20)), _mm_cmplt_epi16(chars, _mm_set1_epi16(0x7F)));
    return _mm_movemask_epi8(_mm_andnot_si128(special, printable)) == 0xFFFF;
}

// The low bytes of the eight characters at @p src, written to @p dest.
void narrowEight(const ushort *src, char *dest)
{
    const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(dest), _mm_packus_epi16(chars, chars));
}
#endif

// Writes @p n characters at @p src as their bytes to @p dest when every one of them can stand
// in a dot-atom; else gives false, having written part of them or none.
bool writeDotAtomText(const ushort *src, int n, char *dest)
{
#if defined(__SSE2__)
    // Eight at a time, the last eight overlapping the ones before; a shorter text padded.
    if (n >= 8) {
        for (int i = 0;; i += 8) {
            const int at = qMin(i, n - 8);
            if (!holdsDotAtomChars(src + at))
                return false;
            narrowEight(src + at, dest + at);
            if (at == n - 8)
                return true;
        }
    }
    ushort padded[8] = { 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a' };
    std::memcpy(padded, src, size_t(n) * sizeof(ushort));
    if (!holdsDotAtomChars(padded))
        return false;
    char bytes[8];
    narrowEight(padded, bytes);
    std::memcpy(dest, bytes, size_t(n));
    return true;
#else
    for (const ushort *const end = src + n; src != end; ++src) {
        if (!isDotAtomChar(QChar(*src)))
            return false;
        *dest++ = char(*src);
    }
    return true;
#endif
}

// The bytes writePlainAddrSpec() writes.
int plainAddrSpecSize(const AddrSpec &addr)
{
    return addr.localPart.size() + (addr.domain.isEmpty() ? 0 : 1 + addr.domain.size());
}

// Writes @p addr at @p dest when it is atoms and dots only with no numeric address, so written
// as it is, and ASCII; else gives false, having written part of it or nothing.
bool writePlainAddrSpec(const AddrSpec &addr, char *dest)
{
    const QString &local = addr.localPart;
    const QString &domain = addr.domain;
    if (endsInNumericLabel(domain)
        || !writeDotAtomText(
            reinterpret_cast<const ushort *>(local.constData()), local.size(), dest))
        return false;
    if (domain.isEmpty())
        return true;
    dest += local.size();
    *dest++ = '@';
    return writeDotAtomText(
        reinterpret_cast<const ushort *>(domain.constData()), domain.size(), dest);
}

// Appends " <" @p addr ">" (@p addr not empty).
void appendAngleAddr(QByteArray &out, const AddrSpec &addr)
{
    const int at = out.size();
    const int size = plainAddrSpecSize(addr);
    out.resize(at + size + 3);
    char *const dest = out.data() + at;
    if (writePlainAddrSpec(addr, dest + 2)) {
        dest[0] = ' ';
        dest[1] = '<';
        dest[size + 2] = '>';
        return;
    }
    out.truncate(at);
    out += " <";
    out += addrSpecText(addr, /*pretty=*/false).toLatin1();
    out += '>';
}

// Appends a display name of printable US-ASCII without quotes or backslashes as
// appendQuotedAscii() writes it: as it is, or quoted for a special in it. Gives false, having
// appended nothing, for any other name.
bool appendPlainName(QByteArray &out, const QString &name)
{
    bool quote = false;
    for (const QChar c : name) {
        const ushort u = c.unicode();
        if (u < 0x20 || u > 0x7E || u == '"' || u == '\\')
            return false;
        quote = quote || isQuoteSpecial(char(u));
    }
    const int at = out.size();
    out.resize(at + name.size() + (quote ? 2 : 0));
    char *dest = out.data() + at;
    if (quote)
        *dest++ = '"';
    for (const QChar c : name)
        *dest++ = char(c.unicode());
    if (quote)
        *dest = '"';
    return true;
}

} // namespace

// Appends text as its bytes when every character of it can stand in a dot-atom; else leaves
// out as it was and answers false.
bool appendDotAtomText(QByteArray &out, const QString &text)
{
    const int at = out.size();
    out.resize(at + text.size());
    if (writeDotAtomText(
            reinterpret_cast<const ushort *>(text.constData()), text.size(), out.data() + at))
        return true;
    out.resize(at);
    return false;
}

void appendAddrSpec(QByteArray &out, const AddrSpec &addr)
{
    if (addr.isEmpty())
        return;
    const int at = out.size();
    out.resize(at + plainAddrSpecSize(addr));
    if (writePlainAddrSpec(addr, out.data() + at))
        return;
    out.truncate(at);
    out += addrSpecText(addr, /*pretty=*/false).toLatin1();
}

QByteArray addrSpecBytes(const AddrSpec &addr)
{
    QByteArray bytes;
    appendAddrSpec(bytes, addr);
    return bytes;
}

QString AddrSpec::asString() const
{
    return addrSpecText(*this, /*pretty=*/false);
}

QString AddrSpec::asPrettyString() const
{
    return addrSpecText(*this, /*pretty=*/true);
}

bool AddrSpec::isEmpty() const
{
    // One filled field is enough to count as an address: a local part alone is written without
    // "@", a domain alone as "@domain".
    return localPart.isEmpty() && domain.isEmpty();
}

AddrSpec Mailbox::addrSpec() const
{
    return mailboxAddress;
}

QByteArray Mailbox::address() const
{
    return addrSpecBytes(mailboxAddress);
}

void Mailbox::setAddress(const AddrSpec &addr)
{
    mailboxAddress.localPart = addr.localPart;
    mailboxAddress.domain = addr.domain;
}

void Mailbox::setAddress(const QByteArray &addr)
{
    const char *scursor = addr.constData();
    const char *const send = scursor + addr.size();
    // The two forms are tried in turn: "<a@b>" is for the first call, "a@b" for the second.
    if (HeaderParsing::parseAngleAddr(scursor, send, mailboxAddress, /*crlf=*/false))
        return;
    if (HeaderParsing::parseAddrSpec(scursor, send, mailboxAddress, /*crlf=*/false))
        return;
    qCWarning(ENVOLO_LOG) << "Mailbox: Invalid address";
}

QString Mailbox::name() const
{
    return displayName;
}

void Mailbox::setName(const QString &name)
{
    displayName = removeBidiControlChars(name);
}

void Mailbox::setNameFrom7Bit(const QByteArray &name, const QByteArray &defaultCharset)
{
    QByteArray usedCharset;
    displayName = removeBidiControlChars(Tessara::decodeRFC2047String(
        name, &usedCharset, rawTextCharset(name, defaultCharset), Tessara::NoOption));
}

bool Mailbox::hasName() const
{
    return !displayName.isEmpty();
}

bool Mailbox::hasAddress() const
{
    return !mailboxAddress.isEmpty();
}

QString Mailbox::prettyAddress(Quoting quoting) const
{
    if (!hasName())
        return QString::fromLatin1(address().constData());
    QString result = displayName;
    if (quoting != QuotingNone)
        addQuotes(result, /*forceQuotes=*/quoting == QuotingAlways);
    if (hasAddress())
        result
            += QLatin1String(" <") + QString::fromLatin1(address().constData()) + QLatin1Char('>');
    return result;
}

QByteArray Mailbox::as7BitString(const QByteArray &encCharset) const
{
    QByteArray result;
    appendMailboxAs7Bit(result, *this, encCharset);
    return result;
}

void Mailbox::from7BitString(const QByteArray &s)
{
    // The parser fills this object directly and its result is dropped, so callers learn about
    // success only from hasName() and hasAddress().
    const char *scursor = s.constData();
    HeaderParsing::parseMailbox(scursor, scursor + s.size(), *this, /*crlf=*/false);
}

void Mailbox::fromUnicodeString(const QString &s)
{
    // Encoding the text first lets the 7-bit parser do all the work, while the specials stay raw
    // so that it still sees the address structure.
    from7BitString(encodeBetweenSpecials(s, QByteArrayLiteral("utf-8")));
}

QVector<Mailbox> Mailbox::listFrom7BitString(const QByteArray &s)
{
    QVector<Address> addresses;
    const char *scursor = s.constData();
    if (!HeaderParsing::parseAddressList(scursor, scursor + s.size(), addresses, /*crlf=*/false))
        return {};
    QVector<Mailbox> result;
    // Group names are dropped here; the mailboxes keep their order in the list, and an empty group
    // adds nothing.
    for (const Address &address : qAsConst(addresses))
        result += address.mailboxes;
    return result;
}

QVector<Mailbox> Mailbox::listFromUnicodeString(const QString &s)
{
    return listFrom7BitString(encodeBetweenSpecials(s, QByteArrayLiteral("utf-8")));
}

QString Mailbox::listToUnicodeString(const QVector<Mailbox> &mailboxes)
{
    QStringList parts;
    parts.reserve(mailboxes.size());
    for (const Mailbox &mailbox : mailboxes)
        parts << mailbox.prettyAddress(QuotingNone);
    return parts.join(QLatin1String(", "));
}

void appendMailboxAs7Bit(QByteArray &out, const Mailbox &mailbox, const QByteArray &charset)
{
    const AddrSpec addr = mailbox.addrSpec();
    if (!mailbox.hasName()) {
        appendAddrSpec(out, addr);
        return;
    }
    const QString name = mailbox.name();
    if (!appendPlainName(out, name))
        appendDisplayNameAs7Bit(out, name, charset);
    if (!addr.isEmpty())
        appendAngleAddr(out, addr);
}

void appendDisplayNameAs7Bit(QByteArray &out, const QString &name, const QByteArray &charset)
{
    if (needsEncodedName(name))
        appendRFC2047Text(out, name, charset, /*addressMode=*/true);
    else
        appendQuotedAscii(out, name, /*forceQuotes=*/false);
}

QByteArray encodeBetweenSpecials(const QString &text, const QByteArray &charset)
{
    QByteArray result;
    int runStart = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!cutsAddressText(c))
            continue;
        if (i > runStart)
            result += encodeRFC2047Text(text.mid(runStart, i - runStart), charset,
                /*addressMode=*/false);
        result += char(c.unicode());
        runStart = i + 1;
    }
    if (runStart < text.size())
        result += encodeRFC2047Text(text.mid(runStart), charset, /*addressMode=*/false);
    return result;
}

} // namespace Types
} // namespace Envolo
