/*
 * Pins the random sequence to known values, compares jumpRandomState() with single steps, and
 * tests which words isJumpableWord() admits. The generator's state lives outside the tests, so the
 * fixture saves it in SetUp() and restores it in TearDown(). Tests that need exact values set the
 * state themselves first.
 */
#include <gtest/gtest.h>

#include "imaging/RandomSource.h"

namespace {

// Taken during static initialisation, before any test draws a value.
const RandomState stateAtLoad = randomState();

// Sets a state for the test and puts the previous one back afterwards.
struct RandomSourceTest : ::testing::Test {
    RandomState saved{};
    void SetUp() override { saved = randomState(); }
    void TearDown() override { setRandomState(saved); }
};

TEST_F(RandomSourceTest, StartsFromTheFixedStateAtLoad) {
    EXPECT_EQ(stateAtLoad.upper, 521288629u);
    EXPECT_EQ(stateAtLoad.lower, 362436069u);
}

TEST_F(RandomSourceTest, FirstValuesAfterLoad) {
    setRandomState(RandomState{kUpperInitialState, kLowerInitialState});
    // The two-word multiply-with-carry generator, one step of each word.
    uint32_t z = 521288629u, w = 362436069u;
    for (int i = 0; i < 1000; ++i) {
        // The low half is multiplied and the high half added as carry. At most 18000 * 65535 +
        // 65535 = 1179695535 comes out, so this word cannot overflow 32 bits.
        z = 18000u * (z & 65535u) + (z >> 16);
        w = 30903u * (w & 65535u) + (w >> 16);
        ASSERT_EQ(nextRandom(), (z << 16) + (w & 65535u)) << i;
    }
    // Of the first six values the second and the fifth are below 2^30.
    setRandomState(RandomState{kUpperInitialState, kLowerInitialState});
    bool below[6];
    for (bool& b : below) {
        b = nextRandom() < (1u << 30);
    }
    EXPECT_FALSE(below[0]);
    EXPECT_TRUE(below[1]);
    EXPECT_FALSE(below[2]);
    EXPECT_FALSE(below[3]);
    EXPECT_TRUE(below[4]);
    EXPECT_FALSE(below[5]);
}

TEST_F(RandomSourceTest, AboutOneValueInFourIsBelowTwoToThe30) {
    int below = 0;
    const int n = 200000;
    for (int i = 0; i < n; ++i) {
        below += nextRandom() < (1u << 30) ? 1 : 0;
    }
    // A share over 200000 draws has a standard deviation near 0.001, so the tolerance is about
    // five of them.
    EXPECT_NEAR(double(below) / n, 0.25, 0.005);
}

TEST_F(RandomSourceTest, JumpEqualsStepping) {
    const RandomState starts[] = {
        {kUpperInitialState, kLowerInitialState},
        {1, 1},
        {randomModulus(kUpperMultiplier) - 1, randomModulus(kLowerMultiplier) - 1},
        {0x12345678u, 0x7654321u}};
    for (const RandomState& start : starts) {
        ASSERT_TRUE(isJumpableWord(start.upper, kUpperMultiplier));
        ASSERT_TRUE(isJumpableWord(start.lower, kLowerMultiplier));
        setRandomState(start);
        uint64_t stepped = 0;
        // The targets must ascend: the stepped state is carried on from one to the next, while
        // each jump begins at start.
        for (uint64_t target : {0ull, 1ull, 2ull, 7ull, 1000ull, 65537ull, 300000ull}) {
            while (stepped < target) {
                nextRandom();
                ++stepped;
            }
            const RandomState jumped = jumpRandomState(start, target);
            EXPECT_EQ(jumped.upper, randomState().upper) << target;
            EXPECT_EQ(jumped.lower, randomState().lower) << target;
        }
    }
}

TEST_F(RandomSourceTest, OnlyStatesInsideTheModulusAreJumpable) {
    const uint32_t m = randomModulus(kUpperMultiplier);
    EXPECT_FALSE(isJumpableWord(0, kUpperMultiplier));
    EXPECT_FALSE(isJumpableWord(m, kUpperMultiplier));
    EXPECT_FALSE(isJumpableWord(0xFFFFFFFFu, kUpperMultiplier));
    EXPECT_TRUE(isJumpableWord(m - 1, kUpperMultiplier));
    // 0 and m are the generator's fixed points.
    EXPECT_EQ(stepRandomWord(0, kUpperMultiplier), 0u);
    // The modulus is 18000 * 65536 - 1, with low half 65535 and high half 17999: 18000 * 65535 +
    // 17999 gives the same value again.
    EXPECT_EQ(stepRandomWord(m, kUpperMultiplier), m);
}

}  // namespace
