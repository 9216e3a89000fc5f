// The module's random source: one generator state (RandomGenerator.h) that
// lives from module load to unload and is never reseeded. The module alone
// links it; the library keeps nothing between calls.
#pragma once

#include <cstdint>

#include "imaging/RandomGenerator.h"

// Advances both words and returns (upper low half << 16) + lower low half.
uint32_t nextRandom();

// Reading and setting the state. The module's runs take it as their start
// and store where the sequence stands afterwards; tests use them to start two
// implementations from one state. Nothing else touches the state.
RandomState randomState();
void setRandomState(const RandomState& state);
