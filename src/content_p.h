// SPDX-License-Identifier: LGPL-2.1-or-later
// Private record of the content node (not installed).
#ifndef ENVOLO_CONTENT_P_H
#define ENVOLO_CONTENT_P_H

#include <envolo/content.h>
#include <envolo/headers.h>

#include "headerlist_p.h"
#include "headers_p.h"
#include "parsers/multipartsplitter.h"

#include <QByteArray>
#include <QSharedPointer>
#include <QVector>

namespace Envolo {

class Message;

/// A piece of a node's wire form: stored bytes as they are, or a decoded file written as
/// base64 lines straight into the joined output, so its text is never made on its own.
struct WirePiece
{
    WirePiece(const QByteArray &bytes = QByteArray(), bool base64 = false)
        : bytes(bytes), base64(base64)
    {
    }
    QByteArray bytes;
    bool base64;
    /// The bytes point into an array the node keeps: copied into the output, never handed out.
    bool borrowed = false;
};
using WirePieces = QVector<WirePiece>;

class ContentPrivate
{
public:
    /// Multipart parts and nested messages are split only down to this depth below the root.
    static constexpr int maxNestingDepth = 100;

    QByteArray head;
    QByteArray body;
    QByteArray savedBody;
    QByteArray preamble;
    QByteArray epilogue;
    Content *parent = nullptr;
    QVector<Content *> children;
    QSharedPointer<Message> nestedMessage;
    /// The header objects in head order. Those parse() made are read when first reached:
    /// everything that hands one out or looks at its value calls BasePrivate::ensureRead()
    /// first; a name, a class or a place in the list is known without it.
    HeaderList headers;
    bool frozen = false;
    /// Parsing ended the head at a line that is no header field and moved that line and the
    /// rest into the body: until the head is set or assembled again, no empty line is written
    /// between them, so the bytes come out as they were read.
    bool headRunsIntoBody = false;
    /// The body changeEncoding() encoded to base64 (sharing its bytes) and what it encoded:
    /// decodedContent() hands these back while the body is still that array, instead of
    /// decoding it again. Any change of the body detaches it from the copy kept here.
    QByteArray base64Body;
    QByteArray base64Decoded;
    /// changeEncoding() to base64 keeps only the decoded bytes, in base64Decoded, and leaves
    /// `body` empty until the base64 text is asked for: a file found while parsing is mostly
    /// read decoded, and its text would be a second copy made for nothing. Every reader of
    /// `body` calls materializeBody() first; every writer calls dropPendingBody().
    bool base64Pending = false;
    /// A body still standing in the array it was parsed from: bodyLength bytes of bodySource
    /// from bodyOffset on, with `body` empty. Parsing hands each part and nested message its
    /// range of the parent's array, so a tree's bytes are copied once and not once per nesting
    /// level; the range is cut out into `body` when it is first read. A null bodySource means
    /// no range is pending. While base64Pending, a range holds the bytes to encode instead of
    /// base64Decoded (a binary body changeEncoding() turned to base64, left where it stands).
    QByteArray bodySource;
    int bodyOffset = 0;
    int bodyLength = 0;

    bool bodyRangePending() const { return !bodySource.isNull(); }
    /// The pending range without a copy; the same rules as for bodyView() hold.
    QByteArray rangeView() const
    {
        return QByteArray::fromRawData(bodySource.constData() + bodyOffset, bodyLength);
    }
    /// Makes a pending body (a range, or the base64 text of decoded bytes) into `body`; does
    /// nothing otherwise. Const, as readers that are const see the same bytes.
    void materializeBody() const;
    /// Cuts a pending range out into `body`, or while base64Pending into base64Decoded; does
    /// nothing otherwise.
    void cutRangeOut() const;
    /// Forgets a pending body before `body` is set anew.
    void dropPendingBody();
    /// Keeps @p decoded as the body, to be base64-encoded when the text is asked for.
    void setPendingBase64(const QByteArray &decoded);
    /// Moves @p other's body, pending or not, into this node's.
    void takeBodyFrom(ContentPrivate &other);
    /// The body's bytes without cutting a pending range out. The view points into the node's
    /// arrays: it is for reading at once, never kept or handed out, and must not outlive a
    /// change of the body.
    QByteArray bodyView() const;
    /// Keeps the @p length bytes of @p source from @p offset on as the body.
    void setBodyRange(const QByteArray &source, int offset, int length);
    /// Empties the body, a pending range included.
    void clearBody();

    /// Whether encodedBody() writes the stored bytes as they are. A frozen node does, unless it
    /// holds no bytes but parts or a nested message (it was frozen only after parsing): those
    /// are written as for any node rather than lost.
    bool writesStoredBytes() const
    {
        return frozen
            && (!savedBody.isEmpty() || !body.isEmpty() || bodyLength > 0 || base64Pending
                || (children.isEmpty() && !nestedMessage));
    }
    QByteArray storedBytes() const
    {
        materializeBody();
        return savedBody.isEmpty() ? body : savedBody;
    }

    /// Deletes every header object and empties the list.
    void deleteHeaders();
    /// The header objects of @p node, read or not.
    static const HeaderList &headersOf(const Content *node) { return node->d_func()->headers; }
    /// The first header of @p node named @p type, read or not; null when there is none.
    static Headers::Base *findHeader(const Content *node, const char *type);
    /// Deletes every child and its subtree without recursing, so depth cannot exhaust the stack.
    void deleteChildren();
    /// Drops the nested message, detaching it first: it may live on in a caller's hands.
    void dropNestedMessage();

    /// Header phase, then body phase. @p depth is the node's nesting depth below the root;
    /// @p lines, when given, the lines beginning with "--" found around the node's body.
    void parse(Content *q, int depth, const Parser::DashLines *lines = nullptr);
    /// Makes the head from @p fieldsEnd on, where a line that is no header field stands, the
    /// front of the body.
    void moveHeadTailToBody(int fieldsEnd);
    /// The body phase: reads the body by the node's Content-Type.
    void parseBody(Content *q, int depth, const Parser::DashLines *lines);
    /// Searches a text body for embedded uuencoded and yEnc files; a recogniser that finds
    /// some turns the node into a multipart tree.
    void parseTextBody(Content *q);
    /// Splits a multipart body into parsed children; false when there is no boundary or no
    /// part (the node is then left as it was).
    bool parseMultipartBody(Content *q, int depth, const Parser::DashLines *lines);
    /// New unparsed children of @p q holding the parts at @p ranges of the body, which is
    /// released: each part's body stays a range of the same array.
    QVector<Content *> takeParts(
        Content *q, const QVector<Parser::MultipartSplitter::PartRange> &ranges);
    /// Sets head and body from the @p length bytes of @p source from @p offset on, cut as
    /// extractHeaderAndBody() cuts them: the head copied, the body left a range of @p source.
    void setHeadAndBodyRange(const QByteArray &source, int offset, int length);
    /// Turns a "message/rfc822" body into the nested message. The message must be parsed with
    /// parse(message, depth + 1) so that the nesting limit holds.
    void parseNestedMessage(Content *q, int depth, const Parser::DashLines *lines);
    /// Appends the pieces of @p q's encodedContent(false) to @p pieces. Pieces share the
    /// stored bytes and are joined once at the top, so a tree is copied once, not once a level.
    static void collectEncodedContent(Content *q, WirePieces &pieces);
    /// Appends the pieces of @p q's encodedBody().
    static void collectEncodedBody(Content *q, WirePieces &pieces);
    /// Appends the stored body, encoded as its Content-Transfer-Encoding asks.
    static void collectStoredBody(Content *q, WirePieces &pieces);
    /// Appends the nested message, in the carrier's transfer encoding when that is base64 or
    /// quoted-printable.
    static void collectNestedMessage(Content *q, WirePieces &pieces);
    /// Appends the children between boundary lines, with preamble and epilogue.
    void collectMultipart(Content *q, WirePieces &pieces);
    /// Gives a multipart node with children but without a boundary a fresh one: bare "--"
    /// lines could not be read back.
    void giveBoundary(Content *q);
    /// Decodes a text body into `body` and marks it decoded; false for a node that is not text.
    bool decodeBodyInPlace(Content *q);

    // ---- Tree editing ----

    /// Whether @p node is owned here: the nested message or one of the children.
    bool holds(const Content *node) const;
    /// Whether @p q may take @p node as a child: not null, not @p q or a node above it, and
    /// not owned through a shared pointer as some node's nested message.
    static bool canAdopt(const Content *q, const Content *node);
    /// Gives @p q the headers of a "multipart/mixed" container: a fresh boundary, 7bit
    /// transfer encoding, the body counted as decoded.
    static void setMixedContainerHeaders(Content *q);
    /// Turns the single-part node @p q into "multipart/mixed" with one first part.
    void convertToMultipart(Content *q);
    /// Merges the only child left into @p q and deletes it.
    void collapseIntoChild(Content *q);
};

/// @p bytes as an array that owns them: a view of memory the caller may free
/// (QByteArray::fromRawData, which reserves no capacity) is copied, anything else shared.
inline QByteArray ownedBytes(const QByteArray &bytes)
{
    return bytes.capacity() < bytes.size() ? QByteArray(bytes.constData(), bytes.size()) : bytes;
}

/// The typed getter rule: the first header named T::staticType(); when there is none and
/// @p create is set, a new empty T appended to the list. A header of that name that is not a T
/// (a caller may append any object) is passed over rather than used as one.
template<typename T> T *typedHeader(Content *node, bool create)
{
    if (T *found = ContentPrivate::headersOf(node).first<T>()) {
        Headers::BasePrivate::ensureRead(found);
        return found;
    }
    if (!create)
        return nullptr;
    T *made = new T;
    node->appendHeader(made);
    return made;
}

} // namespace Envolo

#endif
