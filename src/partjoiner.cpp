// SPDX-License-Identifier: LGPL-2.1-or-later
#include "partjoiner.h"

#include "parsers/nonmimeparser.h"

#include <envolo/headers.h>
#include <envolo/util.h>
#include <tessara/codecs.h>

#include <QMap>
#include <QRegularExpression>

namespace Envolo {

namespace {

// QByteArray cannot grow much beyond 2 GiB; a joined post stays well below.
constexpr qint64 maxJoinedSize = qint64(1) << 30;

// One piece as taken: its number and what it adds to the whole.
struct Piece
{
    int number = 0;
    QByteArray payload; // body bytes (message/partial) or decoded file bytes
    QByteArray outerHead; // message/partial piece 1: the head of the piece itself
    qint64 begin = 0; // yEnc: first and last byte of the file this piece holds, from 1
    qint64 end = 0;
    bool hasEnd = false; // uuencode: the piece holds the "end" line
};

// What one message offers: its kind, the piece, and what it says about the whole post.
struct Offer
{
    PartJoiner::Kind kind = PartJoiner::Unknown;
    Piece piece;
    QByteArray post; // identifies the post: partial id, yEnc name, uuencode subject stem
    QString fileName;
    int total = -1;
    qint64 fileSize = -1; // yEnc only
    bool numbered = true; // uuencode pieces without subject numbers go by order
    QString error;
};

// The head (through the LF before the empty line) and the body of @p message, as written.
void splitAtEmptyLine(const QByteArray &message, QByteArray &head, QByteArray &body)
{
    if (message.startsWith('\n')) {
        head.clear();
        body = message.mid(1);
        return;
    }
    const int pos = message.indexOf("\n\n");
    head = pos < 0 ? message : message.left(pos + 1);
    body = pos < 0 ? QByteArray() : message.mid(pos + 2);
}

bool isLineStart(const QByteArray &data, int pos)
{
    return pos == 0 || (pos > 0 && data.at(pos - 1) == '\n');
}

// ---- message/partial ----

Offer offerPartial(const Headers::ContentType &type, const QByteArray &head, const QByteArray &body)
{
    Offer offer;
    offer.kind = PartJoiner::MimePartial;
    offer.post = type.id();
    offer.piece.number = type.partialNumber();
    offer.total = type.partialCount();
    offer.piece.payload = body;
    if (offer.post.isEmpty())
        offer.error = QStringLiteral("a message/partial piece without an id");
    else if (offer.piece.number < 1)
        offer.error = QStringLiteral("a message/partial piece without a number");
    else if (offer.total == 0)
        offer.error = QStringLiteral("a message/partial piece with a total that is no number");
    if (offer.piece.number == 1)
        offer.piece.outerHead = head;
    return offer;
}

// The fields of @p head, each with its continuation lines, without the final LF.
QVector<QByteArray> headerFields(const QByteArray &head)
{
    QVector<QByteArray> fields;
    for (const QByteArray &line : head.split('\n')) {
        if (!fields.isEmpty() && (line.startsWith(' ') || line.startsWith('\t')))
            fields.last() += '\n' + line;
        else if (!line.isEmpty())
            fields.append(line);
    }
    return fields;
}

// Whether a field belongs to the enclosed message rather than to the enclosing one: the
// Content- fields and the four that describe the message itself.
bool isEnclosedField(const QByteArray &field)
{
    const QByteArray name = field.left(field.indexOf(':')).trimmed().toLower();
    return name.startsWith("content-") || name == "subject" || name == "message-id"
        || name == "encrypted" || name == "mime-version";
}

// The fields of the first piece except those of the enclosed kind, then the enclosed
// message's fields of that kind; every later piece adds only its body.
QByteArray joinPartial(const QMap<int, Piece> &pieces, qint64 size)
{
    const Piece &first = pieces.first();
    QByteArray enclosedHead;
    QByteArray enclosedBody;
    splitAtEmptyLine(first.payload, enclosedHead, enclosedBody);
    QByteArray result;
    result.reserve(int(qMin(size, maxJoinedSize)));
    for (const QByteArray &field : headerFields(first.outerHead)) {
        if (!isEnclosedField(field))
            result += field + '\n';
    }
    for (const QByteArray &field : headerFields(enclosedHead)) {
        if (isEnclosedField(field))
            result += field + '\n';
    }
    result += '\n';
    result += enclosedBody;
    for (auto it = std::next(pieces.constBegin()); it != pieces.constEnd(); ++it)
        result += it->payload;
    return result;
}

// ---- yEnc ----

// The yEnc control line starting at @p pos, through its LF; empty when there is none.
QByteArray lineAt(const QByteArray &data, int pos)
{
    const int lf = data.indexOf('\n', pos);
    return lf < 0 ? QByteArray() : data.mid(pos, lf + 1 - pos);
}

Offer offerYenc(const QByteArray &body, int beginPos)
{
    Offer offer;
    offer.kind = PartJoiner::Yenc;
    const QByteArray header = lineAt(body, beginPos);
    int size = -1;
    if (!Parser::yencParameter(header, "size", size)) {
        offer.error = QStringLiteral("a yEnc piece without a size");
        return offer;
    }
    offer.fileSize = size;
    int number = 1;
    int begin = 1;
    int end = size;
    if (Parser::yencParameter(header, "part", number)) {
        const QByteArray part = lineAt(body, beginPos + header.size());
        if (!part.startsWith("=ypart ") || !Parser::yencParameter(part, "begin", begin)
            || !Parser::yencParameter(part, "end", end)) {
            offer.error = QStringLiteral("a yEnc piece without its =ypart line");
            return offer;
        }
        if (!Parser::yencParameter(header, "total", offer.total))
            offer.total = -1;
    } else {
        offer.total = 1;
    }
    Parser::YENCEncoded decoder(body.mid(beginPos));
    if (!decoder.parse()) {
        offer.error
            = QStringLiteral("yEnc piece %1 does not decode to the size it claims").arg(number);
        return offer;
    }
    offer.piece.number = number;
    offer.piece.begin = begin;
    offer.piece.end = end;
    offer.piece.payload = decoder.fileContents().constFirst();
    offer.post = decoder.fileNames().constFirst();
    offer.fileName = QString::fromUtf8(offer.post).trimmed();
    if (begin < 1 || end > size || qint64(end) - begin + 1 != offer.piece.payload.size())
        offer.error = QStringLiteral("yEnc piece %1 claims bytes %2 to %3 of a file of %4")
                          .arg(number)
                          .arg(begin)
                          .arg(end)
                          .arg(size);
    return offer;
}

// ---- uuencode ----

int uuValue(char c)
{
    return (uchar(c) - 0x20) & 0x3f;
}

// A line that has the length its first character announces (a check character allowed).
bool isUuDataLine(const QByteArray &line)
{
    if (line.isEmpty() || uchar(line.at(0)) < 0x20 || uchar(line.at(0)) > 0x60)
        return false;
    const int declared = uuValue(line.at(0));
    const int chars = line.size() - 1;
    return declared > 0 && chars >= (declared * 4 + 2) / 3 && chars <= (declared + 2) / 3 * 4 + 1;
}

bool isUuBeginLine(const QByteArray &line)
{
    return line.size() >= 7 && line.startsWith("begin ") && line.at(6) >= '0' && line.at(6) <= '9';
}

// The lines of @p body without their line ends (a CR before the LF dropped too).
QVector<QByteArray> linesOf(const QByteArray &body)
{
    QVector<QByteArray> lines;
    for (QByteArray line : body.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        lines.append(line);
    }
    return lines;
}

// The run of data lines of a uuencoded piece: after its begin line if it has one (whose name
// goes to @p name), else the first run in it; @p hasEnd tells whether an "end" line closes it.
QByteArray uuDataLines(const QByteArray &body, QString &name, bool &hasEnd)
{
    const QVector<QByteArray> lines = linesOf(body);
    int i = 0;
    while (i < lines.size() && !isUuBeginLine(lines.at(i)))
        ++i;
    if (i < lines.size()) {
        const QByteArray &begin = lines.at(i);
        const int nameStart = begin.indexOf(' ', 6);
        name = nameStart < 0 ? QString() : QString::fromUtf8(begin.mid(nameStart + 1));
        ++i;
    } else {
        i = 0;
        while (i < lines.size() && !isUuDataLine(lines.at(i)))
            ++i;
    }
    QByteArray data;
    for (; i < lines.size() && isUuDataLine(lines.at(i)); ++i)
        data += lines.at(i) + '\n';
    // A line of length zero ("`") may stand before the end line.
    if (i < lines.size() && (lines.at(i) == "`" || lines.at(i) == " "))
        ++i;
    hasEnd = i < lines.size() && lines.at(i).trimmed() == "end";
    return data;
}

// "(2/5)", "[2/5]" or "2 of 5" in a subject: the last such numbering, with @p stem the
// subject without it, so that the pieces of one post can be told from other posts.
bool subjectNumbering(const QByteArray &subject, int &number, int &total, QByteArray &stem)
{
    static const QRegularExpression pattern(
        QStringLiteral("[(\\[]?(\\d{1,6})\\s*(?:/|of)\\s*(\\d{1,6})[)\\]]?"));
    const QString text = QString::fromLatin1(subject);
    QRegularExpressionMatch last;
    QRegularExpressionMatchIterator it = pattern.globalMatch(text);
    while (it.hasNext())
        last = it.next();
    if (!last.hasMatch())
        return false;
    number = last.captured(1).toInt();
    total = last.captured(2).toInt();
    stem = (text.left(last.capturedStart()) + text.mid(last.capturedEnd())).simplified().toLatin1();
    return true;
}

Offer offerUuencode(const QByteArray &head, const QByteArray &body)
{
    Offer offer;
    offer.kind = PartJoiner::Uuencoded;
    const QByteArray data = uuDataLines(body, offer.fileName, offer.piece.hasEnd);
    if (data.isEmpty()) {
        offer.kind = PartJoiner::Unknown;
        offer.error = QStringLiteral("not a piece of a split post");
        return offer;
    }
    offer.piece.payload = Tessara::uudecode(data);
    const QByteArray subject = unfoldHeader(extractHeader(head, QByteArrayLiteral("Subject")));
    offer.numbered = subjectNumbering(subject, offer.piece.number, offer.total, offer.post);
    if (offer.numbered && (offer.piece.number < 1 || offer.total < 1))
        offer.error = QStringLiteral("the subject numbers piece %1 of %2")
                          .arg(offer.piece.number)
                          .arg(offer.total);
    return offer;
}

// What @p message offers as a piece.
Offer offerFor(const QByteArray &message)
{
    QByteArray head;
    QByteArray body;
    splitAtEmptyLine(message, head, body);
    Headers::ContentType type;
    type.from7BitString(extractHeader(head, QByteArrayLiteral("Content-Type")));
    if (type.isPartial())
        return offerPartial(type, head, body);
    int ybegin = body.indexOf("=ybegin ");
    while (ybegin >= 0 && !isLineStart(body, ybegin))
        ybegin = body.indexOf("=ybegin ", ybegin + 1);
    if (ybegin >= 0)
        return offerYenc(body, ybegin);
    return offerUuencode(head, body);
}

} // namespace

class PartJoinerPrivate
{
public:
    /// Why @p offer cannot join the pieces taken so far; empty when it can.
    QString conflictWith(const Offer &offer) const;
    /// Why the yEnc range of @p piece cannot sit between its neighbours; empty when it can.
    QString rangeConflict(const Piece &piece) const;
    /// Records @p offer, then sees whether the post is complete.
    void take(Offer offer);
    /// Whether the yEnc pieces cover the file from its first byte to its last.
    bool yencCoversFile();

    PartJoiner::Kind kind = PartJoiner::Unknown;
    QByteArray post;
    QString fileName;
    int total = -1;
    qint64 fileSize = -1;
    bool numbered = true;
    QMap<int, Piece> pieces;
    qint64 bytes = 0; // payloads and heads taken, which bound the joined size
    bool complete = false;
    QString error;
};

QString PartJoinerPrivate::conflictWith(const Offer &offer) const
{
    if (!offer.error.isEmpty())
        return offer.error;
    const int number = offer.numbered ? offer.piece.number : pieces.size() + 1;
    if (number < 1)
        return QStringLiteral("piece %1 where pieces count from 1").arg(number);
    if (number > PartJoiner::maxPieces || offer.total > PartJoiner::maxPieces)
        return QStringLiteral("more than %1 pieces").arg(PartJoiner::maxPieces);
    if (bytes + offer.piece.payload.size() + offer.piece.outerHead.size() > maxJoinedSize)
        return QStringLiteral("more than %1 bytes joined").arg(maxJoinedSize);
    const int known = offer.total > 0 ? offer.total : total;
    // Numbers by order are the joiner's own: the end line tells where they stop.
    if (offer.numbered && known > 0 && number > known)
        return QStringLiteral("piece %1 of %2").arg(number).arg(known);
    if (kind == PartJoiner::Unknown)
        return QString();
    if (offer.kind != kind)
        return QStringLiteral("a piece of another kind of post");
    if (offer.numbered != numbered)
        return QStringLiteral("numbered and unnumbered pieces mixed");
    if (offer.post != post && !(kind == PartJoiner::Uuencoded && !numbered))
        return QStringLiteral("a piece of another post");
    if (pieces.contains(number))
        return QStringLiteral("piece %1 was taken already").arg(number);
    if (offer.total > 0 && total > 0 && offer.total != total)
        return QStringLiteral("a total of %1 pieces where earlier ones said %2")
            .arg(offer.total)
            .arg(total);
    if (known > 0 && !pieces.isEmpty() && pieces.lastKey() > known)
        return QStringLiteral("a total of %1 pieces below piece %2 taken earlier")
            .arg(known)
            .arg(pieces.lastKey());
    if (!numbered && total > 0)
        return QStringLiteral("a piece after the one with the end line");
    if (kind == PartJoiner::Uuencoded && !offer.fileName.isEmpty() && !fileName.isEmpty())
        return QStringLiteral("a second begin line");
    if (kind == PartJoiner::Yenc && offer.fileSize != fileSize)
        return QStringLiteral("a file of %1 bytes where earlier pieces said %2")
            .arg(offer.fileSize)
            .arg(fileSize);
    return kind == PartJoiner::Yenc ? rangeConflict(offer.piece) : QString();
}

QString PartJoinerPrivate::rangeConflict(const Piece &piece) const
{
    auto next = pieces.lowerBound(piece.number);
    if (next != pieces.constEnd() && next->begin <= piece.end)
        return QStringLiteral("piece %1 overlaps piece %2").arg(piece.number).arg(next->number);
    if (next != pieces.constBegin() && std::prev(next)->end >= piece.begin)
        return QStringLiteral("piece %1 overlaps piece %2")
            .arg(piece.number)
            .arg(std::prev(next)->number);
    return QString();
}

void PartJoinerPrivate::take(Offer offer)
{
    if (kind == PartJoiner::Unknown) {
        kind = offer.kind;
        post = offer.post;
        fileSize = offer.fileSize;
        numbered = offer.numbered;
    }
    if (!offer.numbered) {
        offer.piece.number = pieces.size() + 1;
        if (offer.piece.hasEnd)
            offer.total = offer.piece.number;
    }
    if (offer.total > 0)
        total = offer.total;
    if (!offer.fileName.isEmpty())
        fileName = offer.fileName;
    bytes += offer.piece.payload.size() + offer.piece.outerHead.size();
    pieces.insert(offer.piece.number, offer.piece);
    error.clear();
    complete = total > 0 ? pieces.size() == total : false;
    if (kind == PartJoiner::Yenc && (complete || total < 0))
        complete = yencCoversFile();
}

bool PartJoinerPrivate::yencCoversFile()
{
    qint64 next = 1;
    for (const Piece &piece : qAsConst(pieces)) {
        if (piece.begin != next) {
            // With every piece there, a gap means the pieces lie about their ranges.
            if (total > 0 && pieces.size() == total)
                error = QStringLiteral("piece %1 starts at byte %2 where %3 was due")
                            .arg(piece.number)
                            .arg(piece.begin)
                            .arg(next);
            return false;
        }
        next = piece.end + 1;
    }
    if (next != fileSize + 1) {
        if (total > 0 && pieces.size() == total)
            error = QStringLiteral("the pieces end at byte %1 of a file of %2")
                        .arg(next - 1)
                        .arg(fileSize);
        return false;
    }
    if (total < 0)
        total = pieces.size();
    return true;
}

PartJoiner::PartJoiner() : d_ptr(new PartJoinerPrivate) { }

PartJoiner::~PartJoiner() = default;

bool PartJoiner::addPiece(const QByteArray &message)
{
    Q_D(PartJoiner);
    const Offer offer = offerFor(message);
    const QString conflict = d->conflictWith(offer);
    if (!conflict.isEmpty()) {
        d->error = conflict;
        return false;
    }
    d->take(offer);
    return true;
}

PartJoiner::Kind PartJoiner::kind() const
{
    return d_func()->kind;
}

int PartJoiner::pieceCount() const
{
    return d_func()->pieces.size();
}

int PartJoiner::total() const
{
    return d_func()->total;
}

QVector<int> PartJoiner::missingPieces() const
{
    Q_D(const PartJoiner);
    QVector<int> missing;
    const int last = d->total > 0 ? d->total : (d->pieces.isEmpty() ? 0 : d->pieces.lastKey());
    for (int number = 1; number <= last; ++number) {
        if (!d->pieces.contains(number))
            missing.append(number);
    }
    return missing;
}

bool PartJoiner::isComplete() const
{
    return d_func()->complete;
}

QByteArray PartJoiner::joined() const
{
    Q_D(const PartJoiner);
    if (!d->complete)
        return QByteArray();
    if (d->kind == MimePartial)
        return joinPartial(d->pieces, d->bytes + 1);
    QByteArray result;
    result.reserve(int(d->bytes));
    for (const Piece &piece : d->pieces)
        result += piece.payload;
    return result;
}

QString PartJoiner::fileName() const
{
    return d_func()->fileName;
}

QString PartJoiner::errorString() const
{
    return d_func()->error;
}

} // namespace Envolo
