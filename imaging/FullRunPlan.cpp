#include "imaging/FullRunPlan.h"

#include <algorithm>

#include "imaging/WorkerThreads.h"

namespace {

// A worker that is not fixed by the caller is worth its start-up only with
// this many pixel iterations of its own (method 2 counts four times: it
// computes about that much more per pixel).
constexpr uint64_t kWorkPerWorker = uint64_t(1) << 22;

}  // namespace

unsigned plannedWorkers(unsigned workers, const PassRegion& region, uint32_t total, bool byChance) {
    unsigned wanted = workers;
    if (wanted == 0) {
        wanted = std::min(availableProcessors(), kMaxWorkers);
        const uint64_t work = region.pixelCount() * total * (byChance ? 4 : 1);
        const uint64_t worth = work / kWorkPerWorker;
        wanted = worth < wanted ? static_cast<unsigned>(worth) : wanted;
    }
    return std::max(std::min({wanted, kMaxWorkers, region.height()}), 1u);
}

void cutIntoBands(FullRunPlan& plan, unsigned depthWanted) {
    const uint32_t rows = plan.region.height();
    unsigned depth = depthWanted != 0 ? depthWanted : kAutomaticBatchDepth;
    depth = std::min({depth, kMaxBatchDepth, plan.total});
    // Bands at least twice the depth high, so that the triangles of two
    // boundaries never meet: as many as fit of those planned, with a
    // smaller depth where not even one per worker does.
    const unsigned workers = std::max(plan.workers, 1u);
    unsigned bands = workers > 1 ? workers * kBandsPerWorker : 1;
    while (bands > workers && rows / bands < 2 * depth) {
        --bands;
    }
    if (bands > 1) {
        depth = std::min(depth, std::max(rows / bands / 2, 1u));
    }
    plan.depth = depth;
    plan.bands = bands;
    for (unsigned b = 0; b <= bands; ++b) {
        plan.bandTop[b] = plan.region.top + static_cast<uint32_t>(uint64_t(rows) * b / bands);
    }
}

unsigned batchCount(const FullRunPlan& plan) {
    return (plan.total + plan.depth - 1) / plan.depth;
}

unsigned phasesPerBatch(const FullRunPlan& plan) {
    return plan.bands > 1 && plan.depth > 1 ? 2 : 1;
}
