// SPDX-License-Identifier: LGPL-2.1-or-later
// Private record of the content node (not installed).
#ifndef ENVOLO_CONTENT_P_H
#define ENVOLO_CONTENT_P_H

#include <envolo/content.h>
#include <envolo/headers.h>

#include <QByteArray>
#include <QSharedPointer>
#include <QVector>

namespace Envolo {

class Message;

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
    QVector<Headers::Base *> headers;
    bool frozen = false;

    /// Deletes every header object and empties the list.
    void deleteHeaders();
    /// Deletes every child and its subtree without recursing, so depth cannot exhaust the stack.
    void deleteChildren();

    /// Reads the head into header objects. @p depth is the node's nesting depth below the root.
    void parse(Content *q, int depth);
};

/// The typed getter rule: the first header named T::staticType(); when there is none and
/// @p create is set, a new empty T appended to the list.
template<typename T>
T *typedHeader(Content *node, bool create)
{
    Headers::Base *found = node->headerByType(T::staticType());
    if (found)
        return static_cast<T *>(found);
    if (!create)
        return nullptr;
    T *made = new T;
    node->appendHeader(made);
    return made;
}

} // namespace Envolo

#endif
