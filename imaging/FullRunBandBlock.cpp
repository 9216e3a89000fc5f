/*
 * Sizes a band's block and places its parts by the same sums: ring, then edge, then codes. Both
 * functions need the same ringRows, depth and row width, or the parts overrun the block.
 */
#include "imaging/FullRunBandBlock.h"

#include <cstddef>

#include "imaging/PassKernels.h"

namespace {

bool needsCodes(const FullRunPlan& plan) {
    return plan.byChance && plan.path != PassPath::scalar;
}

}  // namespace

uint64_t bandBlockBytes(const FullRunPlan& plan, unsigned band) {
    const uint64_t rows = uint64_t(plan.ringRows) + 2 + (band > 0 ? plan.depth + 1 : 0);
    const uint64_t codes = needsCodes(plan) ? kByChanceCodes * 2 + 16 : 0;
    return rows * plan.rowBytes() + codes;
}

FullRunBandRows bandRowsIn(const FullRunPlan& plan, unsigned band, void* block) {
    uint8_t* ring = static_cast<uint8_t*>(block);
    uint8_t* edge = ring + size_t(plan.ringRows + 2) * plan.rowBytes();
    uint8_t* end = band > 0 ? edge + size_t(plan.depth + 1) * plan.rowBytes() : edge;
    uint16_t* codes = nullptr;
    if (needsCodes(plan)) {
        // Rounds up to a multiple of 16, so 25 becomes 32; at most 15 of the 16 spare bytes go.
        const uintptr_t at = (reinterpret_cast<uintptr_t>(end) + 15) & ~uintptr_t(15);
        codes = reinterpret_cast<uint16_t*>(at);
    }
    return FullRunBandRows{ring, band > 0 ? edge : nullptr, codes,
                           static_cast<size_t>(bandBlockBytes(plan, band))};
}
