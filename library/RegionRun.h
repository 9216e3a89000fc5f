// The work of a region call once its arguments passed the checks: the
// parts' pixels in the core's 4-byte layout (where they lie when the layout
// and alignment allow, else through the scratch's blocks), the core's window
// passes, and the result in the output's layout.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/PassRegion.h"
#include "imaging/WindowPasses.h"
#include "library/ArgumentChecks.h"
#include "library/RegionScratch.h"
#include "library/kelvorin.h"

// A checked rectangle as the core's region.
inline PassRegion regionOf(const PixelRect& r) {
    return PassRegion{r.x, r.y, r.x + r.width, r.y + r.height};
}

// A part that passed checkImage, and the columns and rows of the whole image
// it holds.
struct PlacedPart {
    ImageShape shape;
    PassRegion area;
};

// The window of the full run over filterArea (image coordinates) with
// settings (light, dark, method and the random state it starts from).
WindowRun windowRunOf(const PassRegion& filterArea, const PassRegion& window,
                      const kelvorin_settings& settings);

// A window's passes sweep the window's region once an iteration, so a window
// whose region outgrows the processor's caches runs at the memory's pace.
// The region call computes a large window in pieces of about kPieceBytes of
// region each (4 bytes a pixel), which stay in cache: several times faster
// for the cost of the margins around each piece, computed by both its
// neighbours. Each piece is exact on its own, so the pixels are the same.
constexpr std::size_t kPieceBytes = std::size_t(2) << 20;
constexpr uint32_t kPieceColumns = 2048;

// A piece's columns at most, where a window's rows are cut: kPieceColumns,
// and never fewer than eight margins (light + dark), so that the margins
// stay a fraction of its work.
uint32_t regionPieceColumns(int32_t margin);
// The rows of `columns` whose region stays within kPieceBytes.
uint32_t regionPieceRows(uint32_t columns, int32_t margin);
// A piece's fewest rows: four margins and 16. A window whose rows are too
// wide for that many to fit is cut into columns too.
uint32_t regionPieceFewestRows(int32_t margin);

// Writes output's pixels as the full run over filterArea (image
// coordinates) with settings would leave them, piece by piece. input holds
// windowInput(windowRunOf(filterArea, output.area, settings)) and has
// output's layout; both lie in the image. Raises std::bad_alloc when memory
// is refused.
void runRegion(const PassRegion& filterArea, const kelvorin_settings& settings,
               const PlacedPart& input, const PlacedPart& output, kelvorin_scratch& scratch);
