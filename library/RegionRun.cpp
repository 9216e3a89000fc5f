#include "library/RegionRun.h"

#include "imaging/PixelBuffer.h"
#include "imaging/SizeArithmetic.h"
#include "imaging/WindowPasses.h"
#include "library/InterleavedPixels.h"

namespace {

// Four channels on 4-byte boundaries: the core reads and writes the pixels
// where they lie.
bool corePixelsInPlace(const ImageShape& shape) {
    return shape.channels == 4 && shape.stride % 4 == 0 &&
           reinterpret_cast<uintptr_t>(shape.pixels) % 4 == 0;
}

PixelBuffer blockOf(uint32_t* pixels, const PassRegion& area) {
    return PixelBuffer{area.width(), area.height(), size_t(area.width()) * area.height(), pixels};
}

PixelRect within(const PassRegion& r, const PassRegion& area) {
    return PixelRect{r.left - area.left, r.top - area.top, r.width(), r.height()};
}

}  // namespace

void runRegion(const PassRegion& filterArea, const kelvorin_settings& settings,
               const PlacedPart& input, const PlacedPart& output, kelvorin_scratch& scratch) {
    const PassRegion& window = output.area;
    PixelView view{};
    if (corePixelsInPlace(input.shape)) {
        view = PixelView{reinterpret_cast<const uint32_t*>(input.shape.pixels),
                         input.shape.stride / 4, input.area};
    } else {
        // Only what the window reads goes into the core's layout.
        const PassRegion needed = windowInput(filterArea, window, settings.light, settings.dark);
        uint32_t* block = scratch.input.pixels(checkedProduct(needed.width(), needed.height()));
        copyIntoPixels(input.shape, within(needed, input.area), blockOf(block, needed));
        view = PixelView{block, needed.width(), needed};
    }
    const RandomState start{settings.random.upper, settings.random.lower};
    if (corePixelsInPlace(output.shape)) {
        runWindowPasses(view, filterArea, window, settings.light, settings.dark, settings.method,
                        start, reinterpret_cast<uint32_t*>(output.shape.pixels),
                        output.shape.stride / 4, scratch.window);
        return;
    }
    uint32_t* block = scratch.output.pixels(checkedProduct(window.width(), window.height()));
    runWindowPasses(view, filterArea, window, settings.light, settings.dark, settings.method, start,
                    block, window.width(), scratch.window);
    copyFromPixels(blockOf(block, window), output.shape,
                   PixelRect{0, 0, window.width(), window.height()});
}
