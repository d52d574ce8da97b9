// SPDX-License-Identifier: LGPL-2.1-or-later
// One whole-input run of a Tessara decoder (not installed).
#ifndef ENVOLO_DECODING_P_H
#define ENVOLO_DECODING_P_H

#include <QByteArray>

#include <tessara/codecs.h>

#include <memory>

namespace Envolo {

/// What one decoder run over a whole input gave.
struct DecodedBytes
{
    QByteArray bytes; ///< what the decoder wrote, kept even when the output ran short
    bool complete = true; ///< false when the room the codec promised ran short
};

/// [@p begin, @p end) decoded by a fresh decoder of @p codec (LF line ends) into the room the
/// codec says it needs; the caller words its own warning for an incomplete run.
inline DecodedBytes decodeWhole(const Tessara::Codec *codec, const char *begin, const char *end)
{
    DecodedBytes result;
    result.bytes = QByteArray(
        codec->maxDecodedSizeFor(int(end - begin), Tessara::Codec::NewlineLF), Qt::Uninitialized);
    const std::unique_ptr<Tessara::Decoder> decoder(
        codec->createDecoder(Tessara::Codec::NewlineLF));
    char *dcursor = result.bytes.data();
    result.complete
        = decoder->decode(begin, end, dcursor, result.bytes.constData() + result.bytes.size());
    result.bytes.truncate(int(dcursor - result.bytes.constData()));
    return result;
}

} // namespace Envolo

#endif
