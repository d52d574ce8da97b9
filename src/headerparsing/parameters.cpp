// SPDX-License-Identifier: LGPL-2.1-or-later
// Parameter lists behind a media or disposition type: name=value pairs, extended values with
// charset and language, values split into numbered sections, and encoded words that broken
// senders put inside quoted values.
#include <envolo/headerparsing.h>

#include "charclasses_p.h"
#include "charsets_p.h"
#include "decoding_p.h"
#include "envolo_debug.h"
#include "grammar_p.h"

#include <tessara/codecs.h>

#include "tessara/textcodecs_p.h"

#include <QStringView>
#include <QTextCodec>
#include <QVector>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace {

using namespace Envolo::HeaderParsing;

enum class ValueKind { Omitted, Quoted, Token };

// One name=value as written; a token value is a view into the input.
struct RawParameterValue
{
    ValueKind kind = ValueKind::Omitted;
    QString text;
    QPair<const char *, int> bytes { nullptr, 0 };
    // A quoted value of a name that ended in "*" (the "*" is gone from the name): its text as
    // written, for reading it as an extended value after all.
    bool starredQuote = false;
    bool taken = false; // already appended as a further section of another parameter
};

// A raw parameter under its lower-cased name, markers still in it ("title*0*"). A list of
// them is sorted once by name, a later one replacing an earlier one of the same name.
struct RawParameter
{
    QString name;
    RawParameterValue value;
    quint64 prefix = 0; // the first eight characters of the name, for comparing in place
};

using RawList = std::vector<RawParameter>;

enum class ReadOutcome { Read, NoName, BadValue };

// What assembling one list keeps from one parameter to the next.
struct AssemblyState
{
    QTextCodec *textCodec = nullptr; // of the most recent initial extended section
    const Tessara::Codec *rfc2231Codec = nullptr;
    bool rfc2231CodecLookedUp = false;
    // Decoded bytes of the current value not yet converted: sections may split a multibyte
    // character, so consecutive extended sections are converted together.
    QByteArray pendingBytes;
    QVector<int> pendingEnds; // where each section's bytes end in pendingBytes
    QByteArray charsetName; // of the most recent initial extended section
    bool undecoded = false; // the current value holds a section its charset could not decode
};

// Consecutive extended sections are converted together, or section by section where that
// loses less.
void flushPending(AssemblyState &state, QString &value)
{
    if (!state.pendingBytes.isEmpty())
        value += Tessara::Internal::toUnicodeTogetherOrByPiece(
            state.textCodec, state.pendingBytes, state.pendingEnds);
    state.pendingBytes.clear();
    state.pendingEnds.clear();
}

void warn(const char *text)
{
    qCDebug(ENVOLO_LOG) << "Tokenizer Warning:" << text;
}

// Widely used mailers write unquoted values holding tspecials ("----=_Part_1.2") or raw 8-bit
// bytes ("name=ci\xC3\xABle.txt"): the value runs on over every byte that is no blank or control
// up to the next ";", comment or quote.
void skipUnquotedSpecials(const char *&scursor, const char *const send)
{
    while (scursor != send) {
        const uchar c = uchar(*scursor);
        if (c <= ' ' || c == 0x7f || c == ';' || c == '(' || c == '"')
            return;
        if (c > 0x7f)
            qCDebug(ENVOLO_LOG) << "Tokenizer Warning:"
                                << "8Bit character '" << char(c) << "'";
        ++scursor;
    }
}

// Whether quoted text holds no quoted pair, line break or 8-bit byte: its bytes are its text.
bool holdsOnlyPlainBytes(const QPair<const char *, int> &bytes)
{
    for (int i = 0; i < bytes.second; ++i) {
        const uchar c = uchar(bytes.first[i]);
        if (c == '\\' || c == '\r' || c == '\n' || c >= 0x80)
            return false;
    }
    return true;
}

// Whether @p bytes begin as an extended value does, "charset'language'": senders quote such
// values, and mature readers decode them.
bool hasExtendedPrefix(const QPair<const char *, int> &bytes)
{
    int i = 0;
    while (i < bytes.second && bytes.first[i] != '\'' && Envolo::isTText(bytes.first[i]))
        ++i;
    if (i == bytes.second || bytes.first[i] != '\'')
        return false;
    for (++i; i < bytes.second; ++i) {
        const char c = bytes.first[i];
        if (c == '\'')
            return true;
        if (!Envolo::isDigit(c) && !(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z') && c != '-')
            return false;
    }
    return false;
}

// A parameter name, a token and so ASCII, lower-cased as it is made: one array, no second
// pass over it.
QString lowerCaseName(const char *name, int length)
{
    QString lower(length, Qt::Uninitialized);
    QChar *out = lower.data();
    for (int i = 0; i < length; ++i) {
        const char c = name[i];
        out[i] = QLatin1Char(c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c);
    }
    return lower;
}

// Whether @p text holds "=?", where an encoded word may start.
bool mayHoldEncodedWord(const QString &text)
{
    const QChar *const chars = text.constData();
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (chars[i] == QLatin1Char('=') && chars[i + 1] == QLatin1Char('?'))
            return true;
    }
    return false;
}

// name=value; on BadValue the cursor stands where the value should have started.
ReadOutcome readParameter(const char *&scursor, const char *const send, QString &name,
    RawParameterValue &value, bool crlf, ReadMemo &memo)
{
    skipCFWS(scursor, send, crlf, memo);
    QPair<const char *, int> token;
    if (!parseToken(scursor, send, token, ParseTokenNoFlag))
        return ReadOutcome::NoName;
    // The name lower-cased at once; a marker "*" is no letter and stays where it is.
    QString maybeName = lowerCaseName(token.first, token.second);
    skipCFWS(scursor, send, crlf, memo);
    if (scursor == send || *scursor != '=')
        return ReadOutcome::NoName;
    ++scursor;
    skipCFWS(scursor, send, crlf, memo);

    if (scursor == send) {
        if (maybeName.endsWith(QLatin1Char('*'))) {
            warn("attribute ends with \"*\", but value is empty!Chopping away \"*\".");
            maybeName.chop(1);
        }
        name = maybeName;
        value.kind = ValueKind::Omitted;
        return ReadOutcome::Read;
    }

    if (*scursor == '"') {
        const char *const openQuote = scursor++;
        const int rawNameLength = maybeName.size();
        // An extended value cannot be a quoted string.
        if (maybeName.endsWith(QLatin1Char('*'))) {
            warn("attribute ends with \"*\", but value is a quoted-string!Chopping away \"*\".");
            maybeName.chop(1);
        }
        name = maybeName;
        QString text;
        if (!readGenericQuotedString(scursor, send, text, crlf, '"', '"', memo)) {
            scursor = openQuote;
            return ReadOutcome::BadValue;
        }
        value.kind = ValueKind::Quoted;
        value.text = text;
        const QPair<const char *, int> inner(openQuote + 1, int(scursor - openQuote) - 2);
        value.starredQuote = maybeName.size() < rawNameLength && holdsOnlyPlainBytes(inner);
        if (value.starredQuote)
            value.bytes = inner;
        return ReadOutcome::Read;
    }

    name = maybeName;
    const char *const valueStart = scursor;
    QPair<const char *, int> bytes;
    parseToken(scursor, send, bytes, ParseTokenAllowSlash);
    skipUnquotedSpecials(scursor, send);
    if (scursor == valueStart)
        return ReadOutcome::BadValue;
    value.kind = ValueKind::Token;
    value.bytes = qMakePair(valueStart, int(scursor - valueStart));
    return ReadOutcome::Read;
}

// Behind a parameter that cannot be read: up to and including the next ";" that stands
// outside double quotes, or to the end.
void skipDamagedParameter(const char *&scursor, const char *const send)
{
    bool quoted = false;
    while (scursor != send) {
        const char c = *scursor++;
        if (quoted && c == '\\' && scursor != send)
            ++scursor;
        else if (c == '"')
            quoted = !quoted;
        else if (c == ';' && !quoted)
            return;
    }
}

// Reads every name=value into @p raw, skipping those without a name or "=" (one damaged
// parameter must not cost the others); false when there were only such.
bool readRawParameters(const char *&scursor, const char *const send, RawList &raw, bool crlf)
{
    bool damaged = false;
    ReadMemo memo;
    memo.trackQuotedStrings = true;
    // A missing ";" between two parameters is tolerated.
    while (skipListSeparators(scursor, send, ";", crlf, memo)) {
        QString name;
        RawParameterValue value;
        switch (readParameter(scursor, send, name, value, crlf, memo)) {
        case ReadOutcome::Read:
            raw.push_back({ name, value });
            break;
        case ReadOutcome::NoName:
            damaged = true;
            skipDamagedParameter(scursor, send);
            break;
        case ReadOutcome::BadValue:
            // Drop the parameter and go on behind the next ";".
            while (scursor != send && *scursor++ != ';') { }
            break;
        }
    }
    return !damaged || !raw.empty();
}

// Unquoted bytes as text: raw 8-bit bytes read as UTF-8 when they do so, as in any header.
QString unquotedText(const QPair<const char *, int> &bytes)
{
    return Envolo::eightBitText(bytes.first, bytes.second);
}

// Decodes one section of an extended value and appends it to @p value.
void decodeExtendedSection(const QPair<const char *, int> &bytes, bool continuation,
    AssemblyState &state, QByteArray &charset, QString &value)
{
    const char *textStart = bytes.first;
    const char *const textEnd = bytes.first + bytes.second;

    if (!continuation) {
        const auto *apostrophe
            = static_cast<const char *>(memchr(textStart, '\'', size_t(bytes.second)));
        if (!apostrophe) {
            warn("No charset in extended-initial-value.Assuming \"iso-8859-1\".");
            value += unquotedText(bytes);
            return;
        }
        const QByteArray charsetName(textStart, int(apostrophe - textStart));
        charset = charsetName;
        const char *const afterFirst = apostrophe + 1;
        const auto *second
            = static_cast<const char *>(memchr(afterFirst, '\'', size_t(textEnd - afterFirst)));
        if (!second) {
            warn("No language in extended-initial-value.Trying to recover.");
            textStart = afterFirst;
        } else {
            textStart = second + 1; // the language tag is dropped
        }
        // No charset named ("''abc%20d"): the percent escapes still stand for bytes, read as
        // the default charset, which holds US-ASCII.
        state.textCodec = Envolo::codecForCharset(
            charsetName.isEmpty() ? Envolo::defaultCharsetName() : charsetName);
        state.charsetName = charsetName;
        if (!state.textCodec) {
            qCDebug(ENVOLO_LOG) << "Tokenizer Warning:"
                                << "unknown Charset: \"" << charsetName << "\"";
        }
    }

    if (!state.rfc2231CodecLookedUp) {
        state.rfc2231Codec = Tessara::Codec::codecForName("x-envolo-rfc2231");
        state.rfc2231CodecLookedUp = true;
    }

    const int length = int(textEnd - textStart);
    if (!state.textCodec || !state.rfc2231Codec) {
        flushPending(state, value);
        value += QString::fromLatin1(textStart, length);
        state.undecoded = true;
        return;
    }

    const Tessara::Codec *codec = state.rfc2231Codec;
    const Envolo::DecodedBytes decoded = Envolo::decodeWhole(codec, textStart, textEnd);
    if (!decoded.complete) {
        qCDebug(ENVOLO_LOG) << "Tokenizer Warning:" << codec->name()
                            << "codec lies about its maxDecodedSizeFor()"
                            << "\n"
                            << "result may be truncated";
    }
    state.pendingBytes.append(decoded.bytes);
    state.pendingEnds.append(state.pendingBytes.size());
}

// Names are tokens, ASCII only: their first eight characters, most significant first, order
// them as their full comparison does wherever they differ.
quint64 namePrefix(QStringView name)
{
    quint64 prefix = 0;
    for (int i = 0; i < 8; ++i)
        prefix = (prefix << 8) | (i < name.size() ? name.at(i).unicode() & 0xFF : 0);
    return prefix;
}

bool nameLess(const RawParameter &a, const RawParameter &b)
{
    if (a.prefix != b.prefix)
        return a.prefix < b.prefix;
    return a.name < b.name;
}

// Sorts @p raw by name once; of equal names the one read last stays.
void sortByName(RawList &raw)
{
    if (raw.size() < 2)
        return;
    for (RawParameter &parameter : raw)
        parameter.prefix = namePrefix(parameter.name);
    std::stable_sort(raw.begin(), raw.end(), nameLess);
    auto kept = raw.begin();
    for (auto it = raw.begin(); it != raw.end(); ++it) {
        const auto next = it + 1;
        if (next != raw.end() && next->prefix == it->prefix && next->name == it->name)
            continue;
        if (kept != it)
            *kept = std::move(*it);
        ++kept;
    }
    raw.erase(kept, raw.end());
}

// A further section of a continued value, "base*N" or "base*N*" with N >= 1.
struct Section
{
    int entry; // its raw parameter (the list is sorted by name: equal numbers keep that order)
    int baseLength; // the base name is the first baseLength characters of the raw name
    quint64 basePrefix; // namePrefix() of the base name
    int digitStart; // where N starts without its leading zeros
    int digitCount; // so that more digits means larger
    quint64 number; // N, when it has at most maxExactDigits digits
};

constexpr int maxExactDigits = 18;

// Splits "base*N" or "base*N*" with N a decimal number; false for any other name.
bool splitSectionName(QStringView rawName, Section &section)
{
    int end = int(rawName.size());
    if (end > 0 && rawName.at(end - 1) == QLatin1Char('*'))
        --end;
    int start = end;
    while (start > 0 && rawName.at(start - 1).isDigit() && rawName.at(start - 1).unicode() < 128)
        --start;
    if (start == end || start == 0 || rawName.at(start - 1) != QLatin1Char('*'))
        return false;
    section.baseLength = start - 1;
    section.basePrefix = namePrefix(rawName.left(section.baseLength));
    int firstNonZero = start;
    while (firstNonZero < end && rawName.at(firstNonZero) == QLatin1Char('0'))
        ++firstNonZero;
    section.digitStart = firstNonZero;
    section.digitCount = end - firstNonZero;
    section.number = 0;
    for (int i = firstNonZero; i < end && i < firstNonZero + maxExactDigits; ++i)
        section.number = section.number * 10 + quint64(rawName.at(i).unicode() - '0');
    return true;
}

// Every further section of @p raw (sorted by name) in one array: grouped by base name, each
// group in numeric order of its sections.
class SectionIndex
{
public:
    explicit SectionIndex(const RawList &raw) : raw(raw)
    {
        for (int i = 0; i < int(raw.size()); ++i) {
            Section section;
            if (splitSectionName(raw[size_t(i)].name, section) && section.digitCount > 0) {
                section.entry = i;
                sections.push_back(section);
            }
        }
        std::sort(sections.begin(), sections.end(),
            [this](const Section &a, const Section &b) { return less(a, b); });
    }

    // The sections of the base @p name, in order.
    std::pair<const Section *, const Section *> group(QStringView name) const
    {
        Section key;
        key.entry = -1;
        key.baseLength = int(name.size());
        key.basePrefix = namePrefix(name);
        const auto first = std::lower_bound(sections.begin(), sections.end(), key,
            [this, name](
                const Section &s, const Section &k) { return compareBases(s, k, name) < 0; });
        auto last = first;
        while (last != sections.end() && compareBases(*last, key, name) == 0)
            ++last;
        return { sections.data() + (first - sections.begin()),
            sections.data() + (last - sections.begin()) };
    }

private:
    QStringView baseOf(const Section &s) const
    {
        return QStringView(raw[size_t(s.entry)].name).left(s.baseLength);
    }

    // Bases of at most eight characters are told apart by their prefixes alone (names hold no
    // NUL); @p name stands for the base of a section without an entry.
    int compareBases(const Section &a, const Section &b, QStringView name = QStringView()) const
    {
        if (a.basePrefix != b.basePrefix)
            return a.basePrefix < b.basePrefix ? -1 : 1;
        if (a.baseLength <= 8 && b.baseLength <= 8)
            return a.baseLength - b.baseLength;
        return (a.entry < 0 ? name : baseOf(a)).compare(b.entry < 0 ? name : baseOf(b));
    }

    QStringView digitsOf(const Section &s) const
    {
        return QStringView(raw[size_t(s.entry)].name).mid(s.digitStart, s.digitCount);
    }

    bool less(const Section &a, const Section &b) const
    {
        const int base = compareBases(a, b);
        if (base != 0)
            return base < 0;
        if (a.digitCount != b.digitCount)
            return a.digitCount < b.digitCount;
        if (a.number != b.number)
            return a.number < b.number;
        if (a.digitCount > maxExactDigits) {
            const int digits = digitsOf(a).compare(digitsOf(b));
            if (digits != 0)
                return digits < 0;
        }
        return a.entry < b.entry;
    }

    const RawList &raw;
    std::vector<Section> sections;
};

QString plainText(const RawParameterValue &raw)
{
    if (raw.kind == ValueKind::Quoted)
        return raw.text;
    return raw.kind == ValueKind::Token ? unquotedText(raw.bytes) : QString();
}

void appendPlain(const RawParameterValue &raw, QString &value)
{
    value += plainText(raw);
}

// Turns the raw parameters into decoded values, joining continued ones.
void assembleParameters(RawList &raw, QMap<QString, QString> &result, QByteArray &charset,
    QMap<QString, QByteArray> &undecoded)
{
    sortByName(raw);
    const SectionIndex sections(raw);
    AssemblyState state;

    for (RawParameter &parameter : raw) {
        const RawParameterValue &own = parameter.value;
        if (own.taken)
            continue;
        QString name = parameter.name;
        bool rfc2231 = false;
        bool continued = false;
        if (name.endsWith(QLatin1Char('*'))) {
            name.chop(1);
            rfc2231 = true;
        }
        const bool quotedExtended = own.starredQuote && hasExtendedPrefix(own.bytes);
        rfc2231 = rfc2231 || quotedExtended;
        // Encoded words stand quoted, or unquoted behind "name=" as some mailers write them.
        const QString plain = plainText(own);
        const bool rfc2047
            = !rfc2231 && own.kind != ValueKind::Omitted && mayHoldEncodedWord(plain);
        if (name.endsWith(QLatin1String("*0"))) {
            name.chop(2);
            continued = true;
        }

        QString value;
        state.undecoded = false;
        if (rfc2047) {
            const QByteArray encoded = own.kind == ValueKind::Token
                ? QByteArray(own.bytes.first, own.bytes.second)
                : plain.toLatin1();
            value
                += Tessara::decodeRFC2047String(encoded, &charset, QByteArray(), Tessara::NoOption);
        } else if (rfc2231) {
            if (own.kind == ValueKind::Token || quotedExtended)
                decodeExtendedSection(own.bytes, /*continuation=*/false, state, charset, value);
        } else {
            value += plain;
        }

        if (continued) {
            const auto group = sections.group(name);
            for (const Section *section = group.first; section != group.second; ++section) {
                RawParameter &entry = raw[size_t(section->entry)];
                RawParameterValue &part = entry.value;
                if (part.taken)
                    continue;
                part.taken = true;
                if (entry.name.endsWith(QLatin1Char('*')) || (rfc2231 && part.starredQuote)) {
                    if (part.kind == ValueKind::Token || part.starredQuote)
                        decodeExtendedSection(
                            part.bytes, /*continuation=*/true, state, charset, value);
                } else {
                    flushPending(state, value);
                    appendPlain(part, value);
                }
            }
        }
        flushPending(state, value);
        result.insert(name, value);
        if (state.undecoded)
            undecoded.insert(name, state.charsetName);
        else if (!undecoded.isEmpty()) // removing from an empty map would still detach it
            undecoded.remove(name);
    }
}

} // namespace

namespace Envolo {
namespace HeaderParsing {

bool readParameterList(const char *&scursor, const char *const send, QMap<QString, QString> &result,
    QByteArray &charset, QMap<QString, QByteArray> &undecoded, bool crlf)
{
    RawList raw;
    if (!readRawParameters(scursor, send, raw, crlf))
        return false;
    if (!raw.empty())
        assembleParameters(raw, result, charset, undecoded);
    return true;
}

bool parseParameterListWithCharset(const char *&scursor, const char *const send,
    QMap<QString, QString> &result, QByteArray &charset, bool crlf)
{
    QMap<QString, QByteArray> undecoded;
    return readParameterList(scursor, send, result, charset, undecoded, crlf);
}

bool parseParameterList(
    const char *&scursor, const char *const send, QMap<QString, QString> &result, bool crlf)
{
    QByteArray charset;
    return parseParameterListWithCharset(scursor, send, result, charset, crlf);
}

} // namespace HeaderParsing
} // namespace Envolo
