/*
 * Steps two static words on every draw and joins their halves; nothing here locks them, so callers
 * must serialise access.
 */
#include "imaging/RandomSource.h"

namespace {

// Static data, in force from module load on.
uint32_t upperState = kUpperInitialState;
uint32_t lowerState = kLowerInitialState;

}  // namespace

uint32_t nextRandom() {
    upperState = stepRandomWord(upperState, kUpperMultiplier);
    lowerState = stepRandomWord(lowerState, kLowerMultiplier);
    // With upperState 0x00012345 and lowerState 0x0006789A after stepping, the result is
    // 0x2345789A.
    return (upperState << 16) + (lowerState & 0xFFFFu);
}

RandomState randomState() {
    return RandomState{upperState, lowerState};
}

void setRandomState(const RandomState& state) {
    upperState = state.upper;
    lowerState = state.lower;
}
