// A full run's workers: the calling thread and the threads it starts, each
// phase's bands claimed by whoever comes first, a barrier after each phase.
// Lives on the calling thread's stack.
#pragma once

#include <atomic>

#include "imaging/FullRunPlan.h"
#include "imaging/FullRunProgress.h"
#include "imaging/WorkerThreads.h"

// The bands (or boundaries) of a phase go to whoever claims them first.
// Phase p claims with counter p % 2; the calling thread resets the other
// one while no worker can be using it (after the barrier that starts p).
struct FullRunClaims {
    std::atomic<unsigned> next[2];
};

struct FullRunTeam;

struct FullRunMember {
    FullRunTeam* team;
    unsigned index;
};

struct FullRunTeam {
    FullRunPlan plan;
    FullRunClaims claims;
    WorkerBarrier barrier;
    WorkerThread threads[kMaxWorkers];
    FullRunMember members[kMaxWorkers];
    unsigned started;  // threads running beside the calling thread
    FullRunProgress* progress;

    explicit FullRunTeam(const FullRunPlan& thePlan)
        : plan(thePlan),
          claims(),
          barrier(1),
          threads(),
          members(),
          started(0),
          progress(nullptr) {}
};

// Starts up to plan.workers - 1 threads (no more than threadLimit when it is
// not negative), each at work as soon as it runs; the plan is complete
// before. Returns how many started.
unsigned startWorkers(FullRunTeam& team, int threadLimit);

// The calling thread's share of every phase, passing progress's checkpoints
// as the work goes (while it waits at a barrier too); once the run is
// stopping every phase left is empty. Then joins the threads.
void runAsCaller(FullRunTeam& team);
