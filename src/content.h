// SPDX-License-Identifier: LGPL-2.1-or-later
// One node of the message tree: a MIME entity with its head, body and children.
#ifndef ENVOLO_CONTENT_H
#define ENVOLO_CONTENT_H

#include <envolo/contentindex.h>
#include <envolo/envolo_export.h>

#include <QByteArray>
#include <QSharedPointer>
#include <QString>
#include <QVector>

#include <memory>

/// Reading, editing and writing mail messages and news articles.
namespace Envolo {

// The header classes (envolo/headers.h) are named here only through pointers and the
// transfer-encoding type, so that this header does not pull in all of them.
namespace Headers {
enum contentEncoding : int;
class Base;
class ContentDescription;
class ContentDisposition;
class ContentID;
class ContentLocation;
class ContentTransferEncoding;
class ContentType;
} // namespace Headers

class ContentPrivate;
class Message;

/// A MIME entity: head bytes and header objects, a body, and for a multipart entity its child
/// nodes with the preamble and epilogue around them. All bytes held use LF line ends.
///
/// parse() turns the stored bytes into header objects and child nodes; assemble() turns the
/// header objects back into head bytes; encodedContent() joins what is stored. Neither parse nor
/// assemble runs by itself. A frozen node keeps the bytes it was parsed from and writes them
/// back unchanged.
///
/// Nesting limit: parse() splits multipart bodies and nested messages only down to a depth of
/// 100 below the root (every multipart part and every nested message is one level). A node at
/// that depth keeps its body bytes as stored and gets no children, so nothing is lost and a
/// frozen tree still writes back exactly; this bounds the work and the stack a hostile message
/// can demand. Deleting a tree does not recurse into its children, whatever its depth.
///
/// Threads: one tree is used by one thread at a time, const calls included (some getters fill
/// caches, and a header's value is read from the head when a lookup first reaches it), and a tree
/// counts as its nodes, their header objects and the nested messages handed out by bodyAsMessage().
/// Independent trees may be parsed, read, edited and assembled on different threads at once: the
/// process-wide state (charset names, the Outlook switch, the generator behind unique strings and
/// boundaries) is safe to share. A tree may move to another thread between calls, handed over the
/// usual way (a mutex, a queue, a thread start).
class ENVOLO_EXPORT Content
{
public:
    /// An empty node. @p parent is only recorded; the node is not added to its children.
    explicit Content(Content *parent = nullptr);
    /// Deletes every header object and every child, and drops the nested-message reference.
    virtual ~Content();

    // ---- Raw storage ----

    /// Splits @p s at the first empty line into head and body; nothing is parsed.
    void setContent(const QByteArray &s);
    /// The header lines, each ended by LF, without the empty line that ends the head.
    QByteArray head() const;
    /// Stores @p head, with one LF appended unless it ends with one.
    void setHead(const QByteArray &head);
    /// The body bytes; empty for a multipart node after parsing.
    QByteArray body() const;
    /// Stores @p body; the transfer-encoding state is not touched.
    void setBody(const QByteArray &body);
    /// The text before the first boundary line of a multipart body.
    QByteArray preamble() const;
    /// Stores @p preamble.
    void setPreamble(const QByteArray &preamble);
    /// The text after the closing boundary line of a multipart body.
    QByteArray epilogue() const;
    /// Stores @p epilogue.
    void setEpilogue(const QByteArray &epilogue);
    /// Whether the node has a head, a body or anything in its contents list.
    bool hasContent() const;
    /// A frozen node keeps its parsed bytes: assemble() leaves it alone and encodedBody()
    /// writes the body as it was parsed.
    void setFrozen(bool frozen);
    /// Whether the node is frozen.
    bool isFrozen() const;

    // ---- Tree position ----

    /// The node this node belongs to; null for a root.
    Content *parent() const;
    /// Whether the node has no parent.
    bool isTopLevel() const;
    /// The root of the tree; a root returns itself.
    Content *topLevel() const;
    /// The nested message when there is one, otherwise the children in order. The nodes stay
    /// owned by the tree.
    QVector<Content *> contents() const;

    // ---- Tree editing and attachments ----

    /// Adds @p c as a child, at the front with @p prepend, and takes ownership of it. A node
    /// without children that is not multipart first becomes "multipart/mixed": its MIME
    /// headers, body and nested message move into a new first part. Nothing happens for a
    /// null @p c, for this node or one above it, and for a node held as a nested message.
    void addContent(Content *c, bool prepend = false);
    /// Takes @p c out of the children; deletes it with @p del, else leaves it without parent.
    /// A node left with one child takes over that child's headers, body and contents.
    void removeContent(Content *c, bool del = false);
    /// Deletes @p oldContent and appends @p newContent at the end of the children; nothing
    /// happens when @p oldContent is no child or @p newContent cannot be adopted.
    void replaceContent(Content *oldContent, Content *newContent);
    /// Moves the node under @p parent: out of its former parent's children, and into those of
    /// @p parent unless @p parent has an empty contents list (then only the pointer is set).
    /// Refused when @p parent lies in this node's subtree or the node is a nested message.
    void setParent(Content *parent);
    /// The attachment nodes below a multipart node that is not "multipart/related", in tree
    /// order; empty for any other node.
    QVector<Content *> attachments();
    /// The first text node, depth first from this node (an empty Content-Type counts as
    /// text; missing ones are created on the way); null when there is none.
    Content *textContent();
    /// The nested message of a "message/rfc822" node; null otherwise. It may outlive the node.
    QSharedPointer<Message> bodyAsMessage() const;

    // ---- Parse and assemble ----

    /// Replaces the header objects with those read from the head, and the children and nested
    /// message with those read from the body by its Content-Type. The parts' bodies share the
    /// array they were read from (the one given to setContent(), or the body) instead of being
    /// copied, and are cut out only when body() or an edit needs them on their own: until then
    /// any part, also one taken out of the tree, keeps that whole array alive.
    void parse();
    /// Rebuilds the head from the header objects, for this node and everything below it.
    /// Does nothing on a frozen node.
    void assemble();
    /// The head bytes for the current header objects (empty headers are skipped, every line
    /// folded); nothing is stored.
    virtual QByteArray assembleHeaders();
    /// Head, separating empty line and encoded body; with @p useCrLf every LF becomes CR LF.
    /// Header edits show only after assemble().
    QByteArray encodedContent(bool useCrLf = false);
    /// The body as it is written: in its transfer encoding, followed for a multipart node by
    /// its parts between boundary lines. A frozen node gives the body it was parsed from.
    QByteArray encodedBody();
    /// Whether the node's Content-Type (if it has one; none is created) is "message/rfc822".
    bool bodyIsMessage() const;

    // ---- Body decoding ----

    /// The body as raw bytes, without its transfer encoding; the node is not changed.
    QByteArray decodedContent();
    /// The body of a text node as Unicode text in its charset; a null string for a node that
    /// is not text. Stores the body decoded as a side effect. With @p trimText all trailing
    /// white space is removed, else with @p removeTrailingNewlines all trailing LFs, else one.
    QString decodedText(bool trimText = false, bool removeTrailingNewlines = false);
    /// Sets the body to @p s in the node's charset and marks it decoded; the transfer encoding
    /// stays, so the body is encoded in it when written.
    void fromUnicodeString(const QString &s);
    /// Moves the node to the transfer encoding @p e: a text node is relabelled (its body held
    /// decoded), any other node only to base64, and then its body is stored encoded.
    void changeEncoding(Headers::contentEncoding e);
    /// The length of the body; for a base64 node the length it will have when encoded.
    int size();

    // ---- Header list ----

    /// The header objects in head order; they stay owned by the node.
    QVector<Headers::Base *> headers() const;
    /// The first header named @p type (without regard to case), or null.
    Headers::Base *headerByType(const char *type) const;
    /// Every header named @p type, in list order.
    QVector<Headers::Base *> headersByType(const char *type) const;
    /// Whether a header named @p type is there.
    bool hasHeader(const char *type) const;
    /// Appends @p h at the end of the list and takes ownership of it.
    void appendHeader(Headers::Base *h);
    /// Deletes the first header named @p type; false when there is none.
    bool removeHeader(const char *type);
    /// Replaces the first header of @p h's name by @p h, which goes to the end of the list.
    void setHeader(Headers::Base *h);

    // ---- Typed header access ----
    // Each getter returns the first header of its name; when there is none it appends and
    // returns a new empty one if @p create is true, otherwise null.

    /// The "Content-Description" header.
    Headers::ContentDescription *contentDescription(bool create = false);
    /// The "Content-Location" header.
    Headers::ContentLocation *contentLocation(bool create = false);
    /// The "Content-ID" header.
    Headers::ContentID *contentID(bool create = false);
    /// The "Content-Transfer-Encoding" header.
    Headers::ContentTransferEncoding *contentTransferEncoding(bool create = false);
    /// The "Content-Type" header.
    Headers::ContentType *contentType(bool create = false);
    /// The "Content-Disposition" header.
    Headers::ContentDisposition *contentDisposition(bool create = false);

    // ---- Clearing and counting ----

    /// Deletes all header objects and children and empties head and body; preamble, epilogue,
    /// the saved body, the frozen flag and the parent stay.
    void clear();
    /// Empties the children (deleting them when @p del) and drops the nested message.
    void clearContents(bool del = true);
    /// Head length plus the body length, or the storage sizes of the contents list.
    int storageSize() const;
    /// Lines of the body and of the contents list, plus those of the head below a root.
    int lineCount() const;
    /// The charset assumed where none is given: "ISO-8859-1".
    static QByteArray defaultCharset();

    /// The node @p index leads to from this node (this node for an invalid index); null when a
    /// position is out of range.
    Content *content(const ContentIndex &index) const;
    /// The index of @p content below this node, depth first; invalid when it is not below it.
    ContentIndex indexForContent(Content *content) const;
    /// The index of this node from its root; invalid for a root.
    ContentIndex index() const;

private:
    const std::unique_ptr<ContentPrivate> d_ptr;
    Q_DECLARE_PRIVATE(Content)
    Q_DISABLE_COPY(Content)
};

} // namespace Envolo

#endif
