// SPDX-License-Identifier: LGPL-2.1-or-later
// A whole message: parsed, assembled and written out (also as a news article), every node's
// body decoded and addressed by its index. One rewrite must keep every header and parameter
// the first parse read, and a frozen parse must write back exactly the input whenever the head
// is ended by an empty line.
#include "fuzzcommon.h"

#include "headers_p.h"

#include <envolo/contentindex.h>
#include <envolo/message.h>
#include <envolo/newsarticle.h>

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVector>

#include <algorithm>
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

// Whether @p again has at least as many headers named @p name as @p node has with a value.
bool keepsEveryField(Content *node, Content *again, const char *name)
{
    const QVector<Headers::Base *> read = node->headersByType(name);
    const auto withValue = std::count_if(
        read.cbegin(), read.cend(), [](const Headers::Base *h) { return !h->isEmpty(); });
    return again->headersByType(name).size() >= withValue;
}

// The parameters of @p header, each value up to its first NUL: no more of it is written.
QMap<QString, QString> parametersOf(const Headers::Generics::Parametrized *header)
{
    if (!header || header->isEmpty())
        return {};
    QMap<QString, QString> parameters
        = Headers::Generics::ParametrizedPrivate::parametersOf(*header);
    for (QString &value : parameters) {
        const int nul = value.indexOf(QChar(0));
        if (nul >= 0)
            value.truncate(nul);
    }
    return parameters;
}

// The index of every node below @p root, in tree order: the shape of the tree.
QVector<QString> shapeOf(Message &root)
{
    QVector<QString> shape;
    for (Content *node : allNodes(&root))
        shape.append(node == &root ? QString() : node->index().toString());
    return shape;
}

// One rewrite (parse, assemble, write, parse) keeps, in every node of a tree that keeps its
// shape, every header the first parse read a value from and every parameter of the
// Content-Type and the Content-Disposition.
void checkRewriteKeepsFields(const QByteArray &input)
{
    Message first;
    first.setContent(input);
    first.parse();
    first.assemble();
    Message second;
    second.setContent(first.encodedContent(/*useCrLf=*/false));
    second.parse();
    if (shapeOf(first) != shapeOf(second))
        return;
    const QVector<Content *> nodes = allNodes(&first);
    const QVector<Content *> again = allNodes(&second);
    for (int i = 0; i < nodes.size(); ++i) {
        for (const Headers::Base *header : nodes.at(i)->headers()) {
            if (!header->isEmpty())
                check(keepsEveryField(nodes.at(i), again.at(i), header->type()),
                    "a rewrite loses a header");
        }
        check(parametersOf(nodes.at(i)->contentType(/*create=*/false))
                == parametersOf(again.at(i)->contentType(/*create=*/false)),
            "a rewrite changes the parameters of a Content-Type");
        check(parametersOf(nodes.at(i)->contentDisposition(/*create=*/false))
                == parametersOf(again.at(i)->contentDisposition(/*create=*/false)),
            "a rewrite changes the parameters of a Content-Disposition");
    }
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

    checkRewriteKeepsFields(input);

    Message frozen;
    frozen.setFrozen(true);
    frozen.setContent(input);
    frozen.parse();
    if (headEndsWithEmptyLine(input))
        FuzzUtil::checkEqual(frozen.encodedContent(/*useCrLf=*/false), input,
            "a frozen message does not write back its input");
    readEveryNode(frozen);
}
