// SPDX-License-Identifier: LGPL-2.1-or-later
#include "scanworkers.h"

#include <envolo/headers.h>
#include <envolo/message.h>

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Messages a worker takes at once: one lock and no wake-up per message, while the in-flight
// limit still leaves several batches for every worker.
constexpr std::size_t batchSize = 8;

// An empty difference means that the check found nothing.
QString checkText(const QString &difference)
{
    return difference.isEmpty() ? QStringLiteral("ok") : difference;
}

// One line of scan --json: where the message is, what its head says, and the checks.
QByteArray jsonLine(const EnvoloTool::ScanItem &item, const QByteArray &lf)
{
    Envolo::Message message;
    message.setContent(lf);
    message.parse();
    const Envolo::Headers::MessageID *id = message.messageID();
    const Envolo::Headers::Date *date = message.date();
    const Envolo::Headers::From *from = message.from();
    const Envolo::Headers::Subject *subject = message.subject();
    QJsonObject object;
    object.insert(QStringLiteral("source"), item.found.path);
    // A message file has no offset and gets a JSON null, which cannot be mistaken for an mbox
    // message at offset 0.
    object.insert(QStringLiteral("offset"),
        item.found.offset < 0 ? QJsonValue() : QJsonValue(double(item.found.offset)));
    object.insert(
        QStringLiteral("message_id"), id ? QString::fromLatin1(id->identifier()) : QString());
    object.insert(QStringLiteral("date"),
        date && date->dateTime().isValid() ? date->dateTime().toString(Qt::ISODate) : QString());
    object.insert(QStringLiteral("from"), from ? from->asUnicodeString() : QString());
    object.insert(QStringLiteral("subject"), subject ? subject->asUnicodeString() : QString());
    object.insert(QStringLiteral("parts"), item.outcome.parts);
    object.insert(QStringLiteral("attachments"), item.outcome.attachments);
    // Counts the bytes as stored, before toLf(), so CR LF line ends count as two.
    object.insert(QStringLiteral("bytes"), double(item.found.raw.size()));
    object.insert(QStringLiteral("frozen_write_back"), checkText(item.outcome.frozen));
    object.insert(QStringLiteral("parse_assemble_parse"), checkText(item.outcome.tree));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

namespace EnvoloTool {

void scanOne(ScanItem &item, bool json)
{
    if (!item.found.error.isEmpty())
        return;
    if (item.found.unread) {
        // The report is local to this call, so workers reading different files share no counter;
        // the count travels back in the item.
        WalkReport report;
        visitFoundFile(
            item.found,
            [&](const FoundMessage &found) {
                item.contents.push_back(ScanItem { found, CheckOutcome(), QByteArray(), {}, 0 });
                // Each message is checked as soon as it is found. The reference from back() holds
                // during the call, since the next push_back() on this vector comes only after it
                // returns.
                scanOne(item.contents.back(), json);
            },
            &report);
        item.skippedFiles = report.skippedFiles;
        return;
    }
    const QByteArray lf = toLf(item.found.raw);
    item.outcome = checkMessage(lf);
    if (json)
        item.json = jsonLine(item, lf);
}

ScanWorkers::ScanWorkers(int threadCount, bool json, Consumer consumer)
    : json(json), consumer(std::move(consumer)),
      inFlightLimit(std::size_t(threadCount) * 2 * batchSize)
{
    // Threads start in the body, when every member they use, the lock and conditions included, has
    // been constructed. A count of 1 or less starts none, and submit() then does the work itself.
    for (int i = 0; threadCount > 1 && i < threadCount; ++i)
        threads.emplace_back([this] { work(); });
}

ScanWorkers::~ScanWorkers()
{
    // The threads must be joined before the members they use go away. After an explicit finish()
    // this call returns at once.
    finish();
}

void ScanWorkers::submit(const FoundMessage &found)
{
    if (threads.empty()) {
        ScanItem item { found, CheckOutcome(), QByteArray(), {}, 0 };
        scanOne(item, json);
        consumer(item);
        return;
    }
    std::unique_lock<std::mutex> guard(lock);
    consumeFinished(guard);
    // The limit counts every item not yet consumed, finished or not: with 4 threads it is 4 * 2 *
    // 8 = 64. One slow message at the front can therefore hold up submission, which bounds the
    // memory in use.
    while (pending.size() >= inFlightLimit) {
        waitForItem(guard);
        consumeFinished(guard);
    }
    pending.push_back(Slot { ScanItem { found, CheckOutcome(), QByteArray(), {}, 0 }, false });
    // Wake-ups cost more than a small message takes: an idle worker is woken for a whole batch.
    if (idleWorkers > 0 && unstarted() >= batchSize)
        workAvailable.notify_one();
}

void ScanWorkers::finish()
{
    if (threads.empty())
        return;
    {
        std::unique_lock<std::mutex> guard(lock);
        // Without this flag a rest of fewer than 8 messages would stay below the workers'
        // threshold and the loop below would wait forever.
        draining = true;
        workAvailable.notify_all();
        while (!pending.empty()) {
            consumeFinished(guard);
            if (!pending.empty())
                waitForItem(guard);
        }
        // Set only once the queue is empty, so a worker that sees it has no item left to take.
        stopping = true;
    }
    workAvailable.notify_all();
    for (std::thread &thread : threads)
        thread.join();
    // With the list empty, another finish() does nothing and a later submit() runs its message
    // directly.
    threads.clear();
}

bool ScanWorkers::hungry()
{
    if (threads.empty())
        return false;
    const std::lock_guard<std::mutex> guard(lock);
    return idleWorkers > 0 || unstarted() < batchSize;
}

// The caller must hold the lock and test its own condition again afterwards: a wake-up may be
// spurious, or concern an item that is not at the front. The flag lets workers skip the
// notification while nobody waits.
void ScanWorkers::waitForItem(std::unique_lock<std::mutex> &guard)
{
    consumerWaiting = true;
    itemDone.wait(guard);
    consumerWaiting = false;
}

// Hands the finished items at the front to the consumer, without holding the lock meanwhile.
void ScanWorkers::consumeFinished(std::unique_lock<std::mutex> &guard)
{
    // Only a finished run at the front is taken, which keeps the order of submission: if the
    // second item is done before the first, it stays. The outer loop looks again because more
    // items may have finished while the lock was released.
    while (!pending.empty() && pending.front().done) {
        std::vector<ScanItem> finished;
        while (!pending.empty() && pending.front().done) {
            finished.push_back(std::move(pending.front().item));
            pending.pop_front();
            // The count of started items runs from the front, so it must shrink with each one
            // removed, or unstarted() would be wrong.
            --started;
        }
        guard.unlock();
        for (const ScanItem &item : finished)
            consumer(item);
        guard.lock();
    }
}

void ScanWorkers::work()
{
    std::unique_lock<std::mutex> guard(lock);
    const auto ready
        = [this] { return stopping || unstarted() >= batchSize || (draining && unstarted() > 0); };
    std::vector<Slot *> batch;
    for (;;) {
        // A worker counts as idle only when it really has to wait, since submit() and hungry() act
        // on that number.
        if (!ready()) {
            ++idleWorkers;
            workAvailable.wait(guard, ready);
            --idleWorkers;
        }
        if (unstarted() == 0)
            return; // stopping, and nothing left
        // A deque keeps its elements in place while others are added or taken off the front.
        batch.clear();
        // Moving the count under the lock claims the items, so no two workers get the same one.
        // With 20 left while draining, batches of 8, 8 and 4 are taken.
        while (batch.size() < batchSize && unstarted() > 0)
            batch.push_back(&pending[started++]);
        guard.unlock();
        for (Slot *slot : batch)
            scanOne(slot->item, json);
        // The results were written without the lock; setting the flags under it makes them visible
        // to the submitting thread, which reads an item only after seeing its flag. Until then the
        // slot is not removed, so the pointers stay valid.
        guard.lock();
        for (Slot *slot : batch)
            slot->done = true;
        if (consumerWaiting)
            itemDone.notify_one();
    }
}

} // namespace EnvoloTool
