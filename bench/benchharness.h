// SPDX-License-Identifier: LGPL-2.1-or-later
// Loading, timing and memory measurement shared by envolo_bench and gmime_bench, so both
// libraries are measured in exactly the same way. Plain C++17, no Qt: the GMime side
// must not pay for Qt, nor Envolo for GLib.
#ifndef ENVOLO_BENCH_BENCHHARNESS_H
#define ENVOLO_BENCH_BENCHHARNESS_H

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace Bench {

enum class Task { Parse, Full, Roundtrip };

/// What one pass saw. Printed with the result, so the two libraries can be checked to have
/// done comparable work (same number of leaves, similar decoded sizes, ...).
struct Counts
{
    std::uint64_t leaves = 0;
    std::uint64_t decodedBytes = 0;
    std::uint64_t subjects = 0; // messages with a non-empty subject
    std::uint64_t mailboxes = 0; // From mailboxes, groups flattened
    std::uint64_t dates = 0; // messages with a valid date
    std::uint64_t outputBytes = 0; // bytes written by the round trip
};

/// One library under test.
class Library
{
public:
    virtual ~Library() = default;
    virtual const char *name() const = 0;
    /// Takes a copy of one message of the workload into the library's own byte container.
    virtual void addMessage(const char *data, std::size_t size) = 0;
    /// Runs @p task once over every message, adding what it saw to @p counts.
    virtual void runPass(Task task, Counts &counts) = 0;
};

namespace Detail {

struct Memory
{
    double rssMB = 0; // VmRSS
    double peakMB = 0; // VmHWM
};

inline Memory memory()
{
    Memory m;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        const bool rss = line.compare(0, 6, "VmRSS:") == 0;
        const bool hwm = line.compare(0, 6, "VmHWM:") == 0;
        if (rss || hwm)
            (rss ? m.rssMB : m.peakMB) = std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    }
    return m;
}

// Resets the peak RSS to the current RSS, so the reported peak is the one of the work
// and not of a transient during loading. False when the kernel does not allow it.
inline bool resetPeakRss()
{
    std::ofstream clearRefs("/proc/self/clear_refs");
    clearRefs << "5";
    clearRefs.flush();
    return bool(clearRefs);
}

// Minor and major page faults of the process so far.
inline std::uint64_t pageFaults()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return std::uint64_t(usage.ru_minflt) + std::uint64_t(usage.ru_majflt);
}

inline bool parseTask(const std::string &s, Task &task)
{
    if (s == "parse")
        task = Task::Parse;
    else if (s == "full")
        task = Task::Full;
    else if (s == "roundtrip")
        task = Task::Roundtrip;
    else
        return false;
    return true;
}

inline int usage(const char *program)
{
    std::fprintf(stderr,
        "Usage: %s [--min-time SECONDS] [--warmup PASSES] parse|full|roundtrip "
        "WORKLOAD-DIR\n"
        "Loads every *.eml file of WORKLOAD-DIR, then repeats the task over all of them\n"
        "until at least --min-time seconds (default 1) have passed.\n",
        program);
    return 2;
}

// Every *.eml file of the directory, in name order; false when there is none.
inline bool workloadFiles(const std::string &dir, std::vector<std::filesystem::path> &files)
{
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(dir, ec)) {
        if (entry.is_regular_file() && entry.path().extension() == ".eml")
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return !ec && !files.empty();
}

} // namespace Detail

/// The whole program: arguments, loading (not timed), one untimed warm-up pass by default,
/// timed passes until the minimum time has passed, then the report. The last line starts
/// with "RESULT" and holds key=value pairs for scripts.
inline int run(int argc, char **argv, Library &library)
{
    double minTime = 1.0;
    int warmup = 1;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--min-time" || arg == "--warmup") && i + 1 < argc) {
            const char *value = argv[++i];
            if (arg == "--min-time")
                minTime = std::atof(value);
            else
                warmup = std::atoi(value);
        } else if (arg == "-h" || arg == "--help") {
            return Detail::usage(argv[0]);
        } else {
            positional.push_back(arg);
        }
    }
    Task task;
    if (positional.size() != 2 || !Detail::parseTask(positional[0], task) || minTime < 0
        || warmup < 0)
        return Detail::usage(argv[0]);

    std::vector<std::filesystem::path> files;
    if (!Detail::workloadFiles(positional[1], files)) {
        std::fprintf(stderr, "%s: no *.eml files in %s\n", argv[0], positional[1].c_str());
        return 1;
    }
    std::string buffer; // one buffer for every file: loading leaves no garbage on the heap
    std::uint64_t totalBytes = 0;
    std::uint64_t largestBytes = 0;
    for (const auto &path : files) {
        std::ifstream in(path, std::ios::binary);
        std::error_code ec;
        buffer.resize(std::size_t(std::filesystem::file_size(path, ec)));
        in.read(&buffer[0], std::streamsize(buffer.size()));
        if (ec || !in || in.gcount() != std::streamsize(buffer.size())) {
            std::fprintf(stderr, "%s: cannot read %s\n", argv[0], path.c_str());
            return 1;
        }
        library.addMessage(buffer.data(), buffer.size());
        totalBytes += buffer.size();
        largestBytes = std::max<std::uint64_t>(largestBytes, buffer.size());
    }
    std::string().swap(buffer);
    std::filesystem::path dirPath = std::filesystem::absolute(positional[1]).lexically_normal();
    if (dirPath.filename().empty()) // a trailing slash
        dirPath = dirPath.parent_path();
    const std::string workload = dirPath.filename().string();

    const Detail::Memory loaded = Detail::memory();
    const bool peakReset = Detail::resetPeakRss();
    for (int i = 0; i < warmup; ++i) {
        Counts ignored;
        library.runPass(task, ignored);
    }

    using Clock = std::chrono::steady_clock;
    Counts counts;
    int passes = 0;
    double seconds = 0;
    double fastestPass = 0; // less disturbed by other load on the machine than the mean
    const Clock::time_point start = Clock::now();
    Clock::time_point passStart = start;
    const std::uint64_t faultsBefore = Detail::pageFaults();
    do {
        counts = Counts();
        library.runPass(task, counts);
        ++passes;
        const Clock::time_point now = Clock::now();
        const double pass = std::chrono::duration<double>(now - passStart).count();
        fastestPass = passes == 1 ? pass : std::min(fastestPass, pass);
        passStart = now;
        seconds = std::chrono::duration<double>(now - start).count();
    } while (seconds < minTime);
    const double faultsPerPass = double(Detail::pageFaults() - faultsBefore) / passes;
    const Detail::Memory after = Detail::memory();

    const double mbPerSecond = double(totalBytes) * passes / seconds / 1e6;
    const double messagesPerSecond = double(files.size()) * passes / seconds;
    const double bestMBPerSecond = double(totalBytes) / fastestPass / 1e6;
    std::printf("%s %s %s: %zu messages, %.1f MB, %d passes in %.3f s\n", library.name(),
        positional[0].c_str(), workload.c_str(), files.size(), totalBytes / 1e6, passes, seconds);
    std::printf("  %.1f MB/s  %.0f messages/s  (fastest pass %.1f MB/s)\n", mbPerSecond,
        messagesPerSecond, bestMBPerSecond);
    std::printf("  peak RSS %.1f MB (%.1f MB after loading%s; largest message %.1f MB)\n",
        after.peakMB, loaded.rssMB, peakReset ? "" : "; peak includes loading", largestBytes / 1e6);
    std::printf("  %.0f page faults per pass, %llu in the whole run\n", faultsPerPass,
        (unsigned long long)Detail::pageFaults());
    std::printf("  per pass: leaves=%llu decoded_bytes=%llu subjects=%llu mailboxes=%llu "
                "dates=%llu output_bytes=%llu\n",
        (unsigned long long)counts.leaves, (unsigned long long)counts.decodedBytes,
        (unsigned long long)counts.subjects, (unsigned long long)counts.mailboxes,
        (unsigned long long)counts.dates, (unsigned long long)counts.outputBytes);
    std::printf(
        "RESULT library=%s task=%s workload=%s messages=%zu bytes=%llu passes=%d "
        "seconds=%.4f mb_per_s=%.2f msgs_per_s=%.1f best_mb_per_s=%.2f peak_rss_mb=%.1f "
        "loaded_rss_mb=%.1f largest_mb=%.2f faults_per_pass=%.0f run_faults=%llu leaves=%llu "
        "decoded_bytes=%llu output_bytes=%llu\n",
        library.name(), positional[0].c_str(), workload.c_str(), files.size(),
        (unsigned long long)totalBytes, passes, seconds, mbPerSecond, messagesPerSecond,
        bestMBPerSecond, after.peakMB, loaded.rssMB, largestBytes / 1e6, faultsPerPass,
        (unsigned long long)Detail::pageFaults(), (unsigned long long)counts.leaves,
        (unsigned long long)counts.decodedBytes, (unsigned long long)counts.outputBytes);
    return 0;
}

} // namespace Bench

#endif
