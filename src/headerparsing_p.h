// SPDX-License-Identifier: LGPL-2.1-or-later
// The head parser (not installed).
#ifndef ENVOLO_HEADERPARSING_P_H
#define ENVOLO_HEADERPARSING_P_H

#include <QByteArray>
#include <QVector>

namespace Envolo {
namespace Headers {
class Base;
} // namespace Headers

namespace HeaderParsing {

/// The header starting at @p start of @p head (a Generic for an unknown name), owned by the
/// caller; @p end gets the index of the LF ending it, or the size of @p head. Null when the
/// line there is no header field (@p end is then left alone). Without @p readNow the value is
/// left to BasePrivate::ensureRead().
Headers::Base *parseNextHeader(const QByteArray &head, int start, int &end, bool readNow);
/// Every header of @p head in head order, owned by the caller, their values left to
/// BasePrivate::ensureRead(): the caller reads each before it hands it out. Parsing stops at
/// the first line that is no header field; @p fieldsEnd (if given) gets where that line
/// begins, or the size of @p head.
QVector<Headers::Base *> parseHeaderBlock(const QByteArray &head, int *fieldsEnd);

/// Where extractHeaderAndBody() cuts a node's bytes: the head is the bytes before headEnd,
/// the body those from bodyStart on.
struct HeadBodySplit
{
    int headEnd;
    int bodyStart;
};
HeadBodySplit splitHeadAndBody(const QByteArray &src);

} // namespace HeaderParsing
} // namespace Envolo

#endif
