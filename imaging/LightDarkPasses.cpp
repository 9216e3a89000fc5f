/*
 * Two buffers take turns as source and destination through the light and then the dark iterations,
 * on a kernel path settled once before the loop. The upper random word passes from one iteration
 * to the next, while the lower one catches up in a single jump at the end. Pixels outside the
 * region are not written, so each buffer keeps its own there.
 */
#include "imaging/LightDarkPasses.h"

#include <cstddef>

#include "imaging/RandomGenerator.h"

PixelBuffer& runLightDarkIterations(PixelBuffer& first, PixelBuffer& second,
                                    const PassRegion& region, int32_t light, int32_t dark,
                                    int32_t method, RandomState& random,
                                    const PassProgress* progress) {
    const int32_t lightCount = light > 0 ? light : 0;
    const int32_t darkCount = dark > 0 ? dark : 0;
    const int32_t total = lightCount + darkCount;
    const bool byChanceMethod = method != 1;

    // The vector versions start their lanes at states far ahead, which is
    // exact only for a jumpable state; any other state is stepped plainly.
    const bool jumpable = isJumpableWord(random.upper, kUpperMultiplier) &&
                          isJumpableWord(random.lower, kLowerMultiplier);
    PassPath path = currentPassPath();
    // Every-neighbour passes draw nothing, so they keep the current path whatever the random
    // state.
    if (byChanceMethod && !jumpable) {
        path = PassPath::scalar;
    }

    PixelBuffer* source = &first;
    PixelBuffer* destination = &second;
    for (int32_t i = 0; i < total; ++i) {
        if (progress != nullptr && progress->report != nullptr) {
            progress->report(progress->context, i, total);
        }
        // An empty region still reports progress and swaps the buffers, but draws nothing; the
        // jump below is then 0 steps.
        if (!region.empty()) {
            // With null codes the vector by-chance versions share static room, so such runs must
            // not overlap on several threads.
            const PassJob job{reinterpret_cast<const uint8_t*>(source->pixels),
                              reinterpret_cast<uint8_t*>(destination->pixels),
                              std::size_t(source->width) * 4,
                              std::size_t(destination->width) * 4,
                              region,
                              i < lightCount,
                              nullptr};
            if (byChanceMethod) {
                random.upper = byChanceOn(path, job, random.upper);
            } else {
                everyNeighbourOn(path, job);
            }
        }
        // After the swap, source is the buffer just written: with light 2 and dark 1 the writes go
        // to second, first, second, and second is returned.
        PixelBuffer* written = destination;
        destination = source;
        source = written;
    }
    if (byChanceMethod && total > 0) {
        // The lower word decides nothing; it is moved as often as the upper one.
        random.lower = advanceRandomWord(random.lower, kLowerMultiplier,
                                         8 * region.pixelCount() * uint64_t(total));
    }
    return *source;
}
