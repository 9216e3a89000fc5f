#include "imaging/FullRunSweep.h"

#include "imaging/PassKernels.h"
#include "imaging/RandomSource.h"

namespace {

// The upper word where the plain run's sequence stands at the first draw of
// `row` (first column of the region) in `iteration`.
uint32_t upperWordAt(const FullRunPlan& plan, uint32_t iteration, uint32_t row) {
    const uint64_t pixels = plan.region.pixelCount() * iteration +
                            uint64_t(row - plan.region.top) * plan.region.width();
    return mulMod(plan.startUpper, randomJumpFactor(kUpperMultiplier, 8 * pixels),
                  randomModulus(kUpperMultiplier));
}

// Rows top .. bottom - 1 of the region in one iteration; with method 2 from
// the upper word given, which is left after those rows' draws.
void iterateRows(const FullRunPlan& plan, uint32_t iteration, uint32_t top, uint32_t bottom,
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

}  // namespace

// A wavefront: each iteration computes the rows whose three source rows the
// one before has finished, so it runs one row behind it. Writing row y of
// iteration j overwrites iteration j - 2's row y, which only iteration
// j - 1's rows up to y + 1 read; those are done. Next to a neighbouring band
// iteration j stays j rows away from the boundary, whose rows the neighbour
// may still read as they were; fillBoundary fills them in.
void sweepBand(const FullRunPlan& plan, uint32_t first, uint32_t end, unsigned band,
               unsigned worker, FullRunProgress& progress) {
    const uint32_t count = end - first;
    const bool shrinkTop = band > 0;
    const bool shrinkBottom = band + 1 < plan.bands;
    if (count == 0 || count > kMaxBatchDepth) {
        return;  // never: a batch holds 1 to kMaxBatchDepth iterations
    }
    uint32_t low[kMaxBatchDepth] = {}, high[kMaxBatchDepth] = {}, done[kMaxBatchDepth] = {},
             upperWord[kMaxBatchDepth] = {};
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
                progress.add(worker, uint64_t(limit - done[j]) * plan.region.width());
                done[j] = limit;
                if (progress.stopping()) {
                    return;
                }
            }
        }
    }
}

// Iteration j of the batch, rows boundary - j .. boundary + j - 1, in order
// of j. Boundaries are at least twice the depth apart, so workers at
// different boundaries touch different rows.
void fillBoundary(const FullRunPlan& plan, uint32_t first, uint32_t end, unsigned band,
                  unsigned worker, FullRunProgress& progress) {
    const uint32_t boundary = plan.bandTop[band];
    for (uint32_t j = 1; j < end - first && !progress.stopping(); ++j) {
        uint32_t upperWord = plan.byChance ? upperWordAt(plan, first + j, boundary - j) : 0;
        iterateRows(plan, first + j, boundary - j, boundary + j, upperWord, plan.codes[worker]);
        progress.add(worker, uint64_t(2 * j) * plan.region.width());
    }
}
