// SPDX-License-Identifier: LGPL-2.1-or-later
#include <envolo/contentindex.h>
#include <envolo/content.h>

#include <QHash>
#include <QSharedData>
#include <QStringList>
#include <QVector>

namespace Envolo {

class ContentIndexPrivate : public QSharedData
{
public:
    QVector<unsigned int> index;
};

ContentIndex::ContentIndex()
    : d(new ContentIndexPrivate)
{
}

ContentIndex::ContentIndex(const QString &index)
    : d(new ContentIndexPrivate)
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
    ContentIndex rest = index;
    while (rest.isValid()) {
        const unsigned int position = rest.pop();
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
    struct Level {
        QVector<Content *> list;
        int next; // the position in list to descend into next
    };
    QVector<Level> stack;
    stack.append({contents(), 0});
    if (const int direct = stack.constLast().list.indexOf(content); direct >= 0) {
        ContentIndex found;
        found.push(unsigned(direct) + 1);
        return found;
    }
    while (!stack.isEmpty()) {
        Level &level = stack.last();
        if (level.next >= level.list.size()) {
            stack.removeLast();
            continue;
        }
        const QVector<Content *> list = level.list.at(level.next++)->contents();
        const int direct = list.indexOf(content);
        if (direct < 0) {
            stack.append({list, 0});
            continue;
        }
        ContentIndex found;
        found.push(unsigned(direct) + 1);
        for (int i = stack.size() - 1; i >= 0; --i)
            found.push(unsigned(stack.at(i).next)); // next is one past the node entered: 1-based
        return found;
    }
    return ContentIndex();
}

ContentIndex Content::index() const
{
    // Climbing the parent chain finds the same path as a search from the root in a consistent
    // tree, in time proportional to the depth; a node missing from its parent's contents list
    // (a parent pointer set by hand) falls back to the search.
    ContentIndex climbed;
    const Content *node = this;
    while (Content *up = node->parent()) {
        const int position = up->contents().indexOf(const_cast<Content *>(node));
        if (position < 0)
            return topLevel()->indexForContent(const_cast<Content *>(this));
        climbed.push(unsigned(position) + 1);
        node = up;
    }
    return climbed;
}

} // namespace Envolo
