#include "imaging/FullRunProgress.h"

#include <algorithm>

FullRunProgress::FullRunProgress(const FullRunMonitor* monitor, const FullRunPlan& plan)
    : counters_(),
      stop_(false),
      error_(),
      monitor_(monitor),
      workers_(std::max(plan.workers, 1u)),
      work_(plan.region.pixelCount() * plan.total),
      step_(1),
      next_(0),
      total_(kProgressPerIteration * static_cast<int32_t>(plan.total)),
      reported_(-1) {
    // A team checks as often in time as one worker does, up to four workers;
    // a larger one checks more often, so that a checkpoint is never more
    // than four workers' share of work (a few milliseconds of one core's
    // work) away.
    const uint64_t perWorker = plan.byChance ? kCheckWork / 4 : kCheckWork;
    const uint64_t team = std::min(workers_, kCheckTeam);
    step_ = std::max<uint64_t>(std::min(work_ / 32, perWorker * team), 1);
}

void FullRunProgress::begin() {
    passCheckpoints(0);
}

void FullRunProgress::poll() {
    uint64_t reached = 0;
    for (unsigned i = 0; i < workers_; ++i) {
        reached += counters_[i].done.load(std::memory_order_relaxed);
    }
    passCheckpoints(reached);
}

void FullRunProgress::finish() {
    passCheckpoints(work_);
}

// Each checkpoint up to `reached` (and before the end of the work): its
// progress when that has moved, then the question whether to go on.
void FullRunProgress::passCheckpoints(uint64_t reached) {
    while (next_ <= reached && next_ < work_ && !stopping()) {
        // Below total: next_ < work_.
        const int32_t done = static_cast<int32_t>(next_ * static_cast<uint64_t>(total_) / work_);
        next_ += step_;
        if (monitor_ == nullptr) {
            continue;
        }
        try {
            if (monitor_->report != nullptr && done > reported_) {
                reported_ = done;
                monitor_->report(monitor_->context, done, total_);
            }
            if (monitor_->check != nullptr) {
                monitor_->check(monitor_->context);
            }
        } catch (...) {
            error_ = std::current_exception();
            stop_.store(true, std::memory_order_relaxed);
        }
    }
}
