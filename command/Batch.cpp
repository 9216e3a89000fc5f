#include "command/Batch.h"

#include <sched.h>
#include <vips/vips.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <new>
#include <system_error>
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
    // One file: libvips' threads decode, filter and encode it together.
    // Several: the threads shared among the files at work, each file's
    // decoder and encoder on threads of their own.
    const unsigned perFile = std::max(1u, static_cast<unsigned>(threads / atOnce));
    vips_concurrency_set(static_cast<int>(perFile));

    std::atomic<size_t> next{0};
    std::atomic<size_t> failures{0};
    // The outer edge of each thread of the batch: a failure of any kind
    // fails its file, and the others go on.
    const auto work = [&]() noexcept {
        for (size_t i = next++; i < jobs.size(); i = next++) {
            std::string error;
            bool done = false;
            try {
                done = filterFile(jobs[i], options, FileShare{perFile, atOnce == 1, bar, i}, error);
            } catch (const std::bad_alloc&) {
                error = "out of memory";
            } catch (const std::exception& e) {
                error = e.what();
            } catch (...) {
                error = "internal error";
            }
            if (!done) {
                try {
                    bar.message(jobs[i].input + ": " + error);
                } catch (...) {
                }
                ++failures;
            }
            bar.fileDone(i);
        }
    };
    std::vector<std::thread> team;
    try {
        team.reserve(atOnce);
        for (size_t t = 1; t < atOnce; ++t) {
            team.emplace_back(work);
        }
    } catch (const std::exception& e) {
        // The system refused a thread: the files go to the threads there are.
        try {
            bar.message("filtering " + std::to_string(team.size() + 1) + " of " +
                        std::to_string(atOnce) + " files at once: " + e.what());
        } catch (...) {
        }
    }
    work();
    for (std::thread& thread : team) {
        thread.join();
    }
    return failures;
}
