#include "library/CoreRun.h"

#include <cstring>
#include <mutex>

#include "library/PixelBlock.h"

// The core's full run still alternates between two buffers of one size and
// keeps the random source's state in the process, so runs are one at a
// time, and the second buffer is a copy of the region and its ring.

namespace {

std::mutex coreRun;

void copyRows(const PixelBuffer& from, PixelBuffer& to, const PassRegion& region, uint32_t ring) {
    const uint32_t left = region.left - ring;
    const size_t bytes = size_t(region.width() + 2 * ring) * 4;
    for (uint32_t y = region.top - ring; y < region.bottom + ring; ++y) {
        std::memcpy(to.pixels + size_t(y) * to.width + left,
                    from.pixels + size_t(y) * from.width + left, bytes);
    }
}

// Reads the process's random state back whatever way the run ends.
struct StateReadBack {
    RandomState& random;
    ~StateReadBack() { random = randomState(); }
};

}  // namespace

void runFullInPlace(PixelBuffer& image, const PassRegion& region, int32_t light, int32_t dark,
                    int32_t method, RandomState& random, const FullRunMonitor* monitor,
                    unsigned workers) {
    const std::lock_guard<std::mutex> lock(coreRun);
    PixelBlock second(image.width, image.height);
    copyRows(image, second.buffer, region, 1);
    setRandomState(random);
    const StateReadBack readBack{random};
    const PixelBuffer& result =
        runFullPasses(image, second.buffer, region, light, dark, method, monitor, workers);
    if (&result == &second.buffer) {
        copyRows(second.buffer, image, region, 0);
    }
}
