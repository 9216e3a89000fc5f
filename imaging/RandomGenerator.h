// The generator behind method 2's chances: two 16-bit multiply-with-carry
// generators of lag 1 (base 2^16) joined into one 32-bit value, each word
// holding its carry in the high 16 bits and its current value in the low 16
// bits. Its state is always an argument here: the module's own source
// (RandomSource.h) keeps one, the library's callers keep theirs.
#pragma once

#include <cstdint>

// Multipliers and initial states of the two words.
constexpr uint32_t kUpperMultiplier = 18000;
constexpr uint32_t kLowerMultiplier = 30903;
constexpr uint32_t kUpperInitialState = 521288629;
constexpr uint32_t kLowerInitialState = 362436069;

struct RandomState {
    uint32_t upper;
    uint32_t lower;
};

// One step of a word: multiplier x (low half) + (high half).
constexpr uint32_t stepRandomWord(uint32_t word, uint32_t multiplier) {
    return multiplier * (word & 0xFFFFu) + (word >> 16);
}

// Jumping ahead. For a state z in [1, m - 1], with m = multiplier x 2^16 - 1,
// one step gives exactly multiplier x z mod m, and the state stays in that
// range; so k steps give multiplier^k x z mod m. The module's states are
// always in range; a state set from outside may not be, and then only
// stepping is exact.
constexpr uint32_t randomModulus(uint32_t multiplier) {
    return multiplier * 65536u - 1u;
}
bool isJumpableWord(uint32_t word, uint32_t multiplier);
// (a x b) mod m for a, b < m < 2^31.
uint32_t mulMod(uint32_t a, uint32_t b, uint32_t m);
// base^exponent mod m, for base < m < 2^31.
uint32_t powerMod(uint32_t base, uint64_t exponent, uint32_t m);
// multiplier^count mod m: the factor that moves a jumpable word count steps
// ahead.
uint32_t randomJumpFactor(uint32_t multiplier, uint64_t count);
// The state count values further on; both words must be jumpable.
RandomState jumpRandomState(const RandomState& state, uint64_t count);
// The same for any state: a word outside the jumpable range is stepped until
// it enters it (within two steps, for every 32-bit word) or found to stay
// where it is (0, and a few others), then jumped the rest of the way.
uint32_t advanceRandomWord(uint32_t word, uint32_t multiplier, uint64_t count);
RandomState advanceRandomState(const RandomState& state, uint64_t count);
