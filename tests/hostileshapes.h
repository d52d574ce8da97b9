// SPDX-License-Identifier: LGPL-2.1-or-later
// Hostile input shapes, generated at a given size: shared by tst_hostile (does each complete,
// with the right result) and bench/scaling (does the cost grow linearly with the size).
#ifndef ENVOLO_HOSTILESHAPES_H
#define ENVOLO_HOSTILESHAPES_H

#include <QByteArray>

namespace HostileShapes {

/// @p depth multiparts, each the only part of the one around it, each with its own boundary
/// (none a prefix of another: "b1x", "b10x").
inline QByteArray nestedMultipart(int depth)
{
    QByteArray open, close;
    for (int i = 0; i < depth; ++i) {
        const QByteArray boundary = "b" + QByteArray::number(i) + "x";
        open += "Content-Type: multipart/mixed; boundary=" + boundary + "\n\n--" + boundary + "\n";
    }
    for (int i = depth - 1; i >= 0; --i)
        close += "\n--b" + QByteArray::number(i) + "x--\n";
    return open + "Content-Type: text/plain\n\nleaf\n" + close;
}

/// @p depth message/rfc822 bodies, each holding the next.
inline QByteArray nestedMessage(int depth)
{
    return QByteArray("Content-Type: message/rfc822\n\n").repeated(depth)
        + "Subject: leaf\n\nleaf\n";
}

/// A head of @p count "X-H" headers.
inline QByteArray manyHeaders(int count)
{
    return QByteArray("X-H: v\n").repeated(count) + "\nbody\n";
}

/// One @p header line of @p bytes filler bytes made of @p unit.
inline QByteArray longHeaderLine(const QByteArray &header, const QByteArray &unit, int bytes)
{
    return header + ": " + unit.repeated(bytes / unit.size()) + "\n\nbody\n";
}

/// A multipart/mixed message of @p count parts.
inline QByteArray manyParts(int count)
{
    return "Content-Type: multipart/mixed; boundary=b\n\n"
        + QByteArray("--b\n\npart\n").repeated(count) + "--b--\n";
}

/// A multipart/mixed message with the boundary "a", whose @p count parts are lines full of
/// "--a" that do not start a line.
inline QByteArray oneCharBoundary(int count)
{
    return "Content-Type: multipart/mixed; boundary=a\n\n"
        + QByteArray("--a\n\nx--a--a-a--a\n").repeated(count) + "--a--\n";
}

/// The inside of a comment (behind its "(") nested @p depth deep.
inline QByteArray nestedComment(int depth)
{
    return QByteArray("(").repeated(depth - 1) + QByteArray(")").repeated(depth);
}

/// A parameter list whose value "x" comes in @p count sections ("x*0*", "x*1", ...); section
/// i holds the number i, so the assembled value shows their order.
inline QByteArray rfc2231Sections(int count)
{
    QByteArray list = "; x*0*=us-ascii''%41";
    for (int i = 1; i < count; ++i)
        list += "; x*" + QByteArray::number(i) + "=" + QByteArray::number(i);
    return list;
}

/// The value rfc2231Sections(count) assembles to.
inline QByteArray rfc2231Value(int count)
{
    QByteArray value = "A";
    for (int i = 1; i < count; ++i)
        value += QByteArray::number(i);
    return value;
}

/// The 90 bytes each uuencodedBlock() holds.
inline QByteArray uuencodedData()
{
    return QByteArray("abcdefghijklmnopqrstuvwxyz").repeated(4).left(90);
}

/// One uuencoded block of a file named f<i>.bin that holds uuencodedData().
inline QByteArray uuencodedBlock(int i)
{
    return "begin 644 f" + QByteArray::number(i)
        + ".bin\nM86)C9&5F9VAI:FML;6YO<'%R<W1U=G=X>7IA8F-D969G:&EJ:VQM;F]P<7)S\n"
          "M='5V=WAY>F%B8V1E9F=H:6IK;&UN;W!Q<G-T=79W>'EZ86)C9&5F9VAI:FML\n"
          "`\nend\n";
}

/// @p count uuencoded blocks back to back, with nothing between them.
inline QByteArray uuencodedBlocks(int count)
{
    QByteArray blocks;
    for (int i = 0; i < count; ++i)
        blocks += uuencodedBlock(i);
    return blocks;
}

} // namespace HostileShapes

#endif
