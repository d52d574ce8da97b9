// SPDX-License-Identifier: LGPL-2.1-or-later
// What the tool shows of a node of the message tree, and the tree walks built on it.
#ifndef ENVOLO_TOOL_NODEINFO_H
#define ENVOLO_TOOL_NODEINFO_H

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QVector>

namespace Envolo {
class Content;
}

namespace EnvoloTool {

/// One node as `envolo tree` lists it. The root's index is "0".
struct NodeInfo
{
    QString index;
    int depth = 0;
    QString type; ///< the MIME type as stored
    QString charset; ///< the charset a text node is decoded with, else the charset parameter
    QString encoding; ///< the transfer encoding ("7bit", "base64", ...)
    QString disposition; ///< "inline", "attachment" or empty
    QString filename; ///< the Content-Disposition file name
    QString name; ///< the Content-Type name parameter
    qint64 size = 0; ///< decoded bytes of a leaf; the sum over the nodes below for the others
    int children = 0; ///< entries of the contents list (a carried message is one)
};

/// The index text of child @p position (1-based) of the node at @p parentIndex.
QString childIndex(const QString &parentIndex, int position);

/// The nodes of the tree below and including @p root, depth first, parents before children.
QVector<NodeInfo> describeTree(Envolo::Content *root);

/// The node at @p index below @p root ("0" is the root); null when there is none. @p valid is
/// set false when @p index is not a dotted index at all.
Envolo::Content *nodeAt(Envolo::Content *root, const QString &index, bool *valid);

/// The tree as aligned text lines, one node per line.
QByteArray treeText(const QVector<NodeInfo> &nodes);
/// The tree as one JSON object per node, the children nested in "children".
QJsonObject treeJson(const QVector<NodeInfo> &nodes);

/// @p text with control characters shown as \xNN, so a terminal never sees them raw.
QString visible(const QString &text);
/// @p bytes with the control bytes but tab and LF shown as \xNN; 8-bit bytes stay as they are.
QByteArray visibleBytes(const QByteArray &bytes);

} // namespace EnvoloTool

#endif
