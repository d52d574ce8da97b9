// SPDX-License-Identifier: LGPL-2.1-or-later
#include "checks.h"

#include "nodeinfo.h"

#include <envolo/message.h>

namespace {

// Checks that a message survives being parsed and written, and puts the first difference into
// words. checkMessage() makes two tests: a frozen parse must write the input back byte for byte,
// and a parsed, assembled and reparsed message must describe the same tree. The helpers above it
// turn a mismatch of bytes or of nodes into one line of text, and an empty string means that
// nothing differs. The results meet in a CheckOutcome, whose note does not count as a failure.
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
    return QStringLiteral(
        "differs at byte %1 (line %2): input %3, output %4 (input %5 bytes, output %6)")
        .arg(at)
        .arg(line)
        .arg(at < input.size() ? snippet(input, at) : QStringLiteral("ends"))
        .arg(at < output.size() ? snippet(output, at) : QStringLiteral("ends"))
        .arg(input.size())
        .arg(output.size());
}

// A message without the empty line that ends its head is written with one, as every message
// has it: the added line ends are no fault of the write-back.
bool onlyEmptyLineAdded(const QByteArray &input, const QByteArray &written)
{
    // An input that already has an empty line gets no allowance, and neither does one whose own
    // bytes were changed.
    if (input.startsWith('\n') || input.contains("\n\n") || !written.startsWith(input))
        return false;
    // "A: b\n" needs one more line end and "A: b" needs two. Comparing the newline counts makes
    // sure that the added bytes are nothing but newlines.
    const int added = written.size() - input.size();
    return added >= 1 && added <= 2 && written.count('\n') - input.count('\n') == added;
}

QString quoted(const QString &value)
{
    return QLatin1Char('"') + EnvoloTool::visible(value) + QLatin1Char('"');
}

// The first field that differs between two descriptions of the same node.
QString fieldDifference(const EnvoloTool::NodeInfo &a, const EnvoloTool::NodeInfo &b)
{
    const struct
    {
        const char *name;
        QString before;
        QString after;
    } fields[] = {
        { "type", a.type, b.type },
        { "charset", a.charset, b.charset },
        { "encoding", a.encoding, b.encoding },
        { "disposition", a.disposition, b.disposition },
        { "filename", a.filename, b.filename },
        { "name", a.name, b.name },
        // A parent's size is the sum below it: a changed leaf says more.
        { "size", QString::number(a.children ? 0 : a.size),
            QString::number(b.children ? 0 : b.size) },
        { "parts", QString::number(a.children), QString::number(b.children) },
    };
    // Only the first mismatch is reported, so the order of the table decides which field is named
    // when several differ.
    for (const auto &field : fields) {
        if (field.before != field.after) {
            return QStringLiteral("node %1: %2 %3 became %4")
                .arg(a.index, QLatin1String(field.name), quoted(field.before), quoted(field.after));
        }
    }
    return QString();
}

QString describeTreeDifference(
    const QVector<EnvoloTool::NodeInfo> &before, const QVector<EnvoloTool::NodeInfo> &after)
{
    for (int i = 0; i < qMin(before.size(), after.size()); ++i) {
        // Nodes are paired by position. With different indexes the pair is not the same node, and
        // comparing its fields would mislead.
        if (before.at(i).index != after.at(i).index)
            return QStringLiteral("node %1 became node %2")
                .arg(before.at(i).index, after.at(i).index);
        const QString difference = fieldDifference(before.at(i), after.at(i));
        if (!difference.isEmpty())
            return difference;
    }
    // Reached when the shared positions all agree, so what is left is a surplus of nodes at the
    // end of one list.
    if (before.size() != after.size())
        return QStringLiteral("%1 nodes became %2").arg(before.size()).arg(after.size());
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
        // Asked before the plain comparison, because the tolerated case differs from the input as
        // well and would otherwise be reported as broken.
        if (onlyEmptyLineAdded(message, written))
            outcome.note = QStringLiteral("the head was not ended by an empty line; one was added");
        else if (written != message)
            outcome.frozen = describeDifference(message, written);
    }
    QVector<NodeInfo> before;
    QByteArray assembled;
    {
        Envolo::Message first;
        first.setContent(message);
        first.parse();
        // The tree is described before assemble() runs, so the comparison starts from what the
        // input was parsed into.
        before = describeTree(&first);
        outcome.parts = before.size();
        outcome.attachments = first.attachments().size();
        first.assemble();
        assembled = first.encodedContent(false);
    }
    // A fresh object that gets nothing but the assembled bytes, so no state of the first parse can
    // hide a loss.
    Envolo::Message second;
    second.setContent(assembled);
    second.parse();
    outcome.tree = describeTreeDifference(before, describeTree(&second));
    return outcome;
}

} // namespace EnvoloTool
