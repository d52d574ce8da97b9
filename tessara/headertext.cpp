// SPDX-License-Identifier: LGPL-2.1-or-later
// Header text with RFC 2047 encoded words.
#include "blanks_p.h"
#include "codecs_p.h"
#include "textcodecs_p.h"

#include <QTextCodec>
#include <QVector>

namespace Tessara {
using namespace Internal;
namespace {

struct EncodedWord
{
    QByteArray charset; // language tag removed
    char encoding = 0; // 'b' or 'q'
    const char *text = nullptr;
    const char *textEnd = nullptr;
    const char *end = nullptr; // behind "?="
};

// Reads "=?charset?encoding?text?=" at p (which stands on "="). The text ends at the first
// "?=" and does not cross a line end. noCloseFrom/noCloseUntil remember the last text scan that
// found no "?=", so that a run of unclosed words is not scanned again and again.
bool readEncodedWord(const char *p, const char *const send, EncodedWord &word,
    const char *&noCloseFrom, const char *&noCloseUntil)
{
    if (send - p < 2 || p[1] != '?')
        return false;
    const char *const charsetBegin = p + 2;
    const char *q = charsetBegin;
    while (q < send && *q != '?' && !isWhiteSpace(*q))
        ++q;
    if (send - q < 3 || *q != '?')
        return false;
    const char *const charsetEnd = q;
    const char encoding = char(q[1] | 0x20);
    if ((encoding != 'b' && encoding != 'q') || q[2] != '?')
        return false;
    const char *const text = q + 3;
    if (text >= noCloseFrom && text < noCloseUntil)
        return false;
    for (const char *r = text; r < send; ++r) {
        if (*r == '\n' || *r == '\r') {
            noCloseFrom = text;
            noCloseUntil = r;
            return false;
        }
        if (*r == '?' && send - r >= 2 && r[1] == '=') {
            const char *star = static_cast<const char *>(
                std::memchr(charsetBegin, '*', size_t(charsetEnd - charsetBegin)));
            word.charset = QByteArray(charsetBegin, int((star ? star : charsetEnd) - charsetBegin));
            word.encoding = encoding;
            word.text = text;
            word.textEnd = r;
            word.end = r + 2;
            return true;
        }
    }
    noCloseFrom = text;
    noCloseUntil = send;
    return false;
}

void appendDecodedWord(QByteArray &bytes, const EncodedWord &word)
{
    if (word.encoding == 'b')
        appendBase64Decoded(bytes, word.text, word.textEnd);
    else
        appendQDecoded(bytes, word.text, word.textEnd);
}

QTextCodec *textCodecFor(const QByteArray &charset)
{
    QTextCodec *codec = charset.isEmpty() ? nullptr : cachedTextCodec(charset);
    return codec ? codec : cachedTextCodec(QByteArrayLiteral("ISO-8859-1"));
}

// Collects the decoded text; adjacent words of one charset are converted together, or word by
// word where that loses less.
class HeaderTextBuilder
{
public:
    explicit HeaderTextBuilder(QTextCodec *fallback) : fallback(fallback) { }

    void appendText(const char *begin, const char *end)
    {
        flushWords();
        if (begin < end)
            result += fallback->toUnicode(begin, int(end - begin));
    }
    void appendWord(const EncodedWord &word, QTextCodec *codec)
    {
        if (codec != wordCodec)
            flushWords();
        wordCodec = codec;
        appendDecodedWord(wordBytes, word);
        wordEnds.append(wordBytes.size());
    }
    QString take()
    {
        flushWords();
        return result;
    }

private:
    void flushWords()
    {
        if (wordCodec && !wordBytes.isEmpty())
            result += toUnicodeTogetherOrByPiece(wordCodec, wordBytes, wordEnds);
        wordBytes.clear();
        wordEnds.clear();
        wordCodec = nullptr;
    }

    QTextCodec *const fallback;
    QTextCodec *wordCodec = nullptr;
    QByteArray wordBytes;
    QVector<int> wordEnds; // where each word's bytes end in wordBytes
    QString result;
};

bool onlyWhiteSpace(const char *begin, const char *end)
{
    for (; begin < end; ++begin) {
        if (!isWhiteSpace(*begin))
            return false;
    }
    return true;
}

} // namespace

QString decodeRFC2047String(const QByteArray &src, QByteArray *usedCharset,
    const QByteArray &fallbackCharset, CharsetOption option)
{
    QTextCodec *const fallback = textCodecFor(fallbackCharset);
    HeaderTextBuilder builder(fallback);
    QByteArray firstCharset;
    bool seenWord = false;
    const char *const send = src.constData() + src.size();
    const char *plain = src.constData(); // text not yet converted
    const char *afterWord = nullptr; // behind the last decoded word, while nothing else followed
    const char *scan = plain;
    const char *noCloseFrom = plain;
    const char *noCloseUntil = plain;
    while (scan < send) {
        const char *eq = static_cast<const char *>(std::memchr(scan, '=', size_t(send - scan)));
        if (!eq)
            break;
        EncodedWord word;
        if (!readEncodedWord(eq, send, word, noCloseFrom, noCloseUntil)) {
            scan = eq + 1;
            continue;
        }
        const bool useFallback = option == ForceDefaultCharset || word.charset.isEmpty();
        QTextCodec *const codec = useFallback ? fallback : cachedTextCodec(word.charset);
        if (!codec) {
            scan = word.end; // unknown charset: the word stays as written
            continue;
        }
        // Blanks between two adjacent encoded words are dropped.
        if (afterWord != plain || !onlyWhiteSpace(plain, eq))
            builder.appendText(plain, eq);
        builder.appendWord(word, codec);
        if (!seenWord) {
            seenWord = true;
            firstCharset = useFallback ? fallbackCharset : word.charset.toUpper();
        }
        plain = afterWord = scan = word.end;
    }
    builder.appendText(plain, send);
    if (usedCharset)
        *usedCharset = seenWord ? firstCharset : fallbackCharset;
    return builder.take();
}

} // namespace Tessara
