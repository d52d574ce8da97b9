// SPDX-License-Identifier: LGPL-2.1-or-later
// Splitting a message into head and body, and a head into header objects.
#include <envolo/headerparsing.h>
#include <envolo/headers.h>
#include <envolo/util.h>

#include "charclasses_p.h"
#include "headerparsing_p.h"
#include "headers_p.h"
#include "parsers/bytescan_p.h"

#include <cstring>

namespace Envolo {
namespace HeaderParsing {

namespace {

// The index of the colon after the field name of the line at @p start, or -1 when the line
// begins no header field: a name without blanks, followed by a colon, with blanks before it
// allowed (the obsolete "Name : value").
int fieldNameColon(const QByteArray &head, int start)
{
    const char *const begin = head.constData();
    const char *const end = begin + head.size();
    const char *p = begin + start;
    while (p != end && *p != ':' && *p != '\n' && !isBlank(*p))
        ++p;
    while (p != end && isBlank(*p))
        ++p;
    return p != end && *p == ':' ? int(p - begin) : -1;
}

// Lines read the old way, by the next colon wherever it stands: an mbox "From " line at the
// top, and a first line that begins with a blank.
bool readsByNextColon(const QByteArray &head, int start)
{
    return start == 0 && (head.startsWith("From ") || (!head.isEmpty() && isBlank(head.at(0))));
}

// The first empty line of @p src: the index of the LF that ends the line before it, or -1.
// Line by line with memchr, as a head has few lines and a generic search costs more per byte.
int emptyLineAfter(const QByteArray &src)
{
    const char *const begin = src.constData();
    const char *const end = begin + src.size();
    for (const char *p = begin; p < end;) {
        const char *lf = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        if (!lf || lf + 1 >= end)
            return -1;
        if (lf[1] == '\n')
            return int(lf - begin);
        p = lf + 1;
    }
    return -1;
}

} // namespace

HeadBodySplit splitHeadAndBody(const QByteArray &src)
{
    if (src.startsWith('\n')) {
        // As behind a head: a body that begins with an empty line keeps one LF more, so that
        // it keeps that line once a head is written in front of it.
        return { 0, src.startsWith("\n\n") ? 0 : 1 };
    }
    const int pos = emptyLineAfter(src);
    if (pos < 0)
        return { src.size(), src.size() };
    // The LF before a leading empty line of the body is kept, as above.
    const bool bodyStartsEmpty = pos + 2 < src.size() && src.at(pos + 2) == '\n';
    return { pos + 1, bodyStartsEmpty ? pos + 1 : pos + 2 };
}

void extractHeaderAndBody(const QByteArray &input, QByteArray &head, QByteArray &body)
{
    const QByteArray src = input; // input may be head or body itself
    head.clear();
    body.clear();
    const HeadBodySplit split = splitHeadAndBody(src);
    if (split.bodyStart == src.size() && split.headEnd == src.size()) {
        head = src;
        return;
    }
    if (split.headEnd > 0)
        head = src.left(split.headEnd);
    body = src.mid(split.bodyStart);
}

Headers::Base *parseNextHeader(const QByteArray &head, int start, int &end, bool readNow)
{
    if (start < 0)
        return nullptr;
    const int colon = readsByNextColon(head, start) ? indexOfByte(head, ':', start)
                                                    : fieldNameColon(head, start);
    if (colon < 0)
        return nullptr;
    const char *const name = head.constData() + start;
    // A Generic keeps its name only up to a NUL: the class is looked up by that same name, so
    // that no Generic carries the name of a class of the factory (typed getters rely on it).
    const int nameLen = int(qstrnlen(name, uint(colon - start)));

    int dataBegin = colon + 1;
    if (dataBegin < head.size() - 1 && head.at(dataBegin) == ' ')
        ++dataBegin;
    bool folded = false;
    end = headerFieldEnd(head, dataBegin, &folded);

    Headers::Base *header = nameLen > 0 ? Headers::headerForName(name, size_t(nameLen)) : nullptr;
    if (!header)
        header = Headers::genericAsRead(name, nameLen);
    const int valueLen = qMax(0, end - dataBegin);
    if (!readNow) {
        Headers::BasePrivate::deferRead(header, head, dataBegin, valueLen, folded);
        return header;
    }
    const char *const value = head.constData() + dataBegin;
    // An unfolded value is read where it stands; only folded ones are copied.
    if (folded)
        header->from7BitString(unfoldHeader(value, size_t(valueLen)));
    else
        header->from7BitString(value, size_t(valueLen));
    return header;
}

QVector<Headers::Base *> parseHeaderBlock(const QByteArray &head, int *fieldsEnd)
{
    QVector<Headers::Base *> headers;
    // Room for about as many fields as lines of the usual length: growing it costs more.
    headers.reserve(head.size() / 64 + 1);
    int pos = 0;
    while (pos < head.size()) {
        int end = 0;
        Headers::Base *header = parseNextHeader(head, pos, end, /*readNow=*/false);
        if (!header)
            break;
        headers.append(header);
        pos = end + 1;
    }
    if (fieldsEnd)
        *fieldsEnd = qMin(pos, head.size());
    return headers;
}

Headers::Base *extractFirstHeader(QByteArray &head)
{
    int end = 0;
    Headers::Base *header = parseNextHeader(head, 0, end, /*readNow=*/true);
    if (!header) {
        head.clear();
        return nullptr;
    }
    head.remove(0, end + 1);
    return header;
}

} // namespace HeaderParsing
} // namespace Envolo
