/*
 * Runs the light and then the dark iterations, each reading one buffer and writing the other, so
 * that every pixel sees its neighbours as the previous iteration left them. The region comes
 * first, then the part of it a preview has to compute. Pixels outside the region are not written
 * to work, yet later iterations read them there, so the caller must have filled work with the
 * image's pixels beforehand. Random values come from the shared source behind nextRandom, which
 * the caller sets up.
 */
#include "tests/support/ReferencePasses.h"

#include <algorithm>
#include <cstring>

#include "imaging/RandomSource.h"

namespace reference {

PixelBuffer* runPasses(const Run& run, const PixelBuffer& backup, PixelBuffer& document,
                       PixelBuffer& work, std::vector<Progress>* progress) {
    // 1. Restore.
    std::memcpy(document.pixels, backup.pixels, size_t(backup.pixelCount) * 4);

    // 2. Region, in 64-bit signed arithmetic; the ranges exclude their ends.
    const int64_t w = document.width;
    const int64_t h = document.height;
    // The outermost pixels lack some neighbours and are left out. A width of 2 gives left = right
    // = 1, so nothing is processed.
    int64_t left = 1, right = w - 1, top = 1, bottom = h - 1;
    if (run.hasFilterRect) {
        // All eight neighbours inside the filter rectangle.
        left = std::max(left, run.filterLeft + 1);
        right = std::min(right, run.filterRight - 1);
        top = std::max(top, run.filterTop + 1);
        bottom = std::min(bottom, run.filterBottom - 1);
    }

    // 3. Buffers.
    PixelBuffer* source = &document;
    PixelBuffer* destination = &work;
    // Negative counts act as 0. With no iterations at all the restored document is returned.
    const int32_t light = std::max(run.light, 0);
    const int32_t dark = std::max(run.dark, 0);
    // The pixels computed: all of the region, or for a preview those within
    // reach of the window.
    int64_t reachLeft = left, reachRight = right, reachTop = top, reachBottom = bottom;
    if (run.preview) {
        // A change travels one pixel per iteration. With 7 light and 6 dark ones, a window
        // starting at column 100 needs columns from 87 on; wrong values from beyond that do not
        // get as far as the window.
        const int64_t reach = int64_t(light) + dark;
        reachLeft = std::max(left, int64_t(run.previewLeft) - reach);
        reachRight = std::min(right, int64_t(run.previewLeft) + run.previewWidth + reach);
        reachTop = std::max(top, int64_t(run.previewTop) - reach);
        reachBottom = std::min(bottom, int64_t(run.previewTop) + run.previewHeight + reach);
    }
    const int64_t dx[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
    const int64_t dy[8] = {-1, -1, -1, 0, 0, 1, 1, 1};

    // 4. and 5. Light iterations, then dark ones.
    for (int32_t i = 0; i < light + dark; ++i) {
        const bool isLight = i < light;
        if (!run.preview && progress != nullptr) {
            progress->push_back(Progress{i, light + dark});
        }
        for (int64_t y = top; y < bottom; ++y) {
            for (int64_t x = left; x < right; ++x) {
                bool takesPart[8];
                for (int j = 0; j < 8; ++j) {
                    if (run.method != 1) {
                        const uint32_t v = nextRandom();
                        // True for one value in four, those with both top bits clear.
                        takesPart[j] = (v >> 30) == 0;
                    } else {
                        takesPart[j] = true;
                    }
                }
                // This test must stay after the draws: skipping sooner would shift the random
                // sequence for all later pixels.
                if (x < reachLeft || x >= reachRight || y < reachTop || y >= reachBottom) {
                    continue;
                }
                const uint8_t* from = reinterpret_cast<const uint8_t*>(source->pixels);
                uint8_t* to = reinterpret_cast<uint8_t*>(destination->pixels);
                for (int channel = 0; channel < 3; ++channel) {
                    // The start value can't win: if no neighbour takes part, the centre is neither
                    // below 0 nor above 255 and stays as it is.
                    int extreme = isLight ? 0 : 255;
                    for (int j = 0; j < 8; ++j) {
                        if (!takesPart[j]) {
                            continue;
                        }
                        const int v = from[((y + dy[j]) * w + x + dx[j]) * 4 + channel];
                        if (isLight ? v > extreme : v < extreme) {
                            extreme = v;
                        }
                    }
                    // A centre of 96 under a brightest neighbour of 150 becomes 97, one step only.
                    // The strict comparisons also keep the result within 0 to 255.
                    const int centre = from[(y * w + x) * 4 + channel];
                    int result = centre;
                    if (isLight && centre < extreme) {
                        result = centre + 1;
                    }
                    if (!isLight && extreme < centre) {
                        result = centre - 1;
                    }
                    // Bytes 0 to 2 only; byte 3 keeps what it held.
                    to[(y * w + x) * 4 + channel] = static_cast<uint8_t>(result);
                }
            }
        }
        // After the swap, source is the buffer just written: work after an odd number of
        // iterations, document after an even one.
        std::swap(source, destination);
    }
    // 6. The buffer the last iteration wrote.
    return source;
}

}  // namespace reference
