/*
 * Hands its arguments to runFullPasses in the same order, adding no checks of its own.
 */
#include "library/CoreRun.h"

void runFullInPlace(PixelBuffer& image, const PassRegion& region, int32_t light, int32_t dark,
                    int32_t method, RandomState& random, const FullRunMonitor* monitor,
                    unsigned workers) {
    runFullPasses(image, region, light, dark, method, random, monitor, workers);
}
