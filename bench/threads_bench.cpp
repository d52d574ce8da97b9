// SPDX-License-Identifier: LGPL-2.1-or-later
// Parsing (and reading, writing) independent messages on several threads at once: the
// throughput of a workload at each thread count, and the speed-up over one thread.
#include "benchharness.h"
#include "envolotasks.h"

#include <QByteArray>
#include <QVector>

#include <atomic>
#include <thread>

namespace {

// Measures how the throughput of a message workload changes with the number of threads. main loads
// every message into memory first, so file reads stay out of the timing, then fixes the number of
// passes from one single-threaded trial run. timeRun repeats that same amount of work for each
// thread count in each round, and the rates are reduced to a median and a range per count.
struct Options
{
    Bench::Task task = Bench::Task::Parse;
    std::string taskName;
    std::string workload;
    std::vector<int> threads { 1, 2, 4, 8 };
    int rounds = 5;
    double minTime = 1.0;
};

int usage(const char *program)
{
    std::fprintf(stderr,
        "Usage: %s [--threads 1,2,4,8] [--rounds N] [--min-time SECONDS] "
        "parse|full|roundtrip WORKLOAD-DIR\n"
        "Runs the task over every *.eml file of WORKLOAD-DIR on each thread count,\n"
        "the counts in turn for N rounds, and prints the median MB/s, the spread and\n"
        "the speed-up over the first count.\n",
        program);
    return 2;
}

// One piece below 1 voids the whole list; atoi gives 0 for empty or non-numeric text, so these
// count too. parseOptions takes the empty list as a usage error.
std::vector<int> parseCounts(const std::string &text)
{
    std::vector<int> counts;
    std::size_t from = 0;
    // With <= an empty piece at the end is still looked at: "1,2," has one at from 4 and is
    // refused. For "1,2,4" the last comma is taken as 5, from becomes 6 and the loop ends.
    while (from <= text.size()) {
        const std::size_t comma = std::min(text.find(',', from), text.size());
        const int n = std::atoi(text.substr(from, comma - from).c_str());
        if (n < 1)
            return {};
        counts.push_back(n);
        from = comma + 1;
    }
    return counts;
}

bool parseOptions(int argc, char **argv, Options &options)
{
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 < argc && arg == "--threads")
            options.threads = parseCounts(argv[++i]);
        else if (i + 1 < argc && arg == "--rounds")
            options.rounds = std::atoi(argv[++i]);
        else if (i + 1 < argc && arg == "--min-time")
            options.minTime = std::atof(argv[++i]);
        else
            positional.push_back(arg);
    }
    if (positional.size() != 2 || options.threads.empty() || options.rounds < 1)
        return false;
    options.taskName = positional[0];
    options.workload = positional[1];
    return Bench::Detail::parseTask(options.taskName, options.task);
}

// Adds to totalBytes without resetting it, so the caller must start it at 0.
QVector<QByteArray> loadMessages(const std::string &dir, std::uint64_t &totalBytes)
{
    std::vector<std::filesystem::path> files;
    QVector<QByteArray> messages;
    if (!Bench::Detail::workloadFiles(dir, files))
        return messages;
    for (const auto &path : files) {
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        messages.append(QByteArray(bytes.data(), int(bytes.size())));
        totalBytes += bytes.size();
    }
    return messages;
}

// Seconds for @p threads threads to run the task over @p passes copies of the workload; each
// thread takes the next message as it finishes one, so no two threads share a message.
double timeRun(const Options &options, const QVector<QByteArray> &messages, int threads, int passes)
{
    const int total = messages.size() * passes;
    std::atomic<int> next { 0 };
    const auto work = [&] {
        Bench::Counts counts;
        // fetch_add gives each index to one thread, and a thread stops at its first index at or
        // past total. With 3 messages and 2 passes total is 6, and index 4 selects message 1.
        for (int i = next.fetch_add(1); i < total; i = next.fetch_add(1))
            EnvoloBench::runTask(options.task, messages.at(i % messages.size()), counts);
    };
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back(work);
    // The workers hold references to locals of this function, so they must be joined before it
    // returns; the measured time includes starting and joining them.
    for (std::thread &thread : pool)
        thread.join();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Sorts its own copy, so the caller's order stays, and needs at least one value. Five values give
// the one at index 2, four the mean of those at 1 and 2.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    Options options;
    if (!parseOptions(argc, argv, options))
        return usage(argv[0]);
    std::uint64_t totalBytes = 0;
    const QVector<QByteArray> messages = loadMessages(options.workload, totalBytes);
    if (messages.isEmpty()) {
        std::fprintf(stderr, "%s: no *.eml files in %s\n", argv[0], options.workload.c_str());
        return 1;
    }
    // Enough passes that one thread runs for the minimum time; every count does the same work.
    const double single = timeRun(options, messages, 1, 1);
    // Adding 0.999 before the cut to int rounds up: 1.0 s over a trial of 0.3 s is 3.33, which
    // gives 4 passes.
    const int passes = std::max(1, int(options.minTime / single + 0.999));

    std::vector<std::vector<double>> rates(options.threads.size());
    // With the rounds outside, a slow spell of the machine is spread over the counts instead of
    // hitting all runs of one.
    for (int round = 0; round < options.rounds; ++round) {
        for (std::size_t i = 0; i < options.threads.size(); ++i) {
            const double seconds = timeRun(options, messages, options.threads[i], passes);
            rates[i].push_back(double(totalBytes) * passes / seconds / 1e6);
        }
    }
    std::printf("envolo %s %s: %d messages, %.1f MB, %d passes per run, %d rounds\n",
        options.taskName.c_str(), options.workload.c_str(), messages.size(), totalBytes / 1e6,
        passes, options.rounds);
    std::printf("threads     MB/s (median)   min..max        speed-up\n");
    // The base is the first count given, so "2,4" shows the speed-up over two threads.
    const double base = median(rates[0]);
    for (std::size_t i = 0; i < options.threads.size(); ++i) {
        const auto range = std::minmax_element(rates[i].begin(), rates[i].end());
        const double rate = median(rates[i]);
        std::printf("%7d  %12.1f   %6.1f..%-6.1f  %6.2fx\n", options.threads[i], rate, *range.first,
            *range.second, rate / base);
        std::printf("RESULT task=%s threads=%d mb_per_s=%.2f min=%.2f max=%.2f speedup=%.2f\n",
            options.taskName.c_str(), options.threads[i], rate, *range.first, *range.second,
            rate / base);
    }
    return 0;
}
