// SPDX-License-Identifier: LGPL-2.1-or-later
// Joining a post split over several messages: MIME "message/partial" pieces, and uuencoded
// or yEnc files posted in numbered pieces.
#ifndef ENVOLO_PARTJOINER_H
#define ENVOLO_PARTJOINER_H

#include <envolo/envolo_export.h>

#include <QByteArray>
#include <QString>
#include <QVector>

#include <memory>

namespace Envolo {

class PartJoinerPrivate;

/// Collects the pieces of one split post, in any order, and joins them once all are there.
///
/// The first piece taken decides the kind of post: a "message/partial" message (its pieces
/// share an "id" and are numbered by "number", with "total" on at least one of them), a yEnc
/// file ("=ybegin" with "part=" and, from yEnc 1.2 on, "total=", and "=ypart begin= end="
/// byte ranges), or a uuencoded file (numbered by its subject, as in "(2/5)", "[2/5]" or
/// "2 of 5", or else by the order the pieces are added in, from the piece with the "begin"
/// line to the one with the "end" line). A piece that is of another kind or post, repeats a
/// number, or contradicts the pieces taken before (another total, file name or size,
/// overlapping byte ranges) is refused with a reason, and the joiner stays as it was.
///
/// Nothing is allocated by what a piece claims: the joined bytes are never larger than the
/// pieces handed over.
class ENVOLO_EXPORT PartJoiner
{
public:
    /// The kind of split post, fixed by the first piece taken.
    enum Kind {
        Unknown, ///< no piece taken yet
        MimePartial, ///< "message/partial" messages; joined() is the whole message
        Uuencoded, ///< a uuencoded file; joined() is the file's bytes
        Yenc, ///< a yEnc file; joined() is the file's bytes
    };

    /// The most pieces one post may have; a larger number or total is refused.
    static constexpr int maxPieces = 65536;

    /// An empty joiner.
    PartJoiner();
    /// Frees the pieces.
    ~PartJoiner();
    /// Not copyable: a joiner holds the pieces taken.
    PartJoiner(const PartJoiner &) = delete;
    /// Not copyable: a joiner holds the pieces taken.
    PartJoiner &operator=(const PartJoiner &) = delete;

    /// Takes @p message (a whole message or article, head and body, LF line ends) as a
    /// piece. False when it is refused; errorString() then says why and nothing changed.
    bool addPiece(const QByteArray &message);

    /// The kind of post; Unknown before the first piece is taken.
    Kind kind() const;
    /// The number of pieces taken.
    int pieceCount() const;
    /// The number of pieces the post has; -1 while no piece has told it.
    int total() const;
    /// The numbers of the pieces still missing, ascending. While total() is unknown, the
    /// gaps below the highest number taken (more may be missing above it).
    QVector<int> missingPieces() const;
    /// Whether every piece is there and they fit together.
    bool isComplete() const;
    /// The whole message (MimePartial) or file (Uuencoded, Yenc); null unless isComplete().
    /// A message is joined from the head of the first piece and the head of the message it
    /// encloses as RFC 2046 combines them, followed by the bodies in order.
    QByteArray joined() const;
    /// The name of the file as the pieces give it (uuencoded "begin" line, yEnc "name=");
    /// empty for a MimePartial post and while no piece names it. It comes from the sender:
    /// see safeFileName().
    QString fileName() const;
    /// Why the last piece was refused, or why complete-looking pieces do not fit together;
    /// empty when there is nothing to report.
    QString errorString() const;

private:
    const std::unique_ptr<PartJoinerPrivate> d_ptr;
    Q_DECLARE_PRIVATE(PartJoiner)
};

} // namespace Envolo

#endif
