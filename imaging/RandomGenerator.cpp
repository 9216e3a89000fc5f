/*
 * Moves the generator's words ahead by many steps at once. The step count becomes a power of the
 * multiplier, computed by powerMod, and one modular product applies it; advanceRandomWord first
 * steps a word into the range where that holds.
 */
#include "imaging/RandomGenerator.h"

bool isJumpableWord(uint32_t word, uint32_t multiplier) {
    return word != 0 && word < randomModulus(multiplier);
}

uint32_t mulMod(uint32_t a, uint32_t b, uint32_t m) {
    return static_cast<uint32_t>(uint64_t(a) * b % m);
}

uint32_t powerMod(uint32_t base, uint64_t exponent, uint32_t m) {
    uint32_t result = 1;
    // Squares base for each bit of exponent, lowest first: exponent 5 (binary 101) multiplies in
    // base^1 and base^4, so a 64-bit count takes at most 64 rounds.
    while (exponent != 0) {
        if (exponent & 1u) {
            result = mulMod(result, base, m);
        }
        base = mulMod(base, base, m);
        exponent >>= 1;
    }
    return result;
}

uint32_t randomJumpFactor(uint32_t multiplier, uint64_t count) {
    return powerMod(multiplier, count, randomModulus(multiplier));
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
        // A word that steps to itself, such as 0, stays there however many steps remain, so the
        // rest of the count is dropped.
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
