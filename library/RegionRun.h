// The work of a region call once its arguments passed the checks: the
// parts' pixels in the core's 4-byte layout (where they lie when the layout
// and alignment allow, else through the scratch's blocks), the core's window
// passes, and the result in the output's layout.
#pragma once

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

// Writes output's pixels as the full run over filterArea (image
// coordinates) with settings would leave them. input holds
// windowInput(windowRunOf(filterArea, output.area, settings)) and has
// output's layout; both lie in the image. Raises std::bad_alloc when memory
// is refused.
void runRegion(const PassRegion& filterArea, const kelvorin_settings& settings,
               const PlacedPart& input, const PlacedPart& output, kelvorin_scratch& scratch);
