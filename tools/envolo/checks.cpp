// SPDX-License-Identifier: LGPL-2.1-or-later
#include "checks.h"

#include "nodeinfo.h"

#include <envolo/message.h>

namespace {

QString snippet(const QByteArray &data, int at)
{
    const QByteArray piece = data.mid(at, 40);
    return QLatin1Char('"') + EnvoloTool::visible(QString::fromLatin1(piece)) + QLatin1Char('"')
        + (at + 40 < data.size() ? QStringLiteral("...") : QString());
}

QString describeDifference(const QByteArray &input, const QByteArray &output)
{
    int at = 0;
    const int common = qMin(input.size(), output.size());
    while (at < common && input.at(at) == output.at(at))
        ++at;
    const int line = input.left(at).count('\n') + 1;
    return QStringLiteral("differs at byte %1 (line %2): input %3, output %4 (input %5 bytes, output %6)")
        .arg(at)
        .arg(line)
        .arg(at < input.size() ? snippet(input, at) : QStringLiteral("ends"))
        .arg(at < output.size() ? snippet(output, at) : QStringLiteral("ends"))
        .arg(input.size())
        .arg(output.size());
}

QString describeTreeDifference(const QByteArray &before, const QByteArray &after)
{
    const QList<QByteArray> a = before.split('\n');
    const QList<QByteArray> b = after.split('\n');
    for (int i = 0; i < qMax(a.size(), b.size()); ++i) {
        const QByteArray left = a.value(i);
        const QByteArray right = b.value(i);
        if (left != right) {
            return QStringLiteral("node %1 changed: \"%2\" became \"%3\"")
                .arg(i + 1)
                .arg(QString::fromUtf8(left.simplified()), QString::fromUtf8(right.simplified()));
        }
    }
    return QString();
}

} // namespace

namespace EnvoloTool {

CheckOutcome checkMessage(const QByteArray &message)
{
    CheckOutcome outcome;
    {
        Envolo::Message frozen;
        frozen.setContent(message);
        frozen.setFrozen(true);
        frozen.parse();
        const QByteArray written = frozen.encodedContent(false);
        if (written != message)
            outcome.frozen = describeDifference(message, written);
    }
    QByteArray before;
    QByteArray assembled;
    {
        Envolo::Message first;
        first.setContent(message);
        first.parse();
        const QVector<NodeInfo> nodes = describeTree(&first);
        before = treeText(nodes);
        outcome.parts = nodes.size();
        outcome.attachments = first.attachments().size();
        first.assemble();
        assembled = first.encodedContent(false);
    }
    Envolo::Message second;
    second.setContent(assembled);
    second.parse();
    const QByteArray after = treeText(describeTree(&second));
    if (after != before)
        outcome.tree = describeTreeDifference(before, after);
    return outcome;
}

} // namespace EnvoloTool
