#include "imaging/FullRunTeam.h"

#include "imaging/FullRunSweep.h"

namespace {

uint32_t smaller(uint32_t a, uint32_t b) {
    return a < b ? a : b;
}

// The bands (or boundaries) of phase `phase` that `worker` claims, until
// none is left or the run is stopping.
void runPhase(FullRunTeam& team, unsigned phase, unsigned worker) {
    const FullRunPlan& plan = team.plan;
    FullRunProgress& progress = *team.progress;
    const unsigned perBatch = phasesPerBatch(plan);
    const uint32_t first = phase / perBatch * plan.depth;
    const uint32_t end = smaller(first + plan.depth, plan.total);
    const bool sweeps = phase % perBatch == 0;
    std::atomic<unsigned>& next = team.claims.next[phase % 2];
    while (!progress.stopping()) {
        const unsigned item = next.fetch_add(1, std::memory_order_relaxed);
        if (sweeps && item < plan.bands) {
            sweepBand(plan, first, end, item, worker, progress);
        } else if (!sweeps && item + 1 < plan.bands) {
            fillBoundary(plan, first, end, item + 1, worker, progress);
        } else {
            return;
        }
    }
}

// The calling thread, waiting for the others at a barrier, still passes
// the checkpoints their work reaches.
constexpr unsigned kPollMilliseconds = 2;

void pollProgress(void* context) {
    static_cast<FullRunProgress*>(context)->poll();
}

// A thread's life: each phase, then a barrier; it ends after the last one.
void workerMain(void* argument) {
    const FullRunMember& member = *static_cast<const FullRunMember*>(argument);
    FullRunTeam& team = *member.team;
    const unsigned phases = batchCount(team.plan) * phasesPerBatch(team.plan);
    for (unsigned phase = 0; phase < phases; ++phase) {
        runPhase(team, phase, member.index);
        team.barrier.arriveAndWait();
    }
}

}  // namespace

unsigned startWorkers(FullRunTeam& team, int threadLimit) {
    // The barrier counts every planned worker until the starts are done, so
    // a thread that runs ahead waits for the calling thread at the first one.
    team.barrier.setCount(team.plan.workers);
    unsigned started = 0;
    // Each thread goes to work as soon as it runs, while the next ones are
    // still being started (which takes about a millisecond each under wine).
    for (unsigned i = 1; i < team.plan.workers; ++i) {
        if (threadLimit >= 0 && started >= static_cast<unsigned>(threadLimit)) {
            break;
        }
        team.members[i] = FullRunMember{&team, i};
        team.threads[i] = WorkerThread{workerMain, &team.members[i], nullptr};
        if (!startWorkerThread(team.threads[i])) {
            break;
        }
        ++started;
    }
    team.barrier.setCount(started + 1);
    team.started = started;
    return started;
}

void runAsCaller(FullRunTeam& team) {
    const FullRunPlan& plan = team.plan;
    const bool inTeam = team.started > 0;
    const unsigned phases = batchCount(plan) * phasesPerBatch(plan);
    for (unsigned phase = 0; phase < phases; ++phase) {
        // Phase - 1's counter is no longer in use: everyone has passed the
        // barrier that started this phase.
        team.claims.next[(phase + 1) % 2].store(0, std::memory_order_relaxed);
        runPhase(team, phase, 0);
        if (inTeam) {
            team.barrier.arriveAndWaitPolling(kPollMilliseconds, pollProgress, team.progress);
        }
    }
    for (unsigned i = 1; i <= team.started; ++i) {
        joinWorkerThread(team.threads[i]);
    }
    team.progress->finish();
}
