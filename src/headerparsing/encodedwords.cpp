// SPDX-License-Identifier: LGPL-2.1-or-later
// Reading encoded words (=?charset*language?encoding?text?=) into Unicode text.
#include <envolo/headerparsing.h>

#include "charsets_p.h"
#include "decoding_p.h"
#include "envolo_debug.h"
#include "grammar_p.h"

#include <tessara/codecs.h>

#include <QTextCodec>

#include <cstring>
#include <utility>

namespace {

void warnPrematureEnd()
{
    qCDebug(ENVOLO_LOG) << "Tokenizer Warning:"
                        << "Premature end of EncodedWord";
}

// Moves the cursor to the next "?"; false when the input ends first.
bool findQuestionMark(const char *&scursor, const char *const send)
{
    while (scursor != send && *scursor != '?')
        ++scursor;
    return scursor != send;
}

// Moves the cursor behind the closing "?=" and sets @p textEnd in front of it. A "?" not
// followed by "=" belongs to the text. The last search is remembered, so that words starting
// inside the same stretch do not scan it again.
bool findEncodedTextEnd(const char *&scursor, const char *const send, const char *&textEnd,
    Envolo::HeaderParsing::ReadMemo &memo)
{
    const char *closeAt = nullptr;
    if (memo.closeSearched && scursor >= memo.closeSearchFrom
        && (!memo.closeAt || scursor <= memo.closeAt)) {
        closeAt = memo.closeAt;
    } else {
        for (const char *p = scursor; p != send; ++p) {
            if (*p != '?')
                continue;
            if (p + 1 == send)
                break;
            if (p[1] == '=') {
                closeAt = p;
                break;
            }
            qCDebug(ENVOLO_LOG) << "Tokenizer Warning:"
                                << "Stray '?' in q-encoded word, ignoring this.";
        }
        memo.closeSearched = true;
        memo.closeSearchFrom = scursor;
        memo.closeAt = closeAt;
    }
    if (!closeAt) {
        scursor = send;
        return false;
    }
    textEnd = closeAt;
    scursor = closeAt + 2;
    return true;
}

QTextCodec *latin1Codec()
{
    return Envolo::codecForCharset("ISO-8859-1");
}

// The text codec of a word in @p charset, or in @p defaultCS when forced or when the word names
// none; an unknown charset is read as ISO-8859-1 without complaint. @p usedCS gets the name.
QTextCodec *wordTextCodec(
    const QByteArray &charset, const QByteArray &defaultCS, bool forceCS, QByteArray &usedCS)
{
    const QByteArray &name = forceCS || charset.isEmpty() ? defaultCS : charset;
    usedCS = Envolo::internCharsetName(name);
    QTextCodec *const codec = Envolo::codecForCharset(name);
    return codec ? codec : latin1Codec();
}

// The bytes @p codec decodes from the encoded text [textStart, textEnd).
QByteArray decodeWordText(
    const Tessara::Codec *codec, const char *textStart, const char *const textEnd)
{
    Envolo::DecodedBytes decoded = Envolo::decodeWhole(codec, textStart, textEnd);
    if (!decoded.complete) {
        qCDebug(ENVOLO_LOG) << "Tokenizer Warning:" << codec->name()
                            << "codec lies about its maxDecodedSizeFor(" << int(textEnd - textStart)
                            << ")\nresult may be truncated";
    }
    return std::move(decoded.bytes);
}

} // namespace

namespace Envolo {
namespace HeaderParsing {

bool parseEncodedWord(const char *&scursor, const char *const send, QString &result,
    QByteArray &language, QByteArray &usedCS, const QByteArray &defaultCS, bool forceCS)
{
    ReadMemo memo;
    return readEncodedWord(scursor, send, result, language, usedCS, defaultCS, forceCS, memo);
}

bool readEncodedWord(const char *&scursor, const char *const send, QString &result,
    QByteArray &language, QByteArray &usedCS, const QByteArray &defaultCS, bool forceCS,
    ReadMemo &memo, bool insideQuotes)
{
    if (scursor == send || *scursor != '?')
        return false;
    if (memo.encodedWordsFailFrom && scursor >= memo.encodedWordsFailFrom) {
        // Known to run into the end, as a read would: say so without reading.
        warnPrematureEnd();
        return false;
    }
    // A word that runs into the end dooms every word starting behind it too.
    const char *const wordStart = scursor;
    const auto prematureEnd = [&memo, wordStart]() {
        warnPrematureEnd();
        if (!memo.encodedWordsFailFrom || wordStart < memo.encodedWordsFailFrom)
            memo.encodedWordsFailFrom = wordStart;
        return false;
    };
    ++scursor;

    // Charset field, split into charset and language at the first "*".
    const char *const charsetStart = scursor;
    if (!findQuestionMark(scursor, send))
        return prematureEnd();
    const char *charsetEnd = scursor;
    const char *const star
        = static_cast<const char *>(memchr(charsetStart, '*', size_t(charsetEnd - charsetStart)));
    const char *languageStart = charsetEnd;
    if (star) {
        charsetEnd = star;
        languageStart = star + 1;
    }
    const QByteArray charset(charsetStart, int(charsetEnd - charsetStart));
    const QByteArray maybeLanguage(languageStart, int(scursor - languageStart));

    // Encoding field.
    ++scursor;
    const char *const encodingStart = scursor;
    if (!findQuestionMark(scursor, send))
        return prematureEnd();
    // Only looked up, never kept: a view of the input.
    const QByteArray encoding
        = QByteArray::fromRawData(encodingStart, int(scursor - encodingStart));

    // Encoded text, up to the closing "?=".
    ++scursor;
    const char *const textStart = scursor;
    const char *textEnd = nullptr;
    if (!findEncodedTextEnd(scursor, send, textEnd, memo))
        return prematureEnd();

    const Tessara::Codec *codec = Tessara::Codec::codecForName(encoding);
    if (!codec) {
        qCDebug(ENVOLO_LOG) << "Tokenizer Warning:"
                            << "unknown Encoding: \"" << encoding << "\"";
        return false;
    }
    if (insideQuotes && memo.trackQuotedStrings) {
        // Where the quoted read goes on behind this word (a single space before a next word
        // vanishes); if a read that ran into the end passed there, so will this one.
        const char *next = scursor;
        if (send - next >= 3 && next[0] == ' ' && next[1] == '=' && next[2] == '?')
            ++next;
        if (next == send || memo.quotedReadFailedAt(next)) {
            memo.doomed = true;
            return false;
        }
    }
    QTextCodec *const textCodec = wordTextCodec(charset, defaultCS, forceCS, usedCS);
    if (!textCodec) {
        qCDebug(ENVOLO_LOG) << "Tokenizer Warning:"
                            << "unknown Charset: \"" << charset << "\"";
        return false;
    }

    result = textCodec->toUnicode(decodeWordText(codec, textStart, textEnd));
    language = maybeLanguage;
    return true;
}

} // namespace HeaderParsing
} // namespace Envolo
