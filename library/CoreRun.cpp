#include "library/CoreRun.h"

#include <mutex>

// The core's full run still lends its state to the module's one random
// source for the run, so runs go one at a time.

namespace {

std::mutex coreRun;

}  // namespace

void runFullInPlace(PixelBuffer& image, const PassRegion& region, int32_t light, int32_t dark,
                    int32_t method, RandomState& random, const FullRunMonitor* monitor,
                    unsigned workers) {
    const std::lock_guard<std::mutex> lock(coreRun);
    runFullPasses(image, region, light, dark, method, random, monitor, workers);
}
