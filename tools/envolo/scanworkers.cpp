// SPDX-License-Identifier: LGPL-2.1-or-later
#include "scanworkers.h"

#include <envolo/headers.h>
#include <envolo/message.h>

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QString checkText(const QString &difference)
{
    return difference.isEmpty() ? QStringLiteral("ok") : difference;
}

// One line of scan --json: where the message is, what its head says, and the checks.
QByteArray jsonLine(const EnvoloTool::ScanItem &item)
{
    Envolo::Message message;
    message.setContent(item.lf);
    message.parse();
    const Envolo::Headers::MessageID *id = message.messageID();
    const Envolo::Headers::Date *date = message.date();
    const Envolo::Headers::From *from = message.from();
    const Envolo::Headers::Subject *subject = message.subject();
    QJsonObject object;
    object.insert(QStringLiteral("source"), item.found.path);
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
    object.insert(QStringLiteral("bytes"), double(item.found.raw.size()));
    object.insert(QStringLiteral("frozen_write_back"), checkText(item.outcome.frozen));
    object.insert(QStringLiteral("parse_assemble_parse"), checkText(item.outcome.tree));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

namespace EnvoloTool {

void scanOne(ScanItem &item, bool json)
{
    item.lf = toLf(item.found.raw);
    item.outcome = checkMessage(item.lf);
    if (json)
        item.json = jsonLine(item);
}

ScanWorkers::ScanWorkers(int threadCount, bool json, Consumer consumer)
    : json(json), consumer(std::move(consumer)), inFlightLimit(std::size_t(threadCount) * 16)
{
    for (int i = 0; threadCount > 1 && i < threadCount; ++i)
        threads.emplace_back([this] { work(); });
}

ScanWorkers::~ScanWorkers()
{
    finish();
}

void ScanWorkers::submit(const FoundMessage &found)
{
    if (threads.empty()) {
        ScanItem item { found, QByteArray(), CheckOutcome(), QByteArray() };
        scanOne(item, json);
        consumer(item);
        return;
    }
    std::unique_lock<std::mutex> guard(lock);
    consumeFinished(guard);
    while (pending.size() >= inFlightLimit) {
        waitForItem(guard);
        consumeFinished(guard);
    }
    pending.push_back(
        Slot { ScanItem { found, QByteArray(), CheckOutcome(), QByteArray() }, false });
    // Wake-ups cost more than a small message takes: only an idle worker is woken.
    if (idleWorkers > 0)
        workAvailable.notify_one();
}

void ScanWorkers::finish()
{
    if (threads.empty())
        return;
    {
        std::unique_lock<std::mutex> guard(lock);
        while (!pending.empty()) {
            consumeFinished(guard);
            if (!pending.empty())
                waitForItem(guard);
        }
        stopping = true;
    }
    workAvailable.notify_all();
    for (std::thread &thread : threads)
        thread.join();
    threads.clear();
}

void ScanWorkers::waitForItem(std::unique_lock<std::mutex> &guard)
{
    consumerWaiting = true;
    itemDone.wait(guard);
    consumerWaiting = false;
}

// Hands the finished items at the front to the consumer, without holding the lock meanwhile.
void ScanWorkers::consumeFinished(std::unique_lock<std::mutex> &guard)
{
    while (!pending.empty() && pending.front().done) {
        const ScanItem item = std::move(pending.front().item);
        pending.pop_front();
        --started;
        guard.unlock();
        consumer(item);
        guard.lock();
    }
}

void ScanWorkers::work()
{
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
        if (!stopping && started >= pending.size()) {
            ++idleWorkers;
            workAvailable.wait(guard, [this] { return stopping || started < pending.size(); });
            --idleWorkers;
        }
        if (started >= pending.size())
            return; // stopping, and nothing left
        // A deque keeps its elements in place while others are added or taken off the front.
        Slot &slot = pending[started++];
        guard.unlock();
        scanOne(slot.item, json);
        guard.lock();
        slot.done = true;
        if (consumerWaiting)
            itemDone.notify_one();
    }
}

} // namespace EnvoloTool
