// The full run's calls to the host, and the stop that the workers share.
// Work is counted in pixel iterations, by each worker after each piece of
// rows. At fixed points of the run's work (checkpoints, the first at its
// start) the calling thread reports progress and asks whether to go on; the
// checkpoints lie at most 1/32 of the run apart and kCheckWork pixel
// iterations per worker apart (of at most kCheckTeam workers), so how many
// calls a run makes depends on its size and team, never on timing. A raised
// error stops the run: it is kept, and every worker leaves its work at its
// next check.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>

#include "imaging/FullRun.h"
#include "imaging/FullRunPlan.h"

// Pixel iterations of one worker between two checkpoints: about a
// millisecond of method 1 on one core (method 2 counts four times).
constexpr uint64_t kCheckWork = uint64_t(1) << 22;
constexpr unsigned kCheckTeam = 4;

class FullRunProgress {
  public:
    FullRunProgress(const FullRunMonitor* monitor, const FullRunPlan& plan);
    FullRunProgress(const FullRunProgress&) = delete;
    FullRunProgress& operator=(const FullRunProgress&) = delete;

    // Calling thread: the first checkpoint, before any work.
    void begin();
    // A worker's piece of rows is done; on the calling thread (worker 0)
    // the checkpoints reached are passed.
    void add(unsigned worker, uint64_t pixelIterations) {
        Counter& counter = counters_[worker];
        counter.done.store(counter.done.load(std::memory_order_relaxed) + pixelIterations,
                           std::memory_order_relaxed);
        if (worker == 0) {
            poll();
        }
    }
    // Calling thread: passes the checkpoints that the team's work has reached.
    void poll();
    // Calling thread, once all the work is done: the checkpoints left.
    void finish();
    bool stopping() const { return stop_.load(std::memory_order_relaxed); }
    std::exception_ptr error() const { return error_; }

  private:
    struct Counter {
        std::atomic<uint64_t> done;
        char padding[56];  // one cache line a worker
    };
    void passCheckpoints(uint64_t reached);

    Counter counters_[kMaxWorkers];
    std::atomic<bool> stop_;
    std::exception_ptr error_;
    const FullRunMonitor* monitor_;
    unsigned workers_;
    uint64_t work_;  // the run's pixel iterations
    uint64_t step_;  // between checkpoints
    uint64_t next_;  // the work at the next checkpoint
    int32_t total_;  // progress units of the run
    int32_t reported_;
};
