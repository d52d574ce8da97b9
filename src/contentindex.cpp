// SPDX-License-Identifier: LGPL-2.1-or-later
#include <envolo/content.h>
#include <envolo/contentindex.h>

#include <QHash>
#include <QSharedData>
#include <QStringList>
#include <QVector>

#include <algorithm>

namespace Envolo {

class ContentIndexPrivate : public QSharedData
{
public:
    QVector<unsigned int> index;
};

ContentIndex::ContentIndex() : d(new ContentIndexPrivate) { }

ContentIndex::ContentIndex(const QString &index) : d(new ContentIndexPrivate)
{
    const QStringList pieces = index.split(QLatin1Char('.'), Qt::KeepEmptyParts, Qt::CaseSensitive);
    for (const QString &piece : pieces) {
        bool ok = false;
        const unsigned int position = piece.toUInt(&ok, 10);
        if (!ok) {
            d->index.clear();
            return;
        }
        d->index.append(position);
    }
}

ContentIndex::ContentIndex(const ContentIndex &other) = default;
ContentIndex &ContentIndex::operator=(const ContentIndex &other) = default;
ContentIndex::~ContentIndex() = default;

bool ContentIndex::isValid() const
{
    return !d->index.isEmpty();
}

unsigned int ContentIndex::pop()
{
    if (!isValid())
        return 0;
    return d->index.takeFirst();
}

void ContentIndex::push(unsigned int index)
{
    d->index.prepend(index);
}

unsigned int ContentIndex::up()
{
    if (!isValid())
        return 0;
    return d->index.takeLast();
}

QString ContentIndex::toString() const
{
    QStringList pieces;
    pieces.reserve(d->index.size());
    for (unsigned int position : d->index)
        pieces.append(QString::number(position));
    return pieces.join(QLatin1Char('.'));
}

bool ContentIndex::operator==(const ContentIndex &index) const
{
    return d->index == index.d->index;
}

bool ContentIndex::operator!=(const ContentIndex &index) const
{
    return !operator==(index);
}

uint qHash(const ContentIndex &index)
{
    return qHash(index.toString(), 0);
}

} // namespace Envolo

// ---- Finding nodes by index -----------------------------------------------------------------

namespace Envolo {

Content *Content::content(const ContentIndex &index) const
{
    // Walk down position by position; the depth of a tree is not bounded by parsing alone.
    const Content *node = this;
    for (const unsigned int position : qAsConst(index.d->index)) {
        const QVector<Content *> list = node->contents();
        if (position < 1 || position > unsigned(list.size()))
            return nullptr;
        node = list.at(int(position) - 1);
    }
    return const_cast<Content *>(node);
}

ContentIndex Content::indexForContent(Content *content) const
{
    // Depth first in contents-list order, each node's own list looked at before its children
    // are entered; an explicit stack, so a deep tree cannot exhaust the call stack.
    struct Level
    {
        QVector<Content *> list;
        int next; // the position in list to descend into next
    };
    ContentIndex found;
    QVector<Level> stack;
    QVector<Content *> list = contents();
    for (;;) {
        const int direct = list.indexOf(content);
        if (direct >= 0) {
            QVector<unsigned int> &path = found.d->index;
            path.reserve(stack.size() + 1);
            for (const Level &level : qAsConst(stack))
                path.append(unsigned(level.next)); // one past the node entered: 1-based
            path.append(unsigned(direct) + 1);
            return found;
        }
        stack.append({ list, 0 });
        while (!stack.isEmpty() && stack.constLast().next >= stack.constLast().list.size())
            stack.removeLast();
        if (stack.isEmpty())
            return found;
        Level &level = stack.last();
        list = level.list.at(level.next++)->contents();
    }
}

ContentIndex Content::index() const
{
    // Climbing the parent chain finds the same path as a search from the root in a consistent
    // tree, in time proportional to the depth; a node missing from its parent's contents list
    // (a parent pointer set by hand) falls back to the search.
    ContentIndex climbed;
    QVector<unsigned int> &path = climbed.d->index;
    const Content *node = this;
    while (Content *up = node->parent()) {
        const int position = up->contents().indexOf(const_cast<Content *>(node));
        if (position < 0)
            return topLevel()->indexForContent(const_cast<Content *>(this));
        path.append(unsigned(position) + 1);
        node = up;
    }
    std::reverse(path.begin(), path.end());
    return climbed;
}

} // namespace Envolo
