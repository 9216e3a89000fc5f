/*
 * Keeps the two words of the random sequence and offers two ways forward: stepping draw by draw,
 * or jumping many draws at once with modular powers of the multipliers. Jumps work on a state
 * passed in and leave the module's own words alone, so the result counts only once setRandomState
 * stores it.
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
    // The shift drops the upper word's carry half and leaves 16 zero bits, so the sum cannot
    // carry.
    return (upperState << 16) + (lowerState & 0xFFFFu);
}

RandomState randomState() {
    return RandomState{upperState, lowerState};
}

void setRandomState(const RandomState& state) {
    upperState = state.upper;
    lowerState = state.lower;
}

bool isJumpableWord(uint32_t word, uint32_t multiplier) {
    return word != 0 && word < randomModulus(multiplier);
}

uint32_t mulMod(uint32_t a, uint32_t b, uint32_t m) {
    return static_cast<uint32_t>(uint64_t(a) * b % m);
}

uint32_t randomJumpFactor(uint32_t multiplier, uint64_t count) {
    const uint32_t m = randomModulus(multiplier);
    uint32_t result = 1;
    uint32_t power = multiplier;
    // Square and multiply, one round per bit of count: for 5 (binary 101) result takes
    // multiplier^1, then multiplier^4. A count of 0 leaves 1.
    while (count != 0) {
        if (count & 1u) {
            result = mulMod(result, power, m);
        }
        power = mulMod(power, power, m);
        count >>= 1;
    }
    return result;
}

RandomState jumpRandomState(const RandomState& state, uint64_t count) {
    return RandomState{mulMod(state.upper, randomJumpFactor(kUpperMultiplier, count),
                              randomModulus(kUpperMultiplier)),
                       mulMod(state.lower, randomJumpFactor(kLowerMultiplier, count),
                              randomModulus(kLowerMultiplier))};
}

uint32_t advanceRandomWord(uint32_t word, uint32_t multiplier, uint64_t count) {
    while (count != 0 && !isJumpableWord(word, multiplier)) {
        const uint32_t next = stepRandomWord(word, multiplier);
        // 0 and the modulus itself step to themselves; returning here avoids looping through a
        // huge count.
        if (next == word) {
            return word;
        }
        word = next;
        --count;
    }
    if (count == 0) {
        return word;
    }
    return mulMod(word, randomJumpFactor(multiplier, count), randomModulus(multiplier));
}

RandomState advanceRandomState(const RandomState& state, uint64_t count) {
    return RandomState{advanceRandomWord(state.upper, kUpperMultiplier, count),
                       advanceRandomWord(state.lower, kLowerMultiplier, count)};
}
