#include "imaging/FullRun.h"

#include <algorithm>
#include <exception>

#include "imaging/FullRunPlan.h"
#include "imaging/FullRunProgress.h"
#include "imaging/FullRunScratch.h"
#include "imaging/FullRunTeam.h"

namespace {

FullRunTuning tuning{0, 0, -1};

// A run with nothing to compute still reports as the plain run does: before
// each iteration, its progress, then the question whether to go on.
void reportEachIteration(const FullRunMonitor* monitor, uint32_t total) {
    if (monitor == nullptr) {
        return;
    }
    const int32_t units = kProgressPerIteration * static_cast<int32_t>(total);
    for (uint32_t i = 0; i < total; ++i) {
        if (monitor->report != nullptr) {
            monitor->report(monitor->context, kProgressPerIteration * static_cast<int32_t>(i),
                            units);
        }
        if (monitor->check != nullptr) {
            monitor->check(monitor->context);
        }
    }
}

// The bands' blocks go back however the run ends.
class ScratchHeld {
  public:
    explicit ScratchHeld(FullRunScratch& scratch) : scratch_(scratch) {}
    ScratchHeld(const ScratchHeld&) = delete;
    ScratchHeld& operator=(const ScratchHeld&) = delete;
    ~ScratchHeld() { giveBackScratch(scratch_); }

  private:
    FullRunScratch& scratch_;
};

}  // namespace

void setFullRunTuning(const FullRunTuning& newTuning) {
    tuning = newTuning;
}

FullRunTuning fullRunTuning() {
    return tuning;
}

void runFullPasses(const PixelRows& image, const PassRegion& region, int32_t light, int32_t dark,
                   int32_t method, RandomState& random, const FullRunMonitor* monitor,
                   unsigned workers, FullRunShape* shape) {
    const uint32_t lightCount = light > 0 ? static_cast<uint32_t>(light) : 0;
    const uint32_t darkCount = dark > 0 ? static_cast<uint32_t>(dark) : 0;
    const uint32_t total = lightCount + darkCount;
    const bool byChance = method != 1;
    const RandomState start = random;
    // Completed, stopped or failed, the sequence goes on where the whole
    // run's draws leave it: eight per region pixel and iteration.
    if (byChance) {
        random = advanceRandomState(start, 8 * region.pixelCount() * total);
    }
    if (shape != nullptr) {
        *shape = FullRunShape{true, 1, 1};
    }
    if (total == 0) {
        return;
    }
    if (region.empty()) {
        reportEachIteration(monitor, total);
        return;
    }

    // A state whose pieces cannot be found by jumping: one iteration after
    // the other on this thread, the upper word carried along, on the plain
    // path (the vector ones jump).
    const bool plain = byChance && !(isJumpableWord(start.upper, kUpperMultiplier) &&
                                     isJumpableWord(start.lower, kLowerMultiplier));
    uint32_t carriedUpper = start.upper;
    // The plan's columns from the one left of the region (FullRunPlan.h).
    FullRunPlan plan{};
    plan.image = image.pixels + size_t(region.left - 1) * bytesPerPixel(image.format);
    plan.stride = image.stride;
    plan.rowPixels = region.width() + 2;
    plan.format = image.format;
    plan.region = PassRegion{1, region.top, region.width() + 1, region.bottom};
    plan.lightCount = lightCount;
    plan.total = total;
    plan.byChance = byChance;
    plan.path = plain ? PassPath::scalar : currentPassPath();
    plan.draws = DrawPositions(start.upper, plan.region);
    plan.carriedUpper = plain ? &carriedUpper : nullptr;
    plan.workers = plain ? 1 : plannedWorkers(workers, region, total, byChance);
    shapeBatches(plan, plain ? 1 : tuning.depth, tuning.stepRows);

    // Scratch first, on this thread; the bands that have it are the run's.
    FullRunScratch scratch{};
    takeScratch(scratch, plan);
    const ScratchHeld held(scratch);
    plan.workers = std::min(plan.workers, plan.bands);

    // The plan is complete before the first thread starts: for the team as
    // wanted. Should some threads not start, the others claim their bands.
    FullRunTeam team(plan);
    FullRunProgress progress(monitor, team.plan);
    team.progress = &progress;
    progress.begin();
    if (!progress.stopping()) {
        startWorkers(team, tuning.threadLimit);
        runAsCaller(team);
    }
    if (shape != nullptr) {
        *shape = FullRunShape{plain, team.started + 1, team.plan.depth};
    }
    if (progress.error()) {
        std::rethrow_exception(progress.error());
    }
}
