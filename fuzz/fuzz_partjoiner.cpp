// SPDX-License-Identifier: LGPL-2.1-or-later
// Split posts: the input, cut at NUL bytes into up to 64 pieces, is handed to a joiner in
// order and in reverse. Whatever the pieces claim, the joined bytes are never more than the
// pieces handed over, a joiner that is not complete joins nothing, and the missing pieces stay
// within what a post may have.
#include "fuzzcommon.h"

#include <envolo/partjoiner.h>
#include <envolo/util.h>

#include <QByteArray>
#include <QByteArrayList>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

using Envolo::PartJoiner;
using FuzzUtil::check;

void join(const QByteArrayList &pieces, qint64 inputSize)
{
    PartJoiner joiner;
    for (const QByteArray &piece : pieces)
        joiner.addPiece(piece);
    const QByteArray joined = joiner.joined();
    check(joined.size() <= inputSize, "joined more bytes than the pieces hold");
    check(joiner.isComplete() || joined.isNull(), "an incomplete post joined something");
    check(joiner.pieceCount() <= pieces.size(), "more pieces counted than handed over");
    const QVector<int> missing = joiner.missingPieces();
    check(missing.size() <= PartJoiner::maxPieces, "more pieces missing than a post may have");
    check(!joiner.isComplete() || missing.isEmpty(), "complete with pieces missing");
    joiner.fileName();
    joiner.errorString();
}

} // namespace

void fuzzOne(const uint8_t *data, size_t size)
{
    const QByteArray input
        = Envolo::CRLFtoLF(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    QByteArrayList pieces = input.split('\0').mid(0, 64);
    join(pieces, input.size());
    std::reverse(pieces.begin(), pieces.end());
    join(pieces, input.size());
}
