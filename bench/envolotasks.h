// SPDX-License-Identifier: LGPL-2.1-or-later
// One benchmark task over one message with Envolo: shared by envolo_bench (one thread) and
// threads_bench (many).
#ifndef ENVOLO_BENCH_ENVOLOTASKS_H
#define ENVOLO_BENCH_ENVOLOTASKS_H

#include "benchharness.h"

#include <envolo/content.h>
#include <envolo/headers.h>
#include <envolo/message.h>
#include <envolo/types.h>

#include <QByteArray>
#include <QVector>

namespace EnvoloBench {

// Leaves are the nodes with an empty contents list (a nested message counts as contents).
inline void decodeLeaves(Envolo::Content *root, Bench::Counts &counts)
{
    QVector<Envolo::Content *> pending { root };
    while (!pending.isEmpty()) {
        Envolo::Content *node = pending.takeLast();
        const QVector<Envolo::Content *> contents = node->contents();
        if (contents.isEmpty()) {
            ++counts.leaves;
            counts.decodedBytes += std::uint64_t(node->decodedContent().size());
        }
        for (auto it = contents.crbegin(); it != contents.crend(); ++it)
            pending.append(*it);
    }
}

inline void readAll(Envolo::Message &message, Bench::Counts &counts)
{
    decodeLeaves(&message, counts);
    if (!message.subject(true)->asUnicodeString().isEmpty())
        ++counts.subjects;
    counts.mailboxes += std::uint64_t(message.from(true)->mailboxes().size());
    if (message.date(true)->dateTime().isValid())
        ++counts.dates;
}

/// Parses @p bytes and does the rest of @p task on the tree, adding what it saw to @p counts.
inline void runTask(Bench::Task task, const QByteArray &bytes, Bench::Counts &counts)
{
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

} // namespace EnvoloBench

#endif
