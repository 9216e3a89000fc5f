#include "command/Batch.h"

#include <sched.h>
#include <vips/vips.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "command/FilterFile.h"

unsigned processorsAvailable() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) {
            return static_cast<unsigned>(count);
        }
    }
    const unsigned hardware = std::thread::hardware_concurrency();
    return hardware > 0 ? hardware : 1;
}

size_t runBatch(const std::vector<Job>& jobs, const Options& options, ProgressBar& bar) {
    const unsigned threads = options.threads != 0 ? options.threads : processorsAvailable();
    const size_t atOnce = std::min<size_t>(jobs.size(), threads);
    // One file: the filter and libvips on every thread. Several: the
    // threads shared among the files at work.
    const unsigned perFile = std::max(1u, static_cast<unsigned>(threads / atOnce));
    const unsigned workers = atOnce == 1 && options.threads == 0 ? 0 : perFile;
    // libvips decodes and encodes a file on about one thread whatever its
    // thread count; more threads only hold more buffers (some 30 MB more at
    // 24 MP), so it gets two at most.
    vips_concurrency_set(static_cast<int>(std::min(perFile, 2u)));

    std::atomic<size_t> next{0};
    std::atomic<size_t> failures{0};
    const auto work = [&] {
        for (size_t i = next++; i < jobs.size(); i = next++) {
            std::string error;
            if (!filterFile(jobs[i], options, workers, bar, i, error)) {
                bar.message(jobs[i].input + ": " + error);
                ++failures;
            }
            bar.fileDone(i);
        }
    };
    std::vector<std::thread> team;
    for (size_t t = 1; t < atOnce; ++t) {
        team.emplace_back(work);
    }
    work();
    for (std::thread& thread : team) {
        thread.join();
    }
    return failures;
}
