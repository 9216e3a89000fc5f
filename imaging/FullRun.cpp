#include "imaging/FullRun.h"

#include <exception>

#include "imaging/FullRunPlan.h"
#include "imaging/FullRunProgress.h"
#include "imaging/FullRunScratch.h"
#include "imaging/FullRunTeam.h"
#include "imaging/LightDarkPasses.h"
#include "imaging/RandomSource.h"

namespace {

// Rows the first iteration of a batch advances at a time: the vector
// kernels' group of rows, over which method 2's cost per call (its lanes'
// jumps) is spread too.
constexpr unsigned kStepRows = 8;

FullRunTuning tuning{0, 0, -1};

}  // namespace

void setFullRunTuning(const FullRunTuning& newTuning) {
    tuning = newTuning;
}

FullRunTuning fullRunTuning() {
    return tuning;
}

namespace {

// The plain run's calls in the full run's units: before each iteration,
// its progress, then the question whether to go on.
void reportPlain(void* context, int32_t done, int32_t total) {
    const FullRunMonitor& monitor = *static_cast<const FullRunMonitor*>(context);
    if (monitor.report != nullptr) {
        monitor.report(monitor.context, done * kProgressPerIteration,
                       total * kProgressPerIteration);
    }
    if (monitor.check != nullptr) {
        monitor.check(monitor.context);
    }
}

// A second buffer of the image's size from the pixel memory, a copy of it,
// given back however the run ends.
struct SecondBuffer {
    PixelBuffer buffer;
    explicit SecondBuffer(const PixelBuffer& image) : buffer() {
        buffer.init();
        image.copyTo(buffer);
    }
    SecondBuffer(const SecondBuffer&) = delete;
    SecondBuffer& operator=(const SecondBuffer&) = delete;
    ~SecondBuffer() { buffer.destroy(); }
};

// The module's source lent the run's state, and the state taken back
// however the run ends.
struct LentRandomState {
    RandomState& state;
    explicit LentRandomState(RandomState& theState) : state(theState) { setRandomState(state); }
    LentRandomState(const LentRandomState&) = delete;
    LentRandomState& operator=(const LentRandomState&) = delete;
    ~LentRandomState() { state = randomState(); }
};

PixelBuffer& runTwoBuffers(PixelBuffer& first, PixelBuffer& second, const PassRegion& region,
                           int32_t light, int32_t dark, int32_t method,
                           const FullRunMonitor* monitor, unsigned workers, FullRunShape& shape) {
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
        shape = FullRunShape{true, 1, 1};
        FullRunMonitor plain = monitor != nullptr ? *monitor : FullRunMonitor{};
        const PassProgress progress{reportPlain, &plain};
        return runLightDarkIterations(first, second, region, light, dark, method,
                                      monitor != nullptr ? &progress : nullptr);
    }

    FullRunPlan plan{};
    plan.path = currentPassPath();
    unsigned wanted = plannedWorkers(workers, region, total, byChance);

    // Scratch first, on this thread: a worker without it is not started.
    FullRunScratch scratch{};
    if (byChance && plan.path != PassPath::scalar) {
        wanted = takeScratch(scratch, plan, wanted);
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
    plan.stepRows = tuning.stepRows != 0 ? tuning.stepRows : kStepRows;
    cutIntoBands(plan, tuning.depth);

    FullRunTeam team(plan);
    FullRunProgress progress(monitor, team.plan);
    team.progress = &progress;
    progress.begin();
    if (!progress.stopping()) {
        startWorkers(team, tuning.threadLimit);
        runAsCaller(team);
    }
    giveBackScratch(scratch);

    // Completed or stopped, the sequence goes on where the whole run's draws
    // leave it.
    if (byChance) {
        setRandomState(jumpRandomState(start, 8 * region.pixelCount() * total));
    }
    shape = FullRunShape{false, team.started + 1, team.plan.depth};
    if (progress.error()) {
        std::rethrow_exception(progress.error());
    }
    return total % 2 == 0 ? first : second;
}

}  // namespace

void runFullPasses(PixelBuffer& image, const PassRegion& region, int32_t light, int32_t dark,
                   int32_t method, RandomState& random, const FullRunMonitor* monitor,
                   unsigned workers, FullRunShape* shape) {
    SecondBuffer second(image);
    FullRunShape ran{true, 1, 1};
    {
        LentRandomState lent(random);
        PixelBuffer& result =
            runTwoBuffers(image, second.buffer, region, light, dark, method, monitor, workers, ran);
        if (&result != &image) {
            result.copyTo(image);
        }
    }
    if (shape != nullptr) {
        *shape = ran;
    }
}
