// SPDX-License-Identifier: LGPL-2.1-or-later
#include "nodeinfo.h"

#include <envolo/content.h>
#include <envolo/contentindex.h>
#include <envolo/headers.h>
#include <envolo/util.h>

#include <QJsonArray>

using Envolo::Content;

namespace {

// An invalid disposition ends as an empty string, the same value a node without the header keeps,
// so treeText() leaves the field out for both.
QString dispositionName(Envolo::Headers::contentDisposition disposition)
{
    switch (disposition) {
    case Envolo::Headers::DispositionInline:
        return QStringLiteral("inline");
    case Envolo::Headers::DispositionAttachment:
        return QStringLiteral("attachment");
    case Envolo::Headers::DispositionInvalid:
        break;
    }
    return QString();
}

// Reads the node without creating headers, so that looking at a tree leaves it as parsed.
EnvoloTool::NodeInfo describeNode(Content *node, const QString &index, int depth)
{
    // The size stays 0 here; describeTree() fills it in, because the total of an inner node
    // depends on entries that are not in the list yet.
    EnvoloTool::NodeInfo info;
    info.index = index;
    info.depth = depth;
    info.children = node->contents().size();
    if (const auto *type = node->contentType(/*create=*/false)) {
        info.type = QString::fromLatin1(type->mimeType());
        // A text node reports the charset it is decoded with, while other types report one only
        // when the parameter is present, so a missing parameter stays an empty string.
        if (type->isText())
            info.charset = QString::fromLatin1(type->charset());
        else if (type->hasParameter(QStringLiteral("charset")))
            info.charset = type->parameter(QStringLiteral("charset"));
        info.name = type->name();
    }
    // Without the header the node counts as 7bit, the MIME default, instead of being shown with no
    // encoding.
    const auto *encoding = node->contentTransferEncoding(/*create=*/false);
    info.encoding
        = Envolo::nameForEncoding(encoding ? encoding->encoding() : Envolo::Headers::Enc7Bit);
    if (const auto *disposition = node->contentDisposition(/*create=*/false)) {
        info.disposition = dispositionName(disposition->disposition());
        info.filename = disposition->filename();
    }
    return info;
}

QString escapedForLine(const QString &value)
{
    QString quoted = EnvoloTool::visible(value);
    // Backslashes are doubled before quotes are escaped; the other way round, the backslash put
    // before a quote would be doubled as well. The value a"b\c comes out as "a\"b\\c".
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    quoted.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// The strings go in without visible(), since the JSON writer does its own escaping. The depth is
// not written, because subtreeJson() expresses it by nesting.
QJsonObject nodeJson(const EnvoloTool::NodeInfo &info)
{
    QJsonObject object;
    object.insert(QStringLiteral("index"), info.index);
    object.insert(QStringLiteral("type"), info.type);
    object.insert(QStringLiteral("charset"), info.charset);
    object.insert(QStringLiteral("encoding"), info.encoding);
    object.insert(QStringLiteral("disposition"), info.disposition);
    object.insert(QStringLiteral("filename"), info.filename);
    object.insert(QStringLiteral("name"), info.name);
    object.insert(QStringLiteral("size"), double(info.size));
    return object;
}

// The JSON object of nodes[*at] with everything below it; *at moves past them.
QJsonObject subtreeJson(const QVector<EnvoloTool::NodeInfo> &nodes, int *at)
{
    const EnvoloTool::NodeInfo &info = nodes.at(*at);
    QJsonObject object = nodeJson(info);
    ++*at;
    QJsonArray children;
    // Each call consumes a whole subtree, so *at stands on the next sibling when it returns. For
    // the entries 0, 1, 1.1, 2 the root takes entry 0, its first round takes 1 and 1.1 and leaves
    // *at at 3, and its second takes 2. The bound on *at ends the loop if the list is shorter than
    // the child counts promise.
    for (int i = 0; i < info.children && *at < nodes.size(); ++i)
        children.append(subtreeJson(nodes, at));
    object.insert(QStringLiteral("children"), children);
    return object;
}

} // namespace

namespace EnvoloTool {

QString childIndex(const QString &parentIndex, int position)
{
    // The root's "0" is not a prefix of the indexes below it: child 2 of the root is "2", and
    // child 3 of that node is "2.3".
    if (parentIndex == QLatin1String("0"))
        return QString::number(position);
    return parentIndex + QLatin1Char('.') + QString::number(position);
}

QVector<NodeInfo> describeTree(Content *root)
{
    // An explicit stack: the library allows deep trees, and so must the tool.
    struct Pending
    {
        Content *node;
        QString index;
        int depth;
        int slot; // position of the node's entry in the result
    };
    QVector<NodeInfo> result;
    QVector<Pending> stack { { root, QStringLiteral("0"), 0, -1 } };
    // Kept for the summing pass, which stops before entry 0 because the root's parent slot is -1.
    // With leaves 1.1 and 1.2 of 10 and 20 bytes and leaf 2 of 5, going backwards adds 5 to the
    // root, then 20 and 10 to node 1, and last the finished 30 to the root, giving 35.
    QVector<int> parentSlots; // for each entry of the result, the slot of its parent
    while (!stack.isEmpty()) {
        const Pending pending = stack.takeLast();
        result << describeNode(pending.node, pending.index, pending.depth);
        parentSlots << pending.slot;
        const int slot = result.size() - 1;
        const QVector<Content *> contents = pending.node->contents();
        // Only leaves are measured; an inner node starts at 0, so that its sum counts no byte
        // twice.
        if (contents.isEmpty())
            result[slot].size = pending.node->decodedContent().size();
        // Pushed last to first, because takeLast() then yields the first child next. This gives
        // the depth-first order that subtreeJson() relies on.
        for (int i = contents.size() - 1; i >= 0; --i)
            stack << Pending { contents.at(i), childIndex(pending.index, i + 1), pending.depth + 1,
                slot };
    }
    // Children come after their parents, so one backward pass sums the sizes upwards.
    for (int i = result.size() - 1; i > 0; --i)
        result[parentSlots.at(i)].size += result.at(i).size;
    return result;
}

Content *nodeAt(Content *root, const QString &index, bool *valid)
{
    *valid = true;
    // The root is answered before the text reaches ContentIndex, so "0" never depends on how that
    // class treats it.
    if (index == QLatin1String("0"))
        return root;
    const Envolo::ContentIndex contentIndex(index);
    if (!contentIndex.isValid()) {
        *valid = false;
        return nullptr;
    }
    // A null result with *valid still true means a well-formed index that names no node, which
    // callers can tell apart from a malformed one.
    return root->content(contentIndex);
}

QByteArray treeText(const QVector<NodeInfo> &nodes)
{
    int indexWidth = 0;
    int typeWidth = 0;
    // A first pass finds the column widths, as the first line can only be padded once the longest
    // index and type are known.
    for (const NodeInfo &info : nodes) {
        indexWidth = qMax(indexWidth, info.index.size());
        typeWidth = qMax(typeWidth, 2 * info.depth + info.type.size());
    }
    QString text;
    for (const NodeInfo &info : nodes) {
        QString line = info.index.leftJustified(indexWidth + 2);
        // The indentation is part of the padded cell, so the fields after it line up at every
        // depth: text/plain at depth 2 takes 4 + 10 columns.
        line += QString(QString(2 * info.depth, QLatin1Char(' ')) + visible(info.type))
                    .leftJustified(typeWidth + 2);
        if (!info.charset.isEmpty())
            line += QStringLiteral("charset=") + visible(info.charset) + QLatin1Char(' ');
        line += QStringLiteral("encoding=") + info.encoding + QLatin1Char(' ');
        if (!info.disposition.isEmpty())
            line += QStringLiteral("disposition=") + info.disposition + QLatin1Char(' ');
        if (!info.filename.isEmpty())
            line += QStringLiteral("filename=") + escapedForLine(info.filename) + QLatin1Char(' ');
        if (!info.name.isEmpty())
            line += QStringLiteral("name=") + escapedForLine(info.name) + QLatin1Char(' ');
        line += QStringLiteral("size=") + QString::number(info.size);
        text += line + QLatin1Char('\n');
    }
    return text.toUtf8();
}

QJsonObject treeJson(const QVector<NodeInfo> &nodes)
{
    int at = 0;
    return nodes.isEmpty() ? QJsonObject() : subtreeJson(nodes, &at);
}

QString visible(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        const ushort u = c.unicode();
        // Covers the C0 controls except tab, DEL and the C1 range. A line feed is escaped too, as
        // \x0a, so a value from a header cannot break the one line per node of treeText().
        if ((u < 0x20 && u != '\t') || (u >= 0x7f && u <= 0x9f))
            result += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
        else
            result += c;
    }
    return result;
}

QByteArray visibleBytes(const QByteArray &bytes)
{
    QByteArray result;
    result.reserve(bytes.size());
    for (const char c : bytes) {
        // Where char is signed, a byte such as 0xC3 is negative and would pass the test for being
        // below 0x20; the cast keeps 8-bit bytes out of the escaping.
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\t' && c != '\n') || u == 0x7f)
            result += "\\x" + QByteArray::number(u, 16).rightJustified(2, '0');
        else
            result += c;
    }
    return result;
}

} // namespace EnvoloTool
