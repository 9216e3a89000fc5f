// The light and dark iterations of one run over two buffers of one size:
// `light` light iterations, then `dark` dark iterations, each reading the
// buffer the previous one wrote (first the first buffer) and writing the
// other one within the region. Host-free, so it runs in tests and benchmarks
// as it runs in the module.
#pragma once

#include <cstdint>

#include "imaging/PassPath.h"
#include "imaging/PassRegion.h"
#include "imaging/PixelBuffer.h"
#include "imaging/RandomGenerator.h"

// Called before each iteration of a run that reports progress, with the
// iterations done so far and the total.
struct PassProgress {
    void (*report)(void* context, int32_t done, int32_t total);
    void* context;
};

// Runs the iterations. `method` 1: every neighbour takes part; any other
// value: each by chance, with eight values of the generator drawn per region
// pixel per iteration from `random`, which is left where those draws leave
// it.
// light or dark of 0 or less means none. progress may be null. The region
// lies in the interior of the image (or is empty). Both buffers hold blocks
// of the same size. Nothing is allocated.
// Returns the buffer the last iteration wrote, or first when none ran.
PixelBuffer& runLightDarkIterations(PixelBuffer& first, PixelBuffer& second,
                                    const PassRegion& region, int32_t light, int32_t dark,
                                    int32_t method, RandomState& random,
                                    const PassProgress* progress);
