// SPDX-License-Identifier: LGPL-2.1-or-later
// The checks of scan on several threads, handed back in the order the messages were found.
#ifndef ENVOLO_TOOL_SCANWORKERS_H
#define ENVOLO_TOOL_SCANWORKERS_H

#include "checks.h"
#include "input.h"

#include <QByteArray>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace EnvoloTool {

/// One message with what scan found out about it; or an error; or an unread file with what
/// the worker found in it.
struct ScanItem
{
    FoundMessage found;
    CheckOutcome outcome;
    QByteArray json; ///< the JSON line of scan --json (without its line end); empty without it
    std::vector<ScanItem> contents; ///< of an unread file: its messages and errors, in order
    int skippedFiles = 0; ///< of an unread file: 1 when it did not look like a message
};

/// Runs the checks (and, when asked, the JSON line) of each submitted message on a number of
/// threads, and gives every finished item to the consumer on the submitting thread, in the
/// order of submission, whatever the thread count. With one thread nothing is started.
class ScanWorkers
{
public:
    using Consumer = std::function<void(const ScanItem &)>;
    ScanWorkers(int threads, bool json, Consumer consumer);
    /// Waits for every submitted message, like finish().
    ~ScanWorkers();
    ScanWorkers(const ScanWorkers &) = delete;
    ScanWorkers &operator=(const ScanWorkers &) = delete;

    /// Queues @p found; may first hand finished items to the consumer, and waits while too
    /// many messages are in flight.
    void submit(const FoundMessage &found);
    /// Waits for every submitted message and hands the rest to the consumer.
    void finish();
    /// Whether the workers are short of work, so that the submitting thread should leave
    /// reading files to them rather than read them itself.
    bool hungry();

private:
    struct Slot
    {
        ScanItem item;
        bool done = false;
    };
    void work();
    std::size_t unstarted() const { return pending.size() - started; }
    void consumeFinished(std::unique_lock<std::mutex> &lock);
    void waitForItem(std::unique_lock<std::mutex> &lock);

    const bool json;
    const Consumer consumer;
    const std::size_t inFlightLimit;
    std::vector<std::thread> threads;
    std::mutex lock;
    std::condition_variable workAvailable;
    std::condition_variable itemDone;
    std::deque<Slot> pending; // submitted and not yet consumed, in order
    std::size_t started = 0; // pending handed to a worker, counted from the front
    bool stopping = false;
    bool draining = false; // finish() waits: workers take what is left, however little
    int idleWorkers = 0; // waiting for work
    bool consumerWaiting = false; // the submitting thread waits for an item to finish
};

/// Checks one message (and writes its JSON line when @p json is set); reads an unread file
/// first and checks each message it holds.
void scanOne(ScanItem &item, bool json);

} // namespace EnvoloTool

#endif
