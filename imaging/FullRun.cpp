#include "imaging/FullRun.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>

#include "imaging/PassKernels.h"
#include "imaging/PassPath.h"
#include "imaging/RandomSource.h"
#include "imaging/WorkerCount.h"
#include "imaging/WorkerThreads.h"

namespace {

// Iterations per pass at most, and by default: sixteen iterations (Light 8
// Dark 8 in one pass over memory) keep a few dozen rows of each buffer in
// flight per worker, which the caches hold.
constexpr unsigned kMaxDepth = 32;
constexpr unsigned kAutomaticDepth = 16;

// Rows the first iteration of a pass advances at a time: the vector kernels'
// group of rows, over which method 2's cost per call (its lanes' jumps) is
// spread too.
constexpr unsigned kStepRows = 8;

// A team cuts the rows into a few bands per worker, which the workers claim
// one by one: a worker that the system holds up takes fewer of them.
constexpr unsigned kBandsPerWorker = 3;
constexpr unsigned kMaxBands = kMaxWorkers * kBandsPerWorker;

// A worker that is not forced is worth its start-up only with this many
// pixel iterations of its own (method 2 counts four times: it computes
// about that much more per pixel).
constexpr uint64_t kWorkPerWorker = uint64_t(1) << 22;

FullRunTuning tuning{0, 0, -1};
FullRunShape lastShape{true, 1, 1};

// Everything a worker reads. Written by the calling thread before the first
// barrier, read-only afterwards.
struct Plan {
    uint32_t* buffers[2];  // iteration i reads buffers[i % 2], writes the other
    uint32_t stride;
    PassRegion region;
    uint32_t lightCount;
    uint32_t total;
    bool byChance;
    PassPath path;
    uint32_t startUpper;  // the random source's upper word before the run
    unsigned workers;
    unsigned depth;
    unsigned stepRows;
    unsigned bands;
    uint32_t bandTop[kMaxBands + 1];  // band b: rows bandTop[b] .. bandTop[b + 1] - 1
    uint16_t* codes[kMaxWorkers];     // each worker's room for the by-chance codes
};

unsigned passCount(const Plan& plan) {
    return (plan.total + plan.depth - 1) / plan.depth;
}

// Trapezoids, then (with several bands and more than one iteration per
// pass) triangles.
unsigned phasesPerPass(const Plan& plan) {
    return plan.bands > 1 && plan.depth > 1 ? 2 : 1;
}

// The upper word where the plain run's sequence stands at the first draw of
// `row` (first column of the region) in `iteration`.
uint32_t upperWordAt(const Plan& plan, uint32_t iteration, uint32_t row) {
    const uint64_t pixels = plan.region.pixelCount() * iteration +
                            uint64_t(row - plan.region.top) * plan.region.width();
    return mulMod(plan.startUpper, randomJumpFactor(kUpperMultiplier, 8 * pixels),
                  randomModulus(kUpperMultiplier));
}

// Rows top .. bottom - 1 of the region in one iteration; with method 2 from
// the upper word given, which is left after those rows' draws.
void iterateRows(const Plan& plan, uint32_t iteration, uint32_t top, uint32_t bottom,
                 uint32_t& upperWord, uint16_t* codes) {
    const PassJob job{plan.buffers[iteration % 2],
                      plan.buffers[(iteration + 1) % 2],
                      plan.stride,
                      PassRegion{plan.region.left, top, plan.region.right, bottom},
                      iteration < plan.lightCount,
                      codes};
    if (plan.byChance) {
        upperWord = byChanceOn(plan.path, job, upperWord);
    } else {
        everyNeighbourOn(plan.path, job);
    }
}

uint32_t smaller(uint32_t a, uint32_t b) {
    return a < b ? a : b;
}

// Iterations first .. end - 1 over a band, as a wavefront: each iteration
// computes the rows whose three source rows the one before has finished, so
// it runs one row behind it. Writing row y of iteration j overwrites
// iteration j - 2's row y, which only iteration j - 1's rows up to y + 1
// read; those are done. Next to a neighbouring band iteration j stays j rows
// away from the boundary, whose rows the neighbour may still read as they
// were; the triangles phase fills them in.
void sweepBand(const Plan& plan, uint32_t first, uint32_t end, unsigned band, unsigned worker) {
    const uint32_t count = end - first;
    const bool shrinkTop = band > 0;
    const bool shrinkBottom = band + 1 < plan.bands;
    if (count == 0 || count > kMaxDepth) {
        return;  // never: a pass holds 1 to kMaxDepth iterations
    }
    uint32_t low[kMaxDepth] = {}, high[kMaxDepth] = {}, done[kMaxDepth] = {},
             upperWord[kMaxDepth] = {};
    for (uint32_t j = 0; j < count; ++j) {
        low[j] = plan.bandTop[band] + (shrinkTop ? j : 0);
        high[j] = plan.bandTop[band + 1] - (shrinkBottom ? j : 0);
        done[j] = low[j];
        upperWord[j] = plan.byChance ? upperWordAt(plan, first + j, low[j]) : 0;
    }
    while (done[count - 1] < high[count - 1]) {
        for (uint32_t j = 0; j < count; ++j) {
            uint32_t limit;
            if (j == 0) {
                limit = smaller(done[0] + plan.stepRows, high[0]);
            } else if (done[j - 1] >= high[j - 1]) {
                limit = high[j];
            } else {
                limit = smaller(done[j - 1] - 1, high[j]);
            }
            if (limit > done[j]) {
                iterateRows(plan, first + j, done[j], limit, upperWord[j], plan.codes[worker]);
                done[j] = limit;
            }
        }
    }
}

// The rows next to the boundary above a band (not the first) that
// sweepBand left out: iteration j of the pass, rows boundary - j ..
// boundary + j - 1, in order of j. Boundaries are at least twice the depth
// apart, so workers at different boundaries touch different rows.
void fillBoundary(const Plan& plan, uint32_t first, uint32_t end, unsigned band, unsigned worker) {
    const uint32_t boundary = plan.bandTop[band];
    for (uint32_t j = 1; j < end - first; ++j) {
        uint32_t upperWord = plan.byChance ? upperWordAt(plan, first + j, boundary - j) : 0;
        iterateRows(plan, first + j, boundary - j, boundary + j, upperWord, plan.codes[worker]);
    }
}

// The bands (or boundaries) of a phase go to whoever claims them first.
// Phase p claims with counter p % 2; the calling thread resets the other
// one while no worker can be using it (after the barrier that starts p).
struct Claims {
    std::atomic<unsigned> next[2];
};

// The bands (or boundaries) of phase `phase` that `worker` claims.
void runPhase(const Plan& plan, Claims& claims, unsigned phase, unsigned worker) {
    const unsigned perPass = phasesPerPass(plan);
    const uint32_t first = phase / perPass * plan.depth;
    const uint32_t end = smaller(first + plan.depth, plan.total);
    const bool sweeps = phase % perPass == 0;
    std::atomic<unsigned>& next = claims.next[phase % 2];
    for (;;) {
        const unsigned item = next.fetch_add(1, std::memory_order_relaxed);
        if (sweeps && item < plan.bands) {
            sweepBand(plan, first, end, item, worker);
        } else if (!sweeps && item + 1 < plan.bands) {
            fillBoundary(plan, first, end, item + 1, worker);
        } else {
            return;
        }
    }
}

struct Team;

struct Member {
    Team* team;
    unsigned index;
};

// A full run's workers. Lives on the calling thread's stack.
struct Team {
    Plan plan;
    Claims claims;
    WorkerBarrier barrier;
    WorkerThread threads[kMaxWorkers];
    Member members[kMaxWorkers];
    void* scratch[kMaxWorkers];  // blocks from the memory source, worker 1 on

    explicit Team(unsigned count)
        : plan(), claims(), barrier(count), threads(), members(), scratch() {}
};

// A thread's life: each phase, then a barrier; it ends after the last one.
// The plan is complete before the thread starts.
void workerMain(void* argument) {
    const Member& member = *static_cast<const Member*>(argument);
    Team& team = *member.team;
    const unsigned phases = passCount(team.plan) * phasesPerPass(team.plan);
    for (unsigned phase = 0; phase < phases; ++phase) {
        runPhase(team.plan, team.claims, phase, member.index);
        team.barrier.arriveAndWait();
    }
}

// Progress calls are the calling thread's; a raised error is kept until the
// workers have ended.
struct Reporter {
    const PassProgress* progress;
    uint32_t total;
    std::exception_ptr error;

    void report(uint32_t done) {
        if (progress == nullptr || progress->report == nullptr || error) {
            return;
        }
        try {
            progress->report(progress->context, static_cast<int32_t>(done),
                             static_cast<int32_t>(total));
        } catch (...) {
            error = std::current_exception();
        }
    }
};

uint16_t* alignedCodes(void* block) {
    const uintptr_t at = (reinterpret_cast<uintptr_t>(block) + 15) & ~uintptr_t(15);
    return reinterpret_cast<uint16_t*>(at);
}

// How many workers to plan for before any is started.
unsigned wantedWorkers(unsigned workers, const PassRegion& region, uint32_t total, bool byChance) {
    unsigned wanted = workers;
    if (wanted == 0) {
        const WorkerCount chosen = chooseWorkerCount();
        wanted = chosen.count;
        if (!chosen.forced) {
            const uint64_t work = region.pixelCount() * total * (byChance ? 4 : 1);
            const uint64_t worth = work / kWorkPerWorker;
            wanted = worth < wanted ? static_cast<unsigned>(worth) : wanted;
        }
    }
    return std::max(std::min({wanted, kMaxWorkers, region.height()}), 1u);
}

}  // namespace

void setFullRunTuning(const FullRunTuning& newTuning) {
    tuning = newTuning;
}

FullRunTuning fullRunTuning() {
    return tuning;
}

FullRunShape lastFullRunShape() {
    return lastShape;
}

PixelBuffer& runFullPasses(PixelBuffer& first, PixelBuffer& second, const PassRegion& region,
                           int32_t light, int32_t dark, int32_t method,
                           const PassProgress* progress, const MemorySource& memory,
                           unsigned workers) {
    const uint32_t lightCount = light > 0 ? static_cast<uint32_t>(light) : 0;
    const uint32_t darkCount = dark > 0 ? static_cast<uint32_t>(dark) : 0;
    const uint32_t total = lightCount + darkCount;
    const bool byChance = method != 1;
    const RandomState start = randomState();
    const bool jumpable = isJumpableWord(start.upper, kUpperMultiplier) &&
                          isJumpableWord(start.lower, kLowerMultiplier);
    // Nothing to split, or a random state whose pieces cannot be found by
    // jumping: the plain run.
    if (total == 0 || region.empty() || (byChance && !jumpable)) {
        lastShape = FullRunShape{true, 1, 1};
        return runLightDarkIterations(first, second, region, light, dark, method, progress);
    }

    unsigned wanted = wantedWorkers(workers, region, total, byChance);
    Team team(wanted);
    Plan& plan = team.plan;
    plan.path = currentPassPath();

    // Scratch first, on this thread: a worker without it is not started.
    // Worker 0 is this thread, and the kernels' own room serves it.
    const bool needsCodes = byChance && plan.path != PassPath::scalar;
    unsigned ready = 1;
    for (; ready < wanted && needsCodes; ++ready) {
        try {
            team.scratch[ready] = memory.allocate(memory.context, kByChanceCodes * 2 + 16);
        } catch (...) {
            break;
        }
        plan.codes[ready] = alignedCodes(team.scratch[ready]);
    }
    if (needsCodes) {
        wanted = ready;
    }

    // The plan, complete before the first thread starts: for the team as
    // wanted. Should some threads not start, the others claim their bands.
    plan.workers = wanted;
    plan.buffers[0] = first.pixels;
    plan.buffers[1] = second.pixels;
    plan.stride = first.width;
    plan.region = region;
    plan.lightCount = lightCount;
    plan.total = total;
    plan.byChance = byChance;
    plan.startUpper = start.upper;
    const uint32_t rows = region.height();
    unsigned depth = tuning.depth != 0 ? tuning.depth : kAutomaticDepth;
    depth = std::min({depth, kMaxDepth, total});
    // Bands at least twice the depth high, so that the triangles of two
    // boundaries never meet: as many as fit of those planned, with a
    // smaller depth where not even one per worker does.
    unsigned bands = plan.workers > 1 ? plan.workers * kBandsPerWorker : 1;
    while (bands > plan.workers && rows / bands < 2 * depth) {
        --bands;
    }
    if (bands > 1) {
        depth = std::min(depth, std::max(rows / bands / 2, 1u));
    }
    plan.depth = depth;
    plan.bands = bands;
    plan.stepRows = tuning.stepRows != 0 ? tuning.stepRows : kStepRows;
    for (unsigned b = 0; b <= bands; ++b) {
        plan.bandTop[b] = region.top + static_cast<uint32_t>(uint64_t(rows) * b / bands);
    }

    // Each thread goes to work as soon as it runs, while the next ones are
    // still being started (which takes about a millisecond each under wine).
    Reporter reporter{progress, total, nullptr};
    reporter.report(0);
    unsigned started = 0;
    for (unsigned i = 1; i < wanted; ++i) {
        if (tuning.threadLimit >= 0 && started >= static_cast<unsigned>(tuning.threadLimit)) {
            break;
        }
        team.members[i] = Member{&team, i};
        team.threads[i] = WorkerThread{workerMain, &team.members[i], nullptr};
        if (!startWorkerThread(team.threads[i])) {
            break;
        }
        ++started;
    }

    team.barrier.setCount(started + 1);
    const bool inTeam = started > 0;
    const unsigned perPass = phasesPerPass(plan);
    const unsigned phases = passCount(plan) * perPass;
    for (unsigned phase = 0; phase < phases; ++phase) {
        // Phase - 1's counter is no longer in use: everyone has passed the
        // barrier that started this phase.
        team.claims.next[(phase + 1) % 2].store(0, std::memory_order_relaxed);
        runPhase(plan, team.claims, phase, 0);
        if (inTeam) {
            team.barrier.arriveAndWait();
        }
        if (phase % perPass == perPass - 1) {
            // Every worker has finished the pass: its iterations are done.
            const uint32_t firstOfPass = phase / perPass * plan.depth;
            const uint32_t end = smaller(firstOfPass + plan.depth, total);
            for (uint32_t done = firstOfPass + 1; done <= end && done < total; ++done) {
                reporter.report(done);
            }
        }
    }
    for (unsigned i = 1; i <= started; ++i) {
        joinWorkerThread(team.threads[i]);
    }
    for (unsigned i = 1; i < kMaxWorkers; ++i) {
        if (team.scratch[i] != nullptr) {
            memory.release(memory.context, team.scratch[i]);
        }
    }

    if (byChance) {
        setRandomState(jumpRandomState(start, 8 * region.pixelCount() * total));
    }
    lastShape = FullRunShape{false, started + 1, plan.depth};
    if (reporter.error) {
        std::rethrow_exception(reporter.error);
    }
    return total % 2 == 0 ? first : second;
}
