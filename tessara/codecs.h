// SPDX-License-Identifier: LGPL-2.1-or-later
// Tessara: transfer-encoding codecs (base64, quoted-printable, uuencode), the B and Q
// encodings of encoded words, the percent codec of extended parameter values, and the
// decoding of header text that holds encoded words. Everything here is reentrant: codec objects
// are shared and hold no state, each decoder and encoder belongs to the one who made it.
#ifndef TESSARA_CODECS_H
#define TESSARA_CODECS_H

#include <tessara/tessara_export.h>

#include <QByteArray>
#include <QString>

/// The codecs of Envolo, usable on their own.
namespace Tessara {

/// How decodeRFC2047String() treats the charsets named in encoded words.
enum CharsetOption {
    NoOption = 0, ///< each encoded word is decoded in the charset it names
    ForceDefaultCharset = 1 ///< every encoded word is decoded in the fallback charset
};

class Decoder;
class Encoder;

/// A codec looked up by name. Codec objects are owned by Tessara; callers never delete them.
class TESSARA_EXPORT Codec
{
public:
    /// The line ends an encoder writes and a decoder expects.
    enum NewlineType {
        NewlineLF = 0, ///< LF alone
        NewlineCRLF = 1 ///< CR LF
    };

    /// The codec of that name (compared without regard to case), or null for an unknown name.
    static Codec *codecForName(const char *name);
    /// The codec of that name, as above.
    static Codec *codecForName(const QByteArray &name);

    virtual ~Codec();
    /// An upper bound of the encoded size of @p insize input bytes (exact for base64 and B);
    /// sizes that no byte array can hold are cut to the largest int.
    virtual int maxEncodedSizeFor(int insize, NewlineType nl = NewlineLF) const = 0;
    /// An upper bound of the decoded size of @p insize input bytes, whatever the decoder was
    /// fed before.
    virtual int maxDecodedSizeFor(int insize, NewlineType nl = NewlineLF) const = 0;
    /// A new encoder; the caller deletes it.
    virtual Encoder *createEncoder(NewlineType nl = NewlineLF) const = 0;
    /// A new decoder; the caller deletes it.
    virtual Decoder *createDecoder(NewlineType nl = NewlineLF) const = 0;
    /// The codec's name, e.g. "base64".
    virtual const char *name() const = 0;

protected:
    Codec() = default;

private:
    Q_DISABLE_COPY(Codec)
};

/// Decodes from a source cursor into an output cursor; false when the output space ran short
/// (both cursors advanced over what was done; call again with more space to go on). Input that
/// is not well formed is decoded as far as it goes, never rejected. Each call ends the data for
/// the escapes of quoted-printable, Q and percent encoding (an "=" or "%" cut off by the end of
/// the input stands for itself) and for uuencode lines, so split input only at line ends;
/// base64 may be split anywhere. Nothing is held back: finish() writes nothing.
class TESSARA_EXPORT Decoder
{
public:
    virtual ~Decoder();
    /// Decodes [scursor, send) into [dcursor, dend); false when the output space ran short.
    virtual bool decode(
        const char *&scursor, const char *const send, char *&dcursor, const char *const dend)
        = 0;
    /// Writes out what is still held back; false when the output space ran short.
    virtual bool finish(char *&dcursor, const char *const dend) = 0;

protected:
    Decoder() = default;
};

/// Encodes from a source cursor into an output cursor; false when the output space ran short
/// (call again with more space). finish() writes what the end of the data decides: base64
/// padding, a quoted-printable blank at the end, the last uuencode line and the line of length
/// zero after it. The base64 encoder writes what base64Encode(data, true) gives (B: no line
/// breaks), the quoted-printable one what quotedPrintableEncode gives; the uuencode encoder
/// writes data lines without begin and end lines.
class TESSARA_EXPORT Encoder
{
public:
    virtual ~Encoder();
    /// Encodes [scursor, send) into [dcursor, dend); false when the output space ran short.
    virtual bool encode(
        const char *&scursor, const char *const send, char *&dcursor, const char *const dend)
        = 0;
    /// Writes what the end of the data decides; false when the output space ran short.
    virtual bool finish(char *&dcursor, const char *const dend) = 0;

protected:
    Encoder() = default;
};

/// Decodes header text with encoded words ("=?charset?b-or-q?text?=", a "*language" after the
/// charset ignored): each word in its own charset, white space between two adjacent words
/// dropped, all other text (raw 8-bit bytes included) read in @p fallbackCharset (ISO-8859-1
/// when that is empty or unknown). A word whose charset is unknown, or that is malformed, stays
/// as written. With ForceDefaultCharset every word is read in @p fallbackCharset. A word that
/// names no charset is read in @p fallbackCharset too.
/// @p usedCharset, when not null, gets the charset to re-encode with: that of the first decoded
/// word, upper-cased like every charset name the library stores (@p fallbackCharset when the
/// fallback was used for it), or
/// @p fallbackCharset when no word was decoded.
TESSARA_EXPORT QString decodeRFC2047String(const QByteArray &src, QByteArray *usedCharset,
    const QByteArray &fallbackCharset, CharsetOption option);

/// Base64 of @p in; with @p insertLFs in lines of 76 characters joined by LF (none at the end).
TESSARA_EXPORT QByteArray base64Encode(const QByteArray &in, bool insertLFs = false);
/// Base64 of @p in into @p out, as above.
TESSARA_EXPORT void base64Encode(const QByteArray &in, QByteArray &out, bool insertLFs = false);
/// Decoded base64; line breaks and characters outside the alphabet are skipped, a group cut
/// short at the end still yields its whole bytes, and padding ends a group (data after it is
/// decoded afresh, as in concatenated pieces).
TESSARA_EXPORT QByteArray base64Decode(const QByteArray &in);
/// Quoted-printable with lines of at most 76 characters (soft breaks "=" at the end), "=" and
/// bytes outside printable ASCII as "=XX", a blank before a line end or at the end as "=20" or
/// "=09"; LF and CRLF line ends of the input both become LF, or CRLF with @p useCRLF; a lone CR
/// is "=0D".
TESSARA_EXPORT QByteArray quotedPrintableEncode(const QByteArray &in, bool useCRLF = false);
/// Decoded quoted-printable: soft breaks (also with blanks between the "=" and the line end, or
/// at the end of the data) removed, lower-case hex accepted, line ends and blanks kept; a
/// malformed "=" sequence is kept as it stands.
TESSARA_EXPORT QByteArray quotedPrintableDecode(const QByteArray &in);
/// Decoded uuencode, with or without the begin and end lines. With a begin line ("begin " and
/// a digit at a line start) the lines after it are data up to the "end" line or a line of
/// length zero; without one, the first run of lines whose length matches their length
/// character. Text around the data and any later file are ignored; a line shorter than its
/// length character says yields the bytes it has.
TESSARA_EXPORT QByteArray uudecode(const QByteArray &in);
/// Decoded uuencode of @p in into @p out, as above.
TESSARA_EXPORT void uudecode(const QByteArray &in, QByteArray &out);

} // namespace Tessara

#endif
