// SPDX-License-Identifier: LGPL-2.1-or-later
// Every Tessara codec over arbitrary bytes: decoders and encoders stay inside the buffers their
// own size bounds give, produce the same bytes when the output space comes in small pieces,
// base64 and quoted-printable give back what they encoded, and every vector path of the
// decoders (and of the yEnc decoder) gives what the scalar path gives.
#include "fuzzcommon.h"

#include <tessara/codecs.h>

#include "parsers/nonmimeparser.h"
#include "tessara/codecs_p.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

using FuzzUtil::check;
using FuzzUtil::checkEqual;

// Runs one input through the codec objects, the free functions, the header text decoder and the
// yEnc parser, and compares results that must agree. fuzzOne derives an output step from the
// input, and codecObjects uses it to set whole-buffer results against piecewise ones. The SIMD
// limit is state that outlives a call: vectorPathsAgree and yencPathsAgree set it to scalar, raise
// it level by level and leave it at Avx2. Later calls, and later inputs in the same process,
// therefore start under that limit.
const char *const codecNames[]
    = { "base64", "quoted-printable", "b", "q", "x-uuencode", "x-envolo-rfc2231" };

// Quoted-printable is a text encoding: a CR LF in its input is a line end, written and read
// back as LF.
QByteArray asText(QByteArray in)
{
    // Works on the by-value copy, so the caller's bytes stay as they are. "a\r\nb" becomes "a\nb",
    // while a CR without an LF is kept.
    return in.replace("\r\n", "\n");
}

// One call with a buffer of exactly maxDecodedSizeFor() bytes: it must be enough.
QByteArray decodeOnce(const Tessara::Codec *codec, const QByteArray &in)
{
    const int bound = codec->maxDecodedSizeFor(in.size(), Tessara::Codec::NewlineLF);
    // Must come before the cast to size_t, which would turn a negative bound into a huge size.
    check(bound >= 0, "maxDecodedSizeFor is negative");
    auto out = FuzzUtil::exactBuffer(size_t(bound));
    // A QByteArray that owns its data keeps a NUL behind it, which could hide a read one past the
    // end; this copy is sized to the input alone.
    auto source = FuzzUtil::exactBuffer(size_t(in.size()));
    std::copy(in.constBegin(), in.constEnd(), source.get());
    std::unique_ptr<Tessara::Decoder> decoder(codec->createDecoder(Tessara::Codec::NewlineLF));
    const char *scursor = source.get();
    const char *const send = scursor + in.size();
    char *dcursor = out.get();
    char *const dend = dcursor + bound;
    // decode moves both cursors forward, and finish goes on writing where decode stopped, so the
    // one bound has to cover the output of both.
    check(decoder->decode(scursor, send, dcursor, dend), "decoder ran out of its own bound");
    check(scursor == send, "decoder left input behind");
    check(decoder->finish(dcursor, dend), "decoder finish ran out of its own bound");
    check(dcursor >= out.get() && dcursor <= dend, "decoder cursor outside the buffer");
    return QByteArray(out.get(), int(dcursor - out.get()));
}

// The same input with the output space handed out @p step bytes at a time.
QByteArray decodePiecewise(const Tessara::Codec *codec, const QByteArray &in, int step)
{
    std::unique_ptr<Tessara::Decoder> decoder(codec->createDecoder(Tessara::Codec::NewlineLF));
    const char *scursor = in.constData();
    const char *const send = scursor + in.size();
    QByteArray result;
    const auto piece = FuzzUtil::exactBuffer(size_t(step));
    bool done = false;
    for (int rounds = 0; !done; ++rounds) {
        // Turns an endless loop into a reported failure. For 10 input bytes the limit is 56, and
        // the 16 leaves an empty input some rounds too.
        check(rounds <= 4 * in.size() + 16, "decoder makes no progress");
        // The output cursor goes back to the start of the piece for each call, while scursor and
        // the decoder keep their state, so decoding resumes where the space ran out.
        char *dcursor = piece.get();
        done = decoder->decode(scursor, send, dcursor, piece.get() + step);
        result.append(piece.get(), int(dcursor - piece.get()));
    }
    // Output held back until the end may be longer than one piece, so finish is called until it
    // reports that it is done.
    for (bool finished = false; !finished;) {
        char *dcursor = piece.get();
        finished = decoder->finish(dcursor, piece.get() + step);
        result.append(piece.get(), int(dcursor - piece.get()));
    }
    return result;
}

// The encoding twin of decodeOnce: the buffer has the size maxEncodedSizeFor() promises, and
// encode and finish together must fit into it.
QByteArray encodeOnce(const Tessara::Codec *codec, const QByteArray &in)
{
    const int bound = codec->maxEncodedSizeFor(in.size(), Tessara::Codec::NewlineLF);
    check(bound >= 0, "maxEncodedSizeFor is negative");
    auto out = FuzzUtil::exactBuffer(size_t(bound));
    auto source = FuzzUtil::exactBuffer(size_t(in.size()));
    std::copy(in.constBegin(), in.constEnd(), source.get());
    std::unique_ptr<Tessara::Encoder> encoder(codec->createEncoder(Tessara::Codec::NewlineLF));
    const char *scursor = source.get();
    const char *const send = scursor + in.size();
    char *dcursor = out.get();
    char *const dend = dcursor + bound;
    check(encoder->encode(scursor, send, dcursor, dend), "encoder ran out of its own bound");
    check(scursor == send, "encoder left input behind");
    check(encoder->finish(dcursor, dend), "encoder finish ran out of its own bound");
    return QByteArray(out.get(), int(dcursor - out.get()));
}

QByteArray encodePiecewise(const Tessara::Codec *codec, const QByteArray &in, int step)
{
    std::unique_ptr<Tessara::Encoder> encoder(codec->createEncoder(Tessara::Codec::NewlineLF));
    const char *scursor = in.constData();
    const char *const send = scursor + in.size();
    QByteArray result;
    const auto piece = FuzzUtil::exactBuffer(size_t(step));
    bool done = false;
    for (int rounds = 0; !done; ++rounds) {
        // The factor is twice that of decoding because encoding makes text longer:
        // quoted-printable writes "=" as the three bytes "=3D", which takes three rounds at a step
        // of 1.
        check(rounds <= 8 * in.size() + 16, "encoder makes no progress");
        char *dcursor = piece.get();
        done = encoder->encode(scursor, send, dcursor, piece.get() + step);
        result.append(piece.get(), int(dcursor - piece.get()));
    }
    for (bool finished = false; !finished;) {
        char *dcursor = piece.get();
        finished = encoder->finish(dcursor, piece.get() + step);
        result.append(piece.get(), int(dcursor - piece.get()));
    }
    return result;
}

// Each vector level against the scalar path: decoding whole and with the output in pieces,
// encoding whole.
void vectorPathsAgree(const Tessara::Codec *codec, const QByteArray &in, int step,
    const QByteArray &decoded, const char *name)
{
    using Tessara::Internal::SimdLevel;
    Tessara::Internal::limitSimdLevel(SimdLevel::Scalar);
    const QByteArray scalar = decodeOnce(codec, in);
    const QByteArray scalarPieces = decodePiecewise(codec, in, step);
    const QByteArray scalarEncoded = encodeOnce(codec, in);
    for (const SimdLevel level : { SimdLevel::Sse2, SimdLevel::Ssse3, SimdLevel::Avx2 }) {
        // The limit is set before the helpers create their decoder or encoder, so each object is
        // both made and run under the level being tested.
        Tessara::Internal::limitSimdLevel(level);
        checkEqual(decodeOnce(codec, in), scalar, name);
        checkEqual(decodePiecewise(codec, in, step), scalarPieces, name);
        checkEqual(encodeOnce(codec, in), scalarEncoded, name);
    }
    // The caller made this result under whatever limit was in force before this call, so that
    // setting is compared with scalar as well.
    checkEqual(decoded, scalar, name);
}

void codecObjects(const QByteArray &in, int step)
{
    for (const char *name : codecNames) {
        const Tessara::Codec *codec = Tessara::Codec::codecForName(name);
        check(codec, "a codec is missing");
        const QByteArray decoded = decodeOnce(codec, in);
        vectorPathsAgree(codec, in, step, decoded, name);
        checkEqual(decodePiecewise(codec, in, step), decoded, name);
        const QByteArray encoded = encodeOnce(codec, in);
        checkEqual(encodePiecewise(codec, in, step), encoded, name);
        // The round trip is checked for each name in the table. qstrcmp gives 0 on a match, so
        // only quoted-printable is compared with the text form of the input.
        checkEqual(
            decodeOnce(codec, encoded), qstrcmp(name, "quoted-printable") ? in : asText(in), name);
    }
}

void freeFunctions(const QByteArray &in)
{
    checkEqual(Tessara::base64Decode(Tessara::base64Encode(in, false)), in, "base64");
    checkEqual(Tessara::base64Decode(Tessara::base64Encode(in, true)), in, "base64 lines");
    checkEqual(Tessara::quotedPrintableDecode(Tessara::quotedPrintableEncode(in, false)),
        asText(in), "quoted-printable");
    // Arbitrary bytes need not be valid encodings, so there is no expected result here; the calls
    // only have to get through them.
    Tessara::base64Decode(in);
    Tessara::quotedPrintableDecode(in);
    QByteArray out;
    Tessara::uudecode(in, out);
    checkEqual(Tessara::uudecode(in), out, "uudecode overloads");
}

// Packs the success flag, the remaining text and the decoded files into one byte string, so that a
// single comparison covers them all, failed parses included.
QByteArray yencOutcome(const QByteArray &in)
{
    Envolo::Parser::YENCEncoded parser(in);
    const bool ok = parser.parse();
    return QByteArray(ok ? "ok " : "failed ") + parser.text() + " files "
        + QByteArrayList(parser.fileContents().toList()).join(" | ");
}

// Envolo's yEnc decoder follows the same vector level.
void yencPathsAgree(const QByteArray &in)
{
    using Tessara::Internal::SimdLevel;
    Tessara::Internal::limitSimdLevel(SimdLevel::Scalar);
    const QByteArray scalar = yencOutcome(in);
    for (const SimdLevel level : { SimdLevel::Sse2, SimdLevel::Ssse3, SimdLevel::Avx2 }) {
        Tessara::Internal::limitSimdLevel(level);
        checkEqual(yencOutcome(in), scalar, "yEnc");
    }
}

void headerText(const QByteArray &in)
{
    QByteArray used;
    Tessara::decodeRFC2047String(in, &used, QByteArray(), Tessara::NoOption);
    Tessara::decodeRFC2047String(in, &used, QByteArray("UTF-8"), Tessara::NoOption);
    // Passes null for the charset result, and as default a name that stands for no real charset.
    Tessara::decodeRFC2047String(
        in, nullptr, QByteArray("no-such-charset"), Tessara::ForceDefaultCharset);
}

} // namespace

void fuzzOne(const uint8_t *data, size_t size)
{
    // Wraps the input without copying it, so data must stay valid until the last call below
    // returns.
    const QByteArray in = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    // The step is between 1 and 7: a first byte of 9 gives 1 + 2 = 3. Empty input has no first
    // byte to read and gets 1.
    const int step = size ? 1 + data[0] % 7 : 1;
    codecObjects(in, step);
    freeFunctions(in);
    headerText(in);
    yencPathsAgree(in);
}
