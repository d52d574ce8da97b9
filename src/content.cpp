// SPDX-License-Identifier: LGPL-2.1-or-later
#include "content.h"
#include "content_p.h"

#include "charsets_p.h"
#include "decoding_p.h"
#include "headers_p.h"
#include "headertext_p.h"
#include "message.h"

#include <envolo/headerparsing.h>
#include <envolo/util.h>
#include <tessara/codecs.h>

#include <QTextCodec>

#include <cstring>
#include <limits>
#include <memory>
#include <utility>

namespace Envolo {

namespace {

// Nesting depth of a node in its tree: the number of parent pointers up to the root.
int depthOf(const Content *node)
{
    int depth = 0;
    // Counting starts at the parent, so a root has depth 0 and its grandchild 2. A nested
    // message's parent is the node that carries it, so that step counts as well.
    for (const Content *p = node->parent(); p; p = p->parent())
        ++depth;
    return depth;
}

// The codec for the node's charset; Qt's locale codec (whose name then replaces the charset
// parameter) when Qt does not know the charset.
QTextCodec *codecForNode(Content *node)
{
    Headers::ContentType *ct = node->contentType(/*create=*/true);
    QTextCodec *codec = codecForCharset(ct->charset());
    if (!codec) {
        codec = QTextCodec::codecForLocale();
        ct->setCharset(codec->name());
    }
    return codec;
}

// @p text in the node's charset; in UTF-8, declared as the charset, when that cannot hold
// every character, so that no character silently becomes a "?". A non-ASCII body always
// declares its charset: a reader takes a text without one for US-ASCII.
QByteArray encodeForNode(Content *node, const QString &text)
{
    QTextCodec *codec = codecForNode(node);
    // Qt writes a byte order mark for UTF-8 only when handed a state; UTF-16 and UTF-32 write
    // theirs either way, and keep doing so.
    const auto flags
        = codec->mibEnum() == 106 ? QTextCodec::IgnoreHeader : QTextCodec::DefaultConversion;
    QByteArray label;
    const QByteArray bytes = fromUnicodeOrUtf8(codec, text, flags, label);
    Headers::ContentType *type = node->contentType(/*create=*/true);
    if (label.isEmpty() && !type->hasParameter(QStringLiteral("charset")) && !isUsAscii(text))
        label = type->charset();
    if (!label.isEmpty())
        type->setCharset(label);
    return bytes;
}

// Base64 decoding through the codec object in one pass; what the decoder wrote is kept even
// when it reports a failure.
QByteArray decodeBase64InOnePass(const QByteArray &body)
{
    const Tessara::Codec *codec = Tessara::Codec::codecForName("base64");
    if (!codec)
        return QByteArray();
    return Envolo::decodeWhole(codec, body.constData(), body.constData() + body.size()).bytes;
}

// The base64 text @p piece stands for is this long.
qint64 wireSize(const WirePiece &piece)
{
    if (!piece.base64 || piece.bytes.isEmpty())
        return piece.bytes.size();
    const Tessara::Codec *codec = Tessara::Codec::codecForName("base64");
    return codec->maxEncodedSizeFor(piece.bytes.size(), Tessara::Codec::NewlineLF);
}

// The first @p n (at most 76, one base64 line) bytes of pieces[from...] joined, or fewer when
// they hold fewer; a base64 piece's first characters come from its first groups alone.
QByteArray leadingBytes(const WirePieces &pieces, int from, int n)
{
    QByteArray result;
    for (int i = from; i < pieces.size() && result.size() < n; ++i) {
        const WirePiece &piece = pieces.at(i);
        const QByteArray start = piece.base64
            ? Tessara::base64Encode(piece.bytes.left((n + 3) / 4 * 3), /*insertLFs=*/true)
            : piece.bytes;
        result += start.left(n - result.size());
    }
    return result;
}

// Room the base64 encoder asks for before it writes @p n bytes' text straight to the output,
// a line end more than the text's own per line, and a group for bytes held from before.
qint64 base64WriteRoom(qint64 n)
{
    const qint64 chars = (n + 2) / 3 * 4;
    return chars + (chars / 76 + 1) * 2;
}

// Writes the base64 lines of @p decoded at @p d, which has room for at least them; gives the
// end of what was written. The data goes in slices the room takes whole, so the encoder writes
// to the output and buffers at most the last few bytes.
char *writeBase64(const QByteArray &decoded, char *d, const char *const dend)
{
    const Tessara::Codec *codec = Tessara::Codec::codecForName("base64");
    const std::unique_ptr<Tessara::Encoder> encoder(
        codec->createEncoder(Tessara::Codec::NewlineLF));
    const char *s = decoded.constData();
    const char *const send = s + decoded.size();
    while (s < send) {
        qint64 n = send - s;
        while (n > 64 && base64WriteRoom(n) > dend - d)
            n /= 2;
        if (!encoder->encode(s, s + n, d, dend))
            break; // no room left: the size worked out was wrong
    }
    encoder->finish(d, dend);
    return d;
}

// The pieces as one array: a single stored piece is shared, more are written once into one
// array sized for all of them, base64 pieces encoded in place.
QByteArray joinPieces(const WirePieces &pieces)
{
    qint64 total = 0;
    const WirePiece *only = nullptr;
    int nonEmpty = 0;
    for (const WirePiece &piece : pieces) {
        if (piece.bytes.isEmpty())
            continue;
        total += wireSize(piece);
        only = &piece;
        ++nonEmpty;
    }
    if (nonEmpty == 0)
        return QByteArray();
    if (nonEmpty == 1 && !only->base64 && !only->borrowed)
        return only->bytes;
    if (total > std::numeric_limits<int>::max())
        return QByteArray();
    QByteArray result(int(total), Qt::Uninitialized);
    char *d = result.data();
    const char *const dend = result.constData() + result.size();
    for (const WirePiece &piece : pieces) {
        if (piece.base64 && !piece.bytes.isEmpty()) {
            d = writeBase64(piece.bytes, d, dend);
        } else {
            memcpy(d, piece.bytes.constData(), size_t(piece.bytes.size()));
            d += piece.bytes.size();
        }
    }
    Q_ASSERT(d == dend);
    result.truncate(int(d - result.constData()));
    return result;
}

// The file name a begin line of uuencoded data carries: the node's own, else "data"; no byte
// of it may end the line.
QByteArray uuencodeFileName(Content *node)
{
    const Headers::ContentDisposition *cd = node->contentDisposition(/*create=*/false);
    const Headers::ContentType *ct = node->contentType(/*create=*/false);
    QString name = cd ? cd->filename() : QString();
    if (name.isEmpty() && ct)
        name = ct->name();
    QByteArray bytes = name.toUtf8();
    for (char &c : bytes) {
        if (uchar(c) < 0x20 || c == 0x7F)
            c = '_';
    }
    return bytes.isEmpty() ? QByteArrayLiteral("data") : bytes;
}

// The body uuencoded between begin and end lines, which readers of the encoding look for.
QByteArray uuencodeBody(Content *node, const QByteArray &body)
{
    const Tessara::Codec *codec = Tessara::Codec::codecForName("x-uuencode");
    if (!codec)
        return body;
    QByteArray lines(
        codec->maxEncodedSizeFor(body.size(), Tessara::Codec::NewlineLF), Qt::Uninitialized);
    const std::unique_ptr<Tessara::Encoder> encoder(
        codec->createEncoder(Tessara::Codec::NewlineLF));
    const char *scursor = body.constData();
    char *dcursor = lines.data();
    const char *const dend = lines.constData() + lines.size();
    encoder->encode(scursor, scursor + body.size(), dcursor, dend);
    encoder->finish(dcursor, dend);
    lines.truncate(int(dcursor - lines.constData()));
    return "begin 644 " + uuencodeFileName(node) + '\n' + lines + "end\n";
}

// Appends the line of @p header, read first, unfolded; false, with nothing appended, for an
// empty header, which is not written.
bool appendHeaderLine(QByteArray &out, Headers::Base *header)
{
    Headers::BasePrivate::ensureRead(header);
    // A field read from the wire that gave nothing is written back as it was read.
    const QByteArray asRead = Headers::Generics::StructuredPrivate::textAsReadOf(header);
    if (!asRead.isNull()) {
        const char *const name = header->type();
        out.append(name, int(qstrlen(name)));
        out.append(": ", 2);
        out += asRead;
    } else if (!header->isEmpty()) {
        out += header->as7BitString(/*withName=*/true);
    } else {
        return false;
    }
    return true;
}

void chopOneLf(QByteArray &bytes)
{
    // Takes one LF at most: "a\n\n" becomes "a\n".
    if (bytes.endsWith('\n'))
        bytes.chop(1);
}

} // namespace

// ---- Record ---------------------------------------------------------------------------------

void ContentPrivate::deleteHeaders()
{
    qDeleteAll(headers.items());
    headers.clear();
}

Headers::Base *ContentPrivate::findHeader(const Content *node, const char *type)
{
    for (Headers::Base *h : headersOf(node)) {
        if (h->is(type))
            return h;
    }
    return nullptr;
}

void ContentPrivate::deleteChildren()
{
    // Each node handed to delete has had its children taken away first, so its destructor
    // does not recurse; the subtree is walked here with an explicit list instead.
    QVector<Content *> pending = std::exchange(children, QVector<Content *>());
    while (!pending.isEmpty()) {
        Content *node = pending.takeLast();
        ContentPrivate *nd = node->d_func();
        // Taking the grandchildren before the delete is what keeps the destructor flat. With A
        // holding B and C, the list goes from [A] to [B, C], and A dies childless.
        pending += std::exchange(nd->children, QVector<Content *>());
        delete node;
    }
}

void ContentPrivate::dropNestedMessage()
{
    // A caller of bodyAsMessage() may keep the message alive: it must not point back here.
    if (nestedMessage)
        nestedMessage->d_func()->parent = nullptr;
    nestedMessage.reset();
}

void ContentPrivate::collectMultipart(Content *q, WirePieces &pieces)
{
    const QByteArray delimiter = "\n--" + q->contentType(/*create=*/true)->boundary();
    pieces.append(preamble);
    for (Content *child : qAsConst(children)) {
        pieces.append(delimiter);
        pieces.append(QByteArrayLiteral("\n"));
        collectEncodedContent(child, pieces);
    }
    pieces.append(delimiter);
    pieces.append(QByteArrayLiteral("--\n"));
    pieces.append(epilogue);
}

void ContentPrivate::collectNestedMessage(Content *q, WirePieces &pieces)
{
    Content *const message = q->d_func()->nestedMessage.data();
    const Headers::ContentTransferEncoding *cte = q->contentTransferEncoding(/*create=*/false);
    const Headers::contentEncoding encoding = cte ? cte->encoding() : Headers::Enc7Bit;
    if (encoding != Headers::EncBase64 && encoding != Headers::EncQuotedPrintable) {
        collectEncodedContent(message, pieces);
        return;
    }
    // Written in the encoding its carrier names, as it was read.
    const QByteArray plain = message->encodedContent(/*useCrLf=*/false);
    if (encoding == Headers::EncQuotedPrintable) {
        pieces.append(Tessara::quotedPrintableEncode(plain, /*useCRLF=*/false));
        return;
    }
    pieces.append(WirePiece(plain, /*base64=*/true));
    pieces.append(QByteArrayLiteral("\n"));
}

void ContentPrivate::giveBoundary(Content *q)
{
    if (children.isEmpty())
        return;
    Headers::ContentType *ct = q->contentType(/*create=*/false);
    if (ct && ct->isMultipart() && ct->boundary().isEmpty())
        ct->setBoundary(multiPartBoundary());
}

void ContentPrivate::cutRangeOut() const
{
    if (!bodyRangePending())
        return;
    auto *self = const_cast<ContentPrivate *>(this);
    (base64Pending ? self->base64Decoded : self->body) = bodySource.mid(bodyOffset, bodyLength);
    self->bodySource.clear();
    self->bodyOffset = 0;
    self->bodyLength = 0;
}

void ContentPrivate::materializeBody() const
{
    cutRangeOut();
    if (!base64Pending)
        return;
    auto *self = const_cast<ContentPrivate *>(this);
    Tessara::base64Encode(base64Decoded, self->body, /*insertLFs=*/true);
    self->base64Body = body;
    self->base64Pending = false;
}

void ContentPrivate::dropPendingBody()
{
    bodySource.clear();
    bodyOffset = 0;
    bodyLength = 0;
    if (!base64Pending)
        return;
    base64Pending = false;
    base64Decoded.clear();
}

void ContentPrivate::setPendingBase64(const QByteArray &decoded)
{
    clearBody();
    base64Body.clear();
    base64Decoded = decoded;
    base64Pending = true;
}

void ContentPrivate::takeBodyFrom(ContentPrivate &other)
{
    body = std::exchange(other.body, QByteArray());
    bodySource = std::exchange(other.bodySource, QByteArray());
    bodyOffset = std::exchange(other.bodyOffset, 0);
    bodyLength = std::exchange(other.bodyLength, 0);
    base64Body = std::exchange(other.base64Body, QByteArray());
    base64Decoded = std::exchange(other.base64Decoded, QByteArray());
    base64Pending = std::exchange(other.base64Pending, false);
}

QByteArray ContentPrivate::bodyView() const
{
    if (bodyRangePending() && !base64Pending)
        return rangeView();
    materializeBody();
    return body;
}

void ContentPrivate::setBodyRange(const QByteArray &source, int offset, int length)
{
    body.clear();
    bodySource = source;
    bodyOffset = offset;
    bodyLength = length;
}

void ContentPrivate::clearBody()
{
    setBodyRange(QByteArray(), 0, 0);
}

bool ContentPrivate::decodeBodyInPlace(Content *q)
{
    // A carrier writes the base64 text its body waits for until that text is made, and its
    // message from then on; being read as text has always made it. Any other node writes the
    // same either way, so its text stays unmade.
    if (base64Pending && nestedMessage)
        materializeBody();
    Headers::ContentTransferEncoding *cte = q->contentTransferEncoding(/*create=*/true);
    if (!q->contentType(/*create=*/true)->isText())
        return false;
    materializeBody();
    if (cte->isDecoded())
        return true;
    switch (cte->encoding()) {
    case Headers::EncQuotedPrintable:
        body = Tessara::quotedPrintableDecode(body);
        break;
    case Headers::EncUuencode:
        body = Tessara::uudecode(body);
        break;
    case Headers::EncBase64:
        body = Tessara::base64Decode(body);
        break;
    default:
        break;
    }
    if (!body.endsWith('\n'))
        body += '\n';
    cte->setDecoded(true);
    return true;
}

// ---- Construction and raw storage -----------------------------------------------------------

Content::Content(Content *parent) : d_ptr(new ContentPrivate)
{
    // The parent's list of children is not changed; whoever creates the child has to add it there.
    d_ptr->parent = parent;
}

Content::~Content()
{
    Q_D(Content);
    d->deleteHeaders();
    d->deleteChildren();
    // Releases only this node's reference, so a message that a caller still shares lives on
    // without a parent.
    d->dropNestedMessage();
}

void Content::setContent(const QByteArray &s)
{
    Q_D(Content);
    d->dropPendingBody();
    // The body stays a range of the caller's array (shared, so neither side sees the other's
    // changes).
    const QByteArray source = ownedBytes(s);
    d->setHeadAndBodyRange(source, 0, source.size());
    d->headRunsIntoBody = false;
}

QByteArray Content::head() const
{
    return d_func()->head;
}

void Content::setHead(const QByteArray &head)
{
    Q_D(Content);
    d->head = head;
    if (!head.endsWith('\n'))
        d->head += '\n';
    d->headRunsIntoBody = false;
}

QByteArray Content::body() const
{
    d_func()->materializeBody();
    return d_func()->body;
}

void Content::setBody(const QByteArray &body)
{
    Q_D(Content);
    d->dropPendingBody();
    d->body = body;
    d->headRunsIntoBody = false;
}

QByteArray Content::preamble() const
{
    return d_func()->preamble;
}

void Content::setPreamble(const QByteArray &preamble)
{
    d_func()->preamble = preamble;
}

QByteArray Content::epilogue() const
{
    return d_func()->epilogue;
}

void Content::setEpilogue(const QByteArray &epilogue)
{
    d_func()->epilogue = epilogue;
}

bool Content::hasContent() const
{
    Q_D(const Content);
    return !d->head.isEmpty() || !d->body.isEmpty() || d->bodyLength > 0 || d->base64Pending
        || d->nestedMessage || !d->children.isEmpty();
}

void Content::setFrozen(bool frozen)
{
    // Has to be set before parse() to take full effect, because parse() saves the body and passes
    // the flag to the nodes it creates. Existing children are not changed.
    d_func()->frozen = frozen;
}

bool Content::isFrozen() const
{
    return d_func()->frozen;
}

// ---- Tree position --------------------------------------------------------------------------

Content *Content::parent() const
{
    return d_func()->parent;
}

bool Content::isTopLevel() const
{
    return !d_func()->parent;
}

Content *Content::topLevel() const
{
    const Content *top = this;
    while (top->parent())
        top = top->parent();
    return const_cast<Content *>(top);
}

QVector<Content *> Content::contents() const
{
    Q_D(const Content);
    // A nested message is presented as the only child, so tree walks pass through it like any
    // other node.
    if (d->nestedMessage)
        return { d->nestedMessage.data() };
    return d->children;
}

// ---- Parse and assemble ---------------------------------------------------------------------

void Content::parse()
{
    // The real depth is passed, so parsing a node inside a tree does not restart the nesting limit
    // at 0.
    d_func()->parse(this, depthOf(this));
}

void Content::assemble()
{
    Q_D(Content);
    if (d->frozen)
        return;
    d->giveBoundary(this);
    d->head = assembleHeaders();
    d->headRunsIntoBody = false;
    const QVector<Content *> nodes = contents();
    for (Content *node : nodes)
        node->assemble();
}

QByteArray Content::assembleHeaders()
{
    Q_D(Content);
    QByteArray result;
    // The head written is mostly about as long as the one read: room for it saves the
    // reallocations of growing line by line.
    result.reserve(d->head.size() + 256);
    for (Headers::Base *h : qAsConst(d->headers)) {
        const int start = result.size();
        // A plain value not read yet is written from its bytes, which reading and writing it
        // would give back.
        if (!Headers::appendUnreadPlainValue(result, h) && !appendHeaderLine(result, h))
            continue;
        // Folded where it stands: no copy of the line on its way into the head.
        foldHeaderTail(result, start);
        result += '\n';
    }
    return result.isEmpty() ? QByteArray() : result;
}

QByteArray Content::encodedContent(bool useCrLf)
{
    WirePieces pieces;
    ContentPrivate::collectEncodedContent(this, pieces);
    const QByteArray result = joinPieces(pieces);
    return useCrLf ? LFtoCRLF(result) : result;
}

void ContentPrivate::collectEncodedContent(Content *q, WirePieces &pieces)
{
    const QByteArray &head = q->d_func()->head;
    pieces.append(head);
    if (q->d_func()->headRunsIntoBody) {
        collectEncodedBody(q, pieces); // as read: no empty line stood there
        return;
    }
    // The place of the empty line after the head, decided once the body's start is known.
    const int separator = pieces.size();
    pieces.append(QByteArray());
    collectEncodedBody(q, pieces);
    // A body that starts with an empty line brings its own.
    const QByteArray start = leadingBytes(pieces, separator + 1, 2);
    if (!head.endsWith("\n\n") && !start.startsWith("\n\n")
        && !(head.endsWith('\n') && start.startsWith('\n')))
        pieces[separator] = QByteArrayLiteral("\n");
}

QByteArray Content::encodedBody()
{
    Q_D(Content);
    if (d->writesStoredBytes())
        return d->storedBytes();
    WirePieces pieces;
    ContentPrivate::collectEncodedBody(this, pieces);
    return joinPieces(pieces);
}

void ContentPrivate::collectEncodedBody(Content *q, WirePieces &pieces)
{
    ContentPrivate *const d = q->d_func();
    if (d->writesStoredBytes()) {
        pieces.append(d->storedBytes());
        return;
    }
    if (d->base64Pending && !q->contentTransferEncoding(/*create=*/true)->needToEncode()) {
        // The text body() would give, written into the output only: kept, it would be a
        // second copy of the file for as long as the node lives.
        const bool inRange = d->bodyRangePending();
        WirePiece piece(inRange ? d->rangeView() : d->base64Decoded, true);
        piece.borrowed = inRange;
        pieces.append(piece);
    } else if (q->bodyIsMessage() && d->nestedMessage) {
        collectNestedMessage(q, pieces);
    } else if (d->bodyRangePending() && d->bodyLength > 0
        && !q->contentTransferEncoding(/*create=*/true)->needToEncode()) {
        // Written from where it stands: cut out, it would be one more copy of the whole body.
        WirePiece piece(d->rangeView());
        piece.borrowed = true;
        pieces.append(piece);
    } else {
        d->materializeBody();
        if (!d->body.isEmpty())
            collectStoredBody(q, pieces);
    }
    if (!d->children.isEmpty())
        d->collectMultipart(q, pieces);
}

void ContentPrivate::collectStoredBody(Content *q, WirePieces &pieces)
{
    const QByteArray &body = q->d_func()->body;
    const Headers::ContentTransferEncoding *cte = q->contentTransferEncoding(/*create=*/true);
    if (!cte->needToEncode()) {
        pieces.append(body);
    } else if (cte->encoding() == Headers::EncQuotedPrintable) {
        pieces.append(Tessara::quotedPrintableEncode(body, /*useCRLF=*/false));
    } else if (cte->encoding() == Headers::EncUuencode) {
        pieces.append(uuencodeBody(q, body));
    } else {
        pieces.append(WirePiece(body, /*base64=*/true));
        pieces.append(QByteArrayLiteral("\n"));
    }
}

bool Content::bodyIsMessage() const
{
    // The same header the typed getter finds: a caller's object of another class under that
    // name is passed over, not read as a Content-Type.
    const auto *ct = typedHeader<Headers::ContentType>(const_cast<Content *>(this), false);
    return ct && ct->mimeType().compare("message/rfc822", Qt::CaseInsensitive) == 0;
}

// ---- Body decoding --------------------------------------------------------------------------

QByteArray Content::decodedContent()
{
    Q_D(Content);
    const Headers::ContentTransferEncoding *cte = contentTransferEncoding(/*create=*/true);
    if (d->base64Pending && cte->encoding() == Headers::EncBase64 && !cte->isDecoded()) {
        d->cutRangeOut();
        return d->base64Decoded;
    }
    // Decoded from where the body stands: a pending range is not cut out just to be read.
    const QByteArray body = d->bodyView();
    if (body.isEmpty())
        return QByteArray();
    const auto storedBody = [d] {
        d->materializeBody();
        return d->body;
    };
    if (cte->isDecoded())
        return storedBody();
    QByteArray result;
    switch (cte->encoding()) {
    case Headers::EncQuotedPrintable:
        result = Tessara::quotedPrintableDecode(body);
        chopOneLf(result);
        break;
    case Headers::EncBase64:
        result = body.isSharedWith(d->base64Body) ? d->base64Decoded : decodeBase64InOnePass(body);
        break;
    case Headers::EncUuencode:
        Tessara::uudecode(body, result);
        break;
    case Headers::EncBinary:
        result = storedBody();
        break;
    default:
        if (d->bodyRangePending()) { // copied once, already without the closing LF
            result = QByteArray(body.constData(), body.size() - (body.endsWith('\n') ? 1 : 0));
        } else {
            result = body;
            chopOneLf(result);
        }
        break;
    }
    return result;
}

QString Content::decodedText(bool trimText, bool removeTrailingNewlines)
{
    Q_D(Content);
    // Decodes the stored body for good, not just for this call. A null string means that the node
    // is not text, as opposed to an empty text.
    if (!d->decodeBodyInPlace(this))
        return QString();
    QString text = codecForNode(this)->toUnicode(d->body);
    // trimText wins over removeTrailingNewlines, and both work on the end only. "a \n\n" becomes
    // "a" with the first, "a " with the second and "a \n" with neither.
    if (trimText) {
        int end = text.size();
        while (end > 0 && text.at(end - 1).isSpace())
            --end;
        text.truncate(end);
    } else if (removeTrailingNewlines) {
        int end = text.size();
        while (end > 0 && text.at(end - 1) == QLatin1Char('\n'))
            --end;
        text.truncate(end);
    } else if (text.endsWith(QLatin1Char('\n'))) {
        text.chop(1);
    }
    return text;
}

void Content::fromUnicodeString(const QString &s)
{
    Q_D(Content);
    d->dropPendingBody();
    d->body = encodeForNode(this, s);
    contentTransferEncoding(/*create=*/true)->setDecoded(true);
}

void Content::changeEncoding(Headers::contentEncoding e)
{
    Q_D(Content);
    Headers::ContentTransferEncoding *cte = contentTransferEncoding(/*create=*/true);
    if (cte->encoding() == e)
        return;
    if (d->decodeBodyInPlace(this)) {
        cte->setEncoding(e);
        return;
    }
    if (e != Headers::EncBase64)
        return;
    if (d->bodyRangePending() && d->bodyLength > 0 && !d->base64Pending
        && (cte->isDecoded() || cte->encoding() == Headers::EncBinary)) {
        // The body as it stands is what is encoded: it stays where it is rather than be
        // copied, and is encoded when the text is asked for.
        cte->setEncoding(Headers::EncBase64);
        cte->setDecoded(false);
        d->base64Body.clear();
        d->base64Decoded.clear();
        d->base64Pending = true;
        return;
    }
    const QByteArray decoded = decodedContent();
    cte->setEncoding(Headers::EncBase64);
    cte->setDecoded(false);
    if (!decoded.isEmpty()) {
        d->setPendingBase64(decoded);
        return;
    }
    QByteArray encoded;
    Tessara::base64Encode(decoded, encoded, /*insertLFs=*/true);
    d->clearBody();
    d->body = encoded;
    d->base64Body = d->body;
    d->base64Decoded = decoded;
}

int Content::size()
{
    Q_D(Content);
    const int stored = d->bodyView().size();
    if (contentTransferEncoding(/*create=*/true)->encoding() != Headers::EncBase64)
        return stored;
    const Tessara::Codec *codec = Tessara::Codec::codecForName("base64");
    return codec ? codec->maxEncodedSizeFor(stored, Tessara::Codec::NewlineLF) : stored;
}

// ---- Header list ----------------------------------------------------------------------------

QVector<Headers::Base *> Content::headers() const
{
    for (Headers::Base *h : d_func()->headers)
        Headers::BasePrivate::ensureRead(h);
    return d_func()->headers.items();
}

Headers::Base *Content::headerByType(const char *type) const
{
    Headers::Base *h = ContentPrivate::findHeader(this, type);
    return h ? Headers::BasePrivate::ensureRead(h) : nullptr;
}

QVector<Headers::Base *> Content::headersByType(const char *type) const
{
    QVector<Headers::Base *> result;
    for (Headers::Base *h : d_func()->headers) {
        if (h->is(type))
            result.append(Headers::BasePrivate::ensureRead(h));
    }
    return result;
}

bool Content::hasHeader(const char *type) const
{
    return ContentPrivate::findHeader(this, type) != nullptr;
}

void Content::appendHeader(Headers::Base *h)
{
    Q_D(Content);
    // The same object twice would be deleted twice.
    if (h && !d->headers.contains(h))
        d->headers.append(h);
}

bool Content::removeHeader(const char *type)
{
    Q_D(Content);
    for (int i = 0; i < d->headers.size(); ++i) {
        if (d->headers.at(i)->is(type)) {
            // Deletes the first match only; later headers of the same type stay.
            delete d->headers.at(i);
            d->headers.remove(i);
            return true;
        }
    }
    return false;
}

void Content::setHeader(Headers::Base *h)
{
    Q_D(Content);
    if (!h)
        return;
    // A header already in the list is moved, never deleted from under the caller.
    Headers::Base *first = ContentPrivate::findHeader(this, h->type());
    d->headers.removeOne(h);
    if (first && first != h)
        removeHeader(h->type());
    d->headers.append(h);
}

// ---- Typed header access --------------------------------------------------------------------

Headers::ContentDescription *Content::contentDescription(bool create)
{
    // As with the other typed getters, the header stays owned by the node, so the pointer is good
    // only until that header is removed or the node is parsed again or cleared.
    return typedHeader<Headers::ContentDescription>(this, create);
}

Headers::ContentLocation *Content::contentLocation(bool create)
{
    return typedHeader<Headers::ContentLocation>(this, create);
}

Headers::ContentID *Content::contentID(bool create)
{
    return typedHeader<Headers::ContentID>(this, create);
}

Headers::ContentTransferEncoding *Content::contentTransferEncoding(bool create)
{
    return typedHeader<Headers::ContentTransferEncoding>(this, create);
}

Headers::ContentType *Content::contentType(bool create)
{
    return typedHeader<Headers::ContentType>(this, create);
}

Headers::ContentDisposition *Content::contentDisposition(bool create)
{
    return typedHeader<Headers::ContentDisposition>(this, create);
}

// ---- Clearing and counting ------------------------------------------------------------------

void Content::clear()
{
    Q_D(Content);
    d->deleteHeaders();
    clearContents(/*del=*/true);
    d->head.clear();
    d->clearBody();
    d->headRunsIntoBody = false;
    d->base64Body.clear();
    d->base64Decoded.clear();
    d->base64Pending = false;
}

void Content::clearContents(bool del)
{
    Q_D(Content);
    // Without del the children are only let go: the caller must hold their pointers already and
    // delete them, and their parent pointers still lead here. A nested message is dropped in both
    // cases.
    if (del)
        d->deleteChildren();
    d->children.clear();
    d->dropNestedMessage();
}

int Content::storageSize() const
{
    Q_D(const Content);
    int size = d->head.size();
    const QVector<Content *> nodes = contents();
    if (nodes.isEmpty())
        return size + d->bodyView().size();
    for (const Content *node : nodes)
        size += node->storageSize();
    return size;
}

int Content::lineCount() const
{
    Q_D(const Content);
    int lines = d->parent ? d->head.count('\n') : 0;
    lines += d->bodyView().count('\n');
    const QVector<Content *> nodes = contents();
    for (const Content *node : nodes)
        lines += node->lineCount();
    return lines;
}

QByteArray Content::defaultCharset()
{
    return defaultCharsetName();
}

} // namespace Envolo
