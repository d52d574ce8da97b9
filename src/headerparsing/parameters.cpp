// SPDX-License-Identifier: LGPL-2.1-or-later
// Parameter lists behind a media or disposition type: name=value pairs, extended values with
// charset and language, values split into numbered sections, and encoded words that broken
// senders put inside quoted values.
#include <envolo/headerparsing.h>

#include "charsets_p.h"
#include "envolo_debug.h"
#include "grammar_p.h"

#include <tessara/codecs.h>

#include "tessara/textcodecs_p.h"

#include <QHash>
#include <QTextCodec>
#include <QVector>

#include <algorithm>
#include <cstring>

namespace {

using namespace Envolo::HeaderParsing;

enum class ValueKind { Omitted, Quoted, Token };

// One name=value as written; a token value is a view into the input.
struct RawParameterValue {
    ValueKind kind = ValueKind::Omitted;
    QString text;
    QPair<const char *, int> bytes{nullptr, 0};
    bool taken = false; // already appended as a further section of another parameter
};

using RawMap = QMap<QString, RawParameterValue>;

enum class ReadOutcome { Read, NoName, BadValue };

// What assembling one list keeps from one parameter to the next.
struct AssemblyState {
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
        value += Tessara::Internal::toUnicodeTogetherOrByPiece(state.textCodec, state.pendingBytes,
                                                               state.pendingEnds);
    state.pendingBytes.clear();
    state.pendingEnds.clear();
}

void warn(const char *text)
{
    qCDebug(ENVOLO_LOG) << "Tokenizer Warning:" << text;
}

// Widely used mailers write unquoted values holding tspecials ("----=_Part_1.2"): the value
// runs on over every printable byte up to the next ";", blank, comment or quote.
void skipUnquotedSpecials(const char *&scursor, const char *const send)
{
    while (scursor != send) {
        const uchar c = uchar(*scursor);
        if (c <= ' ' || c >= 0x7f || c == ';' || c == '(' || c == '"')
            return;
        ++scursor;
    }
}

// name=value; on BadValue the cursor stands where the value should have started.
ReadOutcome readParameter(const char *&scursor, const char *const send, QString &name,
                          RawParameterValue &value, bool crlf, ReadMemo &memo)
{
    skipCFWS(scursor, send, crlf, memo);
    QPair<const char *, int> token;
    if (!parseToken(scursor, send, token, ParseTokenNoFlag))
        return ReadOutcome::NoName;
    QString maybeName = QString::fromLatin1(token.first, token.second);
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
        name = maybeName.toLower();
        value.kind = ValueKind::Omitted;
        return ReadOutcome::Read;
    }

    if (*scursor == '"') {
        const char *const openQuote = scursor++;
        // An extended value cannot be a quoted string.
        if (maybeName.endsWith(QLatin1Char('*'))) {
            warn("attribute ends with \"*\", but value is a quoted-string!Chopping away \"*\".");
            maybeName.chop(1);
        }
        name = maybeName.toLower();
        QString text;
        if (!readGenericQuotedString(scursor, send, text, crlf, '"', '"', memo)) {
            scursor = openQuote;
            return ReadOutcome::BadValue;
        }
        value.kind = ValueKind::Quoted;
        value.text = text;
        return ReadOutcome::Read;
    }

    name = maybeName.toLower();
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
bool readRawParameters(const char *&scursor, const char *const send, RawMap &raw, bool crlf)
{
    bool damaged = false;
    ReadMemo memo;
    memo.trackQuotedStrings = true;
    while (scursor != send) {
        skipCFWS(scursor, send, crlf, memo);
        while (scursor != send && *scursor == ';') {
            ++scursor;
            skipCFWS(scursor, send, crlf, memo);
        }
        if (scursor == send)
            break;

        QString name;
        RawParameterValue value;
        switch (readParameter(scursor, send, name, value, crlf, memo)) {
        case ReadOutcome::Read:
            raw.insert(name, value);
            skipCFWS(scursor, send, crlf, memo);
            // A missing ";" between two parameters is tolerated.
            if (scursor != send && *scursor == ';')
                ++scursor;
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
    return !damaged || !raw.isEmpty();
}

QString latin1(const QPair<const char *, int> &bytes)
{
    return QString::fromLatin1(bytes.first, bytes.second);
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
            value += latin1(bytes);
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
    QByteArray buffer(codec->maxDecodedSizeFor(length, Tessara::Codec::NewlineLF), '\0');
    char *dcursor = buffer.data();
    const char *const dend = dcursor + buffer.size();
    Tessara::Decoder *decoder = codec->createDecoder(Tessara::Codec::NewlineLF);
    const char *input = textStart;
    if (!decoder->decode(input, textEnd, dcursor, dend)) {
        qCDebug(ENVOLO_LOG) << "Tokenizer Warning:" << codec->name()
                            << "codec lies about its maxDecodedSizeFor()" << "\n"
                            << "result may be truncated";
    }
    state.pendingBytes.append(buffer.constData(), int(dcursor - buffer.constData()));
    state.pendingEnds.append(state.pendingBytes.size());
    delete decoder;
}

// A further section of a continued value: its base name and its section number.
struct Section {
    QString digits; // without leading zeros, so that longer means larger
    RawMap::iterator entry;
};

// Splits "base*N" or "base*N*" with N a decimal number; false for any other name.
bool splitSectionName(const QString &rawName, QString &base, QString &digits)
{
    int end = rawName.size();
    if (end > 0 && rawName.at(end - 1) == QLatin1Char('*'))
        --end;
    int start = end;
    while (start > 0 && rawName.at(start - 1).isDigit() && rawName.at(start - 1).unicode() < 128)
        --start;
    if (start == end || start == 0 || rawName.at(start - 1) != QLatin1Char('*'))
        return false;
    base = rawName.left(start - 1);
    int firstNonZero = start;
    while (firstNonZero < end && rawName.at(firstNonZero) == QLatin1Char('0'))
        ++firstNonZero;
    digits = rawName.mid(firstNonZero, end - firstNonZero);
    return true;
}

// Sections numbered 1 and up, grouped by base name, each group in numeric order.
QHash<QString, QVector<Section>> collectSections(RawMap &raw)
{
    QHash<QString, QVector<Section>> sections;
    for (auto it = raw.begin(); it != raw.end(); ++it) {
        QString base;
        QString digits;
        if (splitSectionName(it.key(), base, digits) && !digits.isEmpty())
            sections[base].append(Section{digits, it});
    }
    for (auto &group : sections) {
        // Numbers of any length compare by length first; equal numbers by their raw names.
        std::stable_sort(group.begin(), group.end(), [](const Section &a, const Section &b) {
            if (a.digits.size() != b.digits.size())
                return a.digits.size() < b.digits.size();
            return a.digits < b.digits;
        });
    }
    return sections;
}

QString plainText(const RawParameterValue &raw)
{
    if (raw.kind == ValueKind::Quoted)
        return raw.text;
    return raw.kind == ValueKind::Token ? latin1(raw.bytes) : QString();
}

void appendPlain(const RawParameterValue &raw, QString &value)
{
    value += plainText(raw);
}

// Turns the raw parameters into decoded values, joining continued ones.
void assembleParameters(RawMap &raw, QMap<QString, QString> &result, QByteArray &charset,
    QMap<QString, QByteArray> &undecoded)
{
    QHash<QString, QVector<Section>> sections = collectSections(raw);
    AssemblyState state;

    for (auto it = raw.begin(); it != raw.end(); ++it) {
        if (it->taken)
            continue;
        QString name = it.key();
        bool rfc2231 = false;
        bool continued = false;
        if (name.endsWith(QLatin1Char('*'))) {
            name.chop(1);
            rfc2231 = true;
        }
        // Encoded words stand quoted, or unquoted behind "name=" as some mailers write them.
        const QString plain = plainText(*it);
        const bool rfc2047 = !rfc2231 && it->kind != ValueKind::Omitted
            && plain.contains(QLatin1String("=?"));
        if (name.endsWith(QLatin1String("*0"))) {
            name.chop(2);
            continued = true;
        }

        QString value;
        state.undecoded = false;
        if (rfc2047) {
            value += Tessara::decodeRFC2047String(plain.toLatin1(), &charset, QByteArray(),
                                                  Tessara::NoOption);
        } else if (rfc2231) {
            if (it->kind == ValueKind::Token)
                decodeExtendedSection(it->bytes, /*continuation=*/false, state, charset, value);
        } else {
            appendPlain(*it, value);
        }

        if (continued) {
            const auto group = sections.constFind(name);
            if (group != sections.constEnd()) {
                for (const Section &section : *group) {
                    RawParameterValue &part = *section.entry;
                    if (part.taken)
                        continue;
                    part.taken = true;
                    if (section.entry.key().endsWith(QLatin1Char('*'))) {
                        if (part.kind == ValueKind::Token)
                            decodeExtendedSection(part.bytes, /*continuation=*/true, state,
                                                  charset, value);
                    } else {
                        flushPending(state, value);
                        appendPlain(part, value);
                    }
                }
            }
        }
        flushPending(state, value);
        result.insert(name, value);
        if (state.undecoded)
            undecoded.insert(name, state.charsetName);
        else
            undecoded.remove(name);
    }
}

} // namespace

namespace Envolo {
namespace HeaderParsing {

bool readParameterList(const char *&scursor, const char *const send, QMap<QString, QString> &result,
    QByteArray &charset, QMap<QString, QByteArray> &undecoded, bool crlf)
{
    RawMap raw;
    if (!readRawParameters(scursor, send, raw, crlf))
        return false;
    if (!raw.isEmpty())
        assembleParameters(raw, result, charset, undecoded);
    return true;
}

bool parseParameterListWithCharset(const char *&scursor, const char *const send,
    QMap<QString, QString> &result, QByteArray &charset, bool crlf)
{
    QMap<QString, QByteArray> undecoded;
    return readParameterList(scursor, send, result, charset, undecoded, crlf);
}

bool parseParameterList(const char *&scursor, const char *const send,
                        QMap<QString, QString> &result, bool crlf)
{
    QByteArray charset;
    return parseParameterListWithCharset(scursor, send, result, charset, crlf);
}

} // namespace HeaderParsing
} // namespace Envolo
