// SPDX-License-Identifier: LGPL-2.1-or-later
#include <envolo/contentindex.h>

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
