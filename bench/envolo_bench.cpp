// SPDX-License-Identifier: LGPL-2.1-or-later
// Times parsing, reading and writing whole messages with Envolo over a generated workload;
// gmime_bench does the same tasks with GMime.
#include "benchharness.h"

#include <envolo/content.h>
#include <envolo/headers.h>
#include <envolo/message.h>
#include <envolo/types.h>

#include <QByteArray>
#include <QVector>

namespace {

// addMessage fills the list before the passes, and runPass parses it again from the raw bytes on
// each call, so the cost of parsing is part of both the Full and the Roundtrip task.
class EnvoloLibrary : public Bench::Library
{
public:
    const char *name() const override { return "envolo"; }

    void addMessage(const char *data, std::size_t size) override
    {
        // This QByteArray constructor copies the bytes, so the caller may reuse its buffer
        // afterwards.
        messages.append(QByteArray(data, int(size)));
    }

    void runPass(Bench::Task task, Bench::Counts &counts) override
    {
        // Without qAsConst the loop would call the non-const begin(), which can detach a shared
        // QVector.
        for (const QByteArray &bytes : qAsConst(messages)) {
            Envolo::Message message;
            message.setContent(bytes);
            message.parse();
            if (task == Bench::Task::Full) {
                readAll(message, counts);
            } else if (task == Bench::Task::Roundtrip) {
                message.assemble();
                counts.outputBytes += std::uint64_t(message.encodedContent(false).size());
            }
        }
    }

private:
    static void readAll(Envolo::Message &message, Bench::Counts &counts)
    {
        decodeLeaves(&message, counts);
        if (!message.subject(true)->asUnicodeString().isEmpty())
            ++counts.subjects;
        counts.mailboxes += std::uint64_t(message.from(true)->mailboxes().size());
        if (message.date(true)->dateTime().isValid())
            ++counts.dates;
    }

    // Leaves are the nodes with an empty contents list (a nested message counts as contents).
    static void decodeLeaves(Envolo::Content *root, Bench::Counts &counts)
    {
        // An explicit stack replaces recursion, so deep nesting costs heap memory and not call
        // stack.
        QVector<Envolo::Content *> pending{root};
        while (!pending.isEmpty()) {
            Envolo::Content *node = pending.takeLast();
            const QVector<Envolo::Content *> contents = node->contents();
            if (contents.isEmpty()) {
                ++counts.leaves;
                counts.decodedBytes += std::uint64_t(node->decodedContent().size());
            }
            // Pushed last to first because takeLast() pops from the end: for the children A and B
            // the stack gets B, A, so A and its whole subtree are visited before B.
            for (auto it = contents.crbegin(); it != contents.crend(); ++it)
                pending.append(*it);
        }
    }

    QVector<QByteArray> messages;
};

} // namespace

int main(int argc, char **argv)
{
    EnvoloLibrary library;
    return Bench::run(argc, argv, library);
}
