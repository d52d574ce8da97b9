// SPDX-License-Identifier: LGPL-2.1-or-later
// Shared pieces of the content classification (not installed).
#ifndef ENVOLO_CLASSIFICATION_P_H
#define ENVOLO_CLASSIFICATION_P_H

#include <QVector>

namespace Envolo {

class Content;

/// Pushes @p nodes onto the walk stack @p stack so that popping visits them in their order.
inline void pushInVisitOrder(QVector<Content *> &stack, const QVector<Content *> &nodes)
{
    for (auto it = nodes.crbegin(); it != nodes.crend(); ++it)
        stack.append(*it);
}

/// The text part of a tree's root, looked up on first use and without changing the tree. Every node
/// of one tree asks for the same part, so a walk over many nodes looks it up once instead of once
/// per node.
class TopLevelTextPart
{
public:
    explicit TopLevelTextPart(Content *node);
    Content *get();

private:
    Content *top;
    Content *part = nullptr;
    bool known = false;
};

/// isAttachment() with the root's text part taken from @p textPart.
bool isAttachment(Content *content, TopLevelTextPart &textPart);

} // namespace Envolo

#endif
