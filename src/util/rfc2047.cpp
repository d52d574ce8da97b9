// SPDX-License-Identifier: LGPL-2.1-or-later
// The encoder of encoded words: free text in a charset as the wire form of a header value.
#include <envolo/util.h>

#include "charclasses_p.h"
#include "charsets_p.h"
#include "headertext_p.h"

#include "tessara/codecs_p.h"

#include <QTextCodec>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Bytes that may not stand raw in a header line. Line breaks are among them so that text a
// caller sets can never start a header line of its own; in a display name every control byte
// but TAB, which would make the reader drop the mailbox.
constexpr bool needsEncoding(uchar c, bool addressMode)
{
    if (c >= 0x80 || c == 0x1B || c == '\r' || c == '\n')
        return true;
    const bool control = (c < 0x20 && c != '\t') || c == 0x7F;
    return addressMode && (control || Envolo::isEncodingSpecial(char(c)));
}

// The codec for charset (or the locale's); label gets the charset name to write into the
// encoded word.
QTextCodec *codecAndLabel(const QByteArray &charset, QByteArray &label)
{
    QTextCodec *codec = Envolo::codecForCharset(charset);
    if (codec) {
        label = charset;
    } else {
        codec = QTextCodec::codecForLocale();
        label = codec->name();
    }
    return codec;
}

// Whether codec writes every US-ASCII character as that character's byte: UTF-8, US-ASCII,
// the ISO 8859 family, the Windows code pages 1250-1258 and KOI8-R/U.
bool writesAsciiAsIs(const QTextCodec *codec)
{
    const int mib = codec->mibEnum();
    return mib == 3 || mib == 106 || (mib >= 4 && mib <= 13) || (mib >= 109 && mib <= 112)
        || (mib >= 2250 && mib <= 2258) || mib == 2084 || mib == 2088;
}

// The US-ASCII characters but NUL that need no encoding, in free text and in a display name.
struct RawAscii
{
    bool raw[2][0x80] = {};
};

constexpr RawAscii makeRawAscii()
{
    RawAscii table;
    for (int mode = 0; mode < 2; ++mode) {
        for (int c = 1; c < 0x80; ++c)
            table.raw[mode][c] = !needsEncoding(uchar(c), mode != 0);
    }
    return table;
}

constexpr RawAscii rawAscii = makeRawAscii();

// Whether text is US-ASCII without a NUL and holds no character that needs encoding.
bool holdsOnlyRawAscii(const QString &text, bool addressMode)
{
    const bool *const raw = rawAscii.raw[addressMode ? 1 : 0];
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u >= 0x80 || !raw[u])
            return false;
    }
    return true;
}

// Appends @p text when it is US-ASCII holding nothing that needs encoding; otherwise appends
// nothing and gives false. One pass both checks and copies.
bool appendRawAscii(QByteArray &out, const QString &text, bool addressMode)
{
    const bool *const raw = rawAscii.raw[addressMode ? 1 : 0];
    const int start = out.size();
    out.resize(start + text.size());
    char *pos = out.data() + start;
    const ushort *src = text.utf16();
    const ushort *const end = src + text.size();
#if defined(__SSE2__)
    // Free text: eight characters at a time while all are in 0x20..0x7F, none of which needs
    // encoding there.
    if (!addressMode) {
        const __m128i belowPrintable = _mm_set1_epi16(0x1F);
        const __m128i pastAscii = _mm_set1_epi16(0x80);
        for (; end - src >= 8; src += 8, pos += 8) {
            const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src));
            const __m128i plain = _mm_and_si128(
                _mm_cmpgt_epi16(chars, belowPrintable), _mm_cmplt_epi16(chars, pastAscii));
            if (_mm_movemask_epi8(plain) != 0xFFFF)
                break;
            _mm_storel_epi64(reinterpret_cast<__m128i *>(pos), _mm_packus_epi16(chars, chars));
        }
    }
#endif
    for (; src != end; ++src) {
        const ushort u = *src;
        if (u >= 0x80 || !raw[u]) {
            out.truncate(start);
            return false;
        }
        *pos++ = char(u);
    }
    return true;
}

// Where the encoded word goes in @p bytes: from the start of the first word (words are cut at
// spaces only) that holds a byte needing encoding to the end of the last one; false when no
// byte needs it.
bool encodedWordSpan(const QByteArray &bytes, bool addressMode, int &start, int &end)
{
    const char *const s = bytes.constData();
    const int size = bytes.size();
    int first = -1;
    int last = -1;
    for (int i = 0; i < size; ++i) {
        if (needsEncoding(uchar(s[i]), addressMode)) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0)
        return false;
    start = first;
    while (start > 0 && s[start - 1] != ' ')
        --start;
    end = bytes.indexOf(' ', last + 1);
    if (end < 0)
        end = size;
    return true;
}

// Appends @p bytes with [start, end) as one encoded word in charset @p label: the Q form for
// the ISO 8859 family, B for the rest. Sized once and written in place.
void appendEncodedWord(
    QByteArray &out, const QByteArray &bytes, int start, int end, const QByteArray &label)
{
    const char *const s = bytes.constData();
    const int size = bytes.size();
    const bool qForm = label.contains("8859-");
    const int wordRoom = qForm ? (end - start) * 3 : (end - start + 2) / 3 * 4;
    const int at = out.size();
    out.resize(at + size - (end - start) + label.size() + 7 + wordRoom);
    char *d = out.data() + at;
    const auto put = [&d](const char *from, int n) {
        std::memcpy(d, from, size_t(n));
        d += n;
    };
    put(s, start);
    put("=?", 2);
    put(label.constData(), label.size());
    put(qForm ? "?Q?" : "?B?", 3);
    d = qForm ? Tessara::Internal::writeQEncoded(s + start, s + end, d)
              : Tessara::Internal::writeBEncoded(s + start, s + end, d);
    put("?=", 2);
    put(s + end, size - end);
    out.truncate(int(d - out.constData()));
}

} // namespace

namespace Envolo {

void appendRFC2047Text(
    QByteArray &out, const QString &text, const QByteArray &charset, bool addressMode)
{
    QByteArray label;
    QTextCodec *const codec = codecAndLabel(charset, label);
    if (!text.isEmpty() && writesAsciiAsIs(codec) && appendRawAscii(out, text, addressMode))
        return;
    const QByteArray bytes = fromUnicodeOrUtf8(codec, text, QTextCodec::IgnoreHeader, label);
    int start;
    int end;
    if (encodedWordSpan(bytes, addressMode, start, end))
        appendEncodedWord(out, bytes, start, end, label);
    else
        out += bytes;
}

bool isPlainFreeText(const char *text, int len)
{
    const bool *const raw = rawAscii.raw[0];
    int i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time, each with the byte after it for the start of an encoded word.
    const auto equal = [](__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
    for (; len - i > 16; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + i));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + i + 1));
        const __m128i controls = _mm_or_si128(_mm_or_si128(equal(v, '\0'), equal(v, 0x1B)),
            _mm_or_si128(equal(v, '\r'), equal(v, '\n')));
        const __m128i wordStart = _mm_and_si128(equal(v, '='), equal(next, '?'));
        // Bytes from 0x80 on are negative.
        const __m128i bad = _mm_or_si128(
            _mm_or_si128(controls, wordStart), _mm_cmplt_epi8(v, _mm_setzero_si128()));
        if (_mm_movemask_epi8(bad) != 0)
            return false;
    }
#endif
    for (; i < len; ++i) {
        const uchar c = uchar(text[i]);
        if (c >= 0x80 || !raw[c] || (c == '=' && i + 1 < len && text[i + 1] == '?'))
            return false;
    }
    return true;
}

QByteArray encodeRFC2047Text(const QString &text, const QByteArray &charset, bool addressMode)
{
    QByteArray label;
    QTextCodec *const codec = codecAndLabel(charset, label);
    // Plain US-ASCII in a charset that writes it as it is: no conversion, nothing to encode.
    if (!text.isEmpty() && writesAsciiAsIs(codec) && holdsOnlyRawAscii(text, addressMode))
        return text.toLatin1();
    // The text in the codec, UTF-8 when that cannot hold it.
    const QByteArray bytes = fromUnicodeOrUtf8(codec, text, QTextCodec::IgnoreHeader, label);
    int start;
    int end;
    if (!encodedWordSpan(bytes, addressMode, start, end))
        return bytes;
    QByteArray result;
    appendEncodedWord(result, bytes, start, end, label);
    return result;
}

} // namespace Envolo
