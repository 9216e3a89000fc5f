#include "library/RegionRun.h"

#include <algorithm>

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

// One piece of the output window, computed at once.
void runPiece(const PassRegion& filterArea, const kelvorin_settings& settings,
              const PlacedPart& input, const PlacedPart& output, kelvorin_scratch& scratch) {
    const WindowRun run = windowRunOf(filterArea, output.area, settings);
    PixelView view{};
    // Input and output share a layout: RGB runs in place for both or for
    // neither, four channels by each one's alignment, so the core's pixels
    // of the two are always of one format.
    if (coreRunsInPlace(input.shape)) {
        const PixelRows rows = rowsInPlace(input.shape);
        view = PixelView{rows.pixels, rows.stride, input.area, rows.format};
    } else {
        // Only what the window reads goes into the core's layout.
        const PassRegion needed = windowInput(run);
        uint32_t* block = scratch.input.pixels(checkedProduct(needed.width(), needed.height()));
        copyIntoPixels(input.shape, within(needed, input.area), blockOf(block, needed));
        view = fourByteView(block, needed.width(), needed);
    }
    if (coreRunsInPlace(output.shape)) {
        runWindowPasses(run, view, rowsInPlace(output.shape), scratch.window);
        return;
    }
    const PassRegion& window = run.window;
    uint32_t* block = scratch.output.pixels(checkedProduct(window.width(), window.height()));
    runWindowPasses(run, view, fourByteRows(block, window.width()), scratch.window);
    copyFromPixels(blockOf(block, window), output.shape,
                   PixelRect{0, 0, window.width(), window.height()});
}

// The output's pixels of piece, which lies in output.area.
PlacedPart pieceOf(const PlacedPart& output, const PassRegion& piece) {
    PlacedPart part = output;
    part.shape.pixels += size_t(piece.top - output.area.top) * output.shape.stride +
                         size_t(piece.left - output.area.left) * output.shape.channels;
    part.shape.width = piece.width();
    part.shape.height = piece.height();
    part.area = piece;
    return part;
}

// The step that cuts length into as few pieces of at most `most` as can be,
// all of one size but the last, which is no larger: no thin last piece,
// whose margins would cost more than its work.
uint32_t evenStep(uint32_t length, uint32_t most) {
    const uint32_t pieces = length / most + (length % most != 0 ? 1 : 0);
    return pieces <= 1 ? length : length / pieces + (length % pieces != 0 ? 1 : 0);
}

}  // namespace

uint32_t regionPieceColumns(int32_t margin) {
    return std::max<uint32_t>(kPieceColumns, 8 * uint32_t(margin));
}

uint32_t regionPieceRows(uint32_t columns, int32_t margin) {
    const uint64_t rowBytes = (uint64_t(columns) + 2 * uint64_t(margin)) * 4;
    const uint64_t fitting = kPieceBytes / rowBytes;
    const uint64_t rows = fitting > 2 * uint64_t(margin) ? fitting - 2 * uint64_t(margin) : 0;
    return uint32_t(std::min<uint64_t>(rows, UINT32_MAX));
}

uint32_t regionPieceFewestRows(int32_t margin) {
    return 4 * uint32_t(margin) + 16;
}

void runRegion(const PassRegion& filterArea, const kelvorin_settings& settings,
               const PlacedPart& input, const PlacedPart& output, kelvorin_scratch& scratch) {
    const PassRegion& window = output.area;
    const int32_t margin = settings.light + settings.dark;
    const uint32_t fewestRows = regionPieceFewestRows(margin);
    // Whole rows where enough of them fit (a strip of a wide image, say):
    // columns cut only where even the fewest rows of the window's width
    // would not.
    uint32_t columns = window.width();
    if (regionPieceRows(columns, margin) < std::min(window.height(), fewestRows)) {
        columns = evenStep(window.width(), regionPieceColumns(margin));
    }
    const uint32_t rows =
        evenStep(window.height(), std::max(regionPieceRows(columns, margin), fewestRows));
    for (uint32_t top = window.top; top < window.bottom; top += rows) {
        const uint32_t bottom = top + std::min(rows, window.bottom - top);
        for (uint32_t left = window.left; left < window.right; left += columns) {
            const uint32_t right = left + std::min(columns, window.right - left);
            runPiece(filterArea, settings, input,
                     pieceOf(output, PassRegion{left, top, right, bottom}), scratch);
        }
    }
}

WindowRun windowRunOf(const PassRegion& filterArea, const PassRegion& window,
                      const kelvorin_settings& settings) {
    return WindowRun{filterArea,      window,
                     settings.light,  settings.dark,
                     settings.method, RandomState{settings.random.upper, settings.random.lower}};
}
