#include "imaging/FullRunPlan.h"

#include <algorithm>

#include "imaging/FullRunBandBlock.h"
#include "imaging/WorkerThreads.h"

namespace {

// A worker that is not fixed by the caller is worth its start-up only with
// this many pixel iterations of its own (method 2 counts four times: it
// computes about that much more per pixel).
constexpr uint64_t kWorkPerWorker = uint64_t(1) << 22;

uint64_t allBandsBytes(const FullRunPlan& plan, unsigned bands) {
    uint64_t bytes = 0;
    for (unsigned b = 0; b < bands; ++b) {
        bytes += bandBlockBytes(plan, b);
    }
    return bytes;
}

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

void shapeBatches(FullRunPlan& plan, unsigned depthWanted, unsigned stepWanted) {
    const uint32_t rows = plan.region.height();
    const unsigned workers = std::max(plan.workers, 1u);
    unsigned depth = depthWanted != 0 ? depthWanted : kAutomaticBatchDepth;
    depth = std::max(std::min({depth, kMaxBatchDepth, plan.total}), 1u);
    // Bands at least twice the depth high, so that the rows next to two
    // boundaries never meet: as many as fit of those planned, with a smaller
    // depth where not even one per worker does.
    unsigned bands = workers > 1 ? workers * kBandsPerWorker : 1;
    while (bands > workers && rows / bands < 2 * depth) {
        --bands;
    }
    bands = std::max(std::min(bands, rows / 2), 1u);
    if (bands > 1) {
        depth = std::min(depth, std::max(rows / bands / 2, 1u));
    }
    plan.stepRows = stepWanted != 0 ? stepWanted : kAutomaticStepRows;
    // Within the share of the image: fewer bands first (a band holds about
    // twice the depth in rows of scratch), then a smaller
    // automatic depth, even where it can be (a batch of an even number of
    // iterations ends in the image without a copy).
    const uint64_t share =
        std::max(uint64_t(plan.rowBytes()) * (uint64_t(rows) + 2) / kScratchShare, kScratchFloor);
    for (;;) {
        plan.depth = depth;
        plan.ringRows = depth + plan.stepRows + 3;
        if (allBandsBytes(plan, bands) <= share) {
            break;
        }
        if (bands > workers) {
            // A whole number of bands per worker, where it can be, so that
            // no worker has a band more than the others in a phase.
            bands = bands % workers != 0 ? bands - bands % workers : bands - workers;
            bands = std::max(bands, workers);
        } else if (depthWanted == 0 && depth > 1) {
            depth = depth > 2 ? (depth - 1) & ~1u : 1;
        } else {
            break;
        }
    }
    cutIntoBands(plan, bands);
}

void cutIntoBands(FullRunPlan& plan, unsigned bands) {
    const uint32_t rows = plan.region.height();
    plan.bands = bands;
    for (unsigned b = 0; b <= bands; ++b) {
        plan.bandTop[b] = plan.region.top + static_cast<uint32_t>(uint64_t(rows) * b / bands);
    }
}

unsigned batchCount(const FullRunPlan& plan) {
    return (plan.total + plan.depth - 1) / plan.depth;
}

unsigned phasesPerBatch(const FullRunPlan& plan) {
    return plan.bands > 1 ? 2 : 1;
}
