// SPDX-License-Identifier: LGPL-2.1-or-later
// The path of a node in a content tree, with its dotted text form ("2.1").
#ifndef ENVOLO_CONTENTINDEX_H
#define ENVOLO_CONTENTINDEX_H

#include <envolo/envolo_export.h>

#include <QSharedDataPointer>
#include <QString>

namespace Envolo {

class Content;
class ContentIndexPrivate;

/// The 1-based positions from a root to a node, outermost first, counted in each node's
/// contents list (a carried message is position 1 of its carrier). Implicitly shared; the
/// empty index is invalid and stands for the root itself.
class ENVOLO_EXPORT ContentIndex
{
public:
    /// The empty, invalid index.
    ContentIndex();
    /// Parses dotted text such as "2.1"; any piece that is not a decimal number (including an
    /// empty piece) gives the invalid index.
    ContentIndex(const QString &index);
    /// A copy of @p other; the positions are shared until one side changes.
    ContentIndex(const ContentIndex &other);
    /// Makes this a copy of @p other, sharing its positions until one side changes.
    ContentIndex &operator=(const ContentIndex &other);
    ~ContentIndex();

    /// Whether the index holds at least one position.
    bool isValid() const;
    /// Removes and returns the outermost position; 0 for an invalid index, which stays empty.
    unsigned int pop();
    /// Puts @p index in front as the new outermost position.
    void push(unsigned int index);
    /// Removes and returns the innermost position, leaving the parent's index; 0 when empty.
    unsigned int up();
    /// The positions joined by "."; empty for an invalid index.
    QString toString() const;

    /// Whether both indexes hold the same positions.
    bool operator==(const ContentIndex &index) const;
    /// Whether the indexes differ in any position.
    bool operator!=(const ContentIndex &index) const;

private:
    friend class Content; // builds and walks paths in place, without a copy per position
    QSharedDataPointer<ContentIndexPrivate> d;
};

/// Hash of the dotted text, so indexes can key Qt hash containers.
ENVOLO_EXPORT uint qHash(const ContentIndex &index);

} // namespace Envolo

#endif
