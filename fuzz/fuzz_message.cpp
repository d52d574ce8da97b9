// SPDX-License-Identifier: LGPL-2.1-or-later
// A whole message: parsed, assembled and written out (also as a news article), every node's
// body decoded and addressed by its index. A frozen parse must write back exactly the input
// whenever the head is ended by an empty line.
#include "fuzzcommon.h"

#include <envolo/contentindex.h>
#include <envolo/message.h>
#include <envolo/newsarticle.h>

#include <QByteArray>
#include <QString>
#include <QVector>

#include <cstddef>
#include <cstdint>

namespace {

using namespace Envolo;
using FuzzUtil::check;

// Every node of the tree below @p root, root first; a list, not recursion, whatever the depth.
QVector<Content *> allNodes(Content *root)
{
    QVector<Content *> nodes { root };
    for (int i = 0; i < nodes.size(); ++i)
        nodes += nodes.at(i)->contents();
    return nodes;
}

void readEveryNode(Message &message)
{
    for (Content *node : allNodes(&message)) {
        node->encodedContent(/*useCrLf=*/false);
        node->decodedContent();
        node->decodedText(/*trimText=*/false, /*removeTrailingNewlines=*/false);
        node->decodedText(/*trimText=*/true, /*removeTrailingNewlines=*/true);
        node->storageSize();
        node->lineCount();
        const ContentIndex index = node->index();
        check(node == &message ? !index.isValid() : message.content(index) == node,
            "content(index()) does not lead back to the node");
        check(ContentIndex(index.toString()) == index, "index text does not read back");
    }
    message.attachments();
    message.textContent();
    message.mainBodyPart(QByteArray());
    message.mainBodyPart(QByteArray("text/plain"));
}

// Edits a mail program makes: each leaf moved to another transfer encoding and then to base64,
// text set again from what was read; then the whole is written out once more.
void editEveryLeaf(Message &message, uint8_t choice)
{
    static const Headers::contentEncoding encodings[] = { Headers::Enc7Bit, Headers::Enc8Bit,
        Headers::EncQuotedPrintable, Headers::EncBase64, Headers::EncUuencode, Headers::EncBinary };
    for (Content *node : allNodes(&message)) {
        if (!node->contents().isEmpty())
            continue;
        const QString text = node->decodedText(/*trimText=*/false,
            /*removeTrailingNewlines=*/false);
        if (!text.isNull() && (choice & 1))
            node->fromUnicodeString(text);
        node->changeEncoding(encodings[choice % 6]);
        node->size();
        node->encodedContent(/*useCrLf=*/false);
        node->changeEncoding(Headers::EncBase64);
        node->decodedContent();
        choice = uint8_t(choice / 3 + 1);
    }
    message.assemble();
    message.encodedContent(/*useCrLf=*/true);
}

// Whether the input has a head that an empty line ends. (Without a head, a body that starts
// with two empty lines comes back with one of them less: the separator rule of encodedContent
// takes them for the empty line after the head.)
bool headEndsWithEmptyLine(const QByteArray &input)
{
    return !input.startsWith('\n') && input.contains("\n\n");
}

} // namespace

void fuzzOne(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));

    {
        Message message;
        message.setContent(input);
        message.parse();
        readEveryNode(message);
        message.assemble();
        message.encodedContent(/*useCrLf=*/false);
        message.encodedContent(/*useCrLf=*/true);
        readEveryNode(message);
        editEveryLeaf(message, size ? data[size - 1] : 0);
    }

    // The same bytes as a news article, which completes other headers when assembled.
    {
        NewsArticle article;
        article.setContent(input);
        article.parse();
        article.assemble();
        article.encodedContent(/*useCrLf=*/false);
    }

    Message frozen;
    frozen.setFrozen(true);
    frozen.setContent(input);
    frozen.parse();
    if (headEndsWithEmptyLine(input))
        FuzzUtil::checkEqual(frozen.encodedContent(/*useCrLf=*/false), input,
            "a frozen message does not write back its input");
    readEveryNode(frozen);
}
