#include "library/RegionRun.h"

#include "imaging/PixelBuffer.h"
#include "imaging/SizeArithmetic.h"
#include "imaging/WindowPasses.h"
#include "library/InterleavedPixels.h"

namespace {

PixelBuffer blockOf(uint32_t* pixels, const PassRegion& area) {
    return PixelBuffer{area.width(), area.height(), size_t(area.width()) * area.height(), pixels};
}

PixelRect within(const PassRegion& r, const PassRegion& area) {
    return PixelRect{r.left - area.left, r.top - area.top, r.width(), r.height()};
}

}  // namespace

WindowRun windowRunOf(const PassRegion& filterArea, const PassRegion& window,
                      const kelvorin_settings& settings) {
    return WindowRun{filterArea,      window,
                     settings.light,  settings.dark,
                     settings.method, RandomState{settings.random.upper, settings.random.lower}};
}

void runRegion(const PassRegion& filterArea, const kelvorin_settings& settings,
               const PlacedPart& input, const PlacedPart& output, kelvorin_scratch& scratch) {
    const WindowRun run = windowRunOf(filterArea, output.area, settings);
    PixelView view{};
    if (coreRunsInPlace(input.shape)) {
        const PixelRows rows = rowsInPlace(input.shape);
        view = PixelView{rows.pixels, rows.stride, input.area};
    } else {
        // Only what the window reads goes into the core's layout.
        const PassRegion needed = windowInput(run);
        uint32_t* block = scratch.input.pixels(checkedProduct(needed.width(), needed.height()));
        copyIntoPixels(input.shape, within(needed, input.area), blockOf(block, needed));
        view = PixelView{block, needed.width(), needed};
    }
    if (coreRunsInPlace(output.shape)) {
        runWindowPasses(run, view, rowsInPlace(output.shape), scratch.window);
        return;
    }
    const PassRegion& window = run.window;
    uint32_t* block = scratch.output.pixels(checkedProduct(window.width(), window.height()));
    runWindowPasses(run, view, PixelRows{block, window.width()}, scratch.window);
    copyFromPixels(blockOf(block, window), output.shape,
                   PixelRect{0, 0, window.width(), window.height()});
}
