// Where method 2's sequence stands at a pixel of the full run: iteration i,
// pixel (x, y) of the full region R draws values
// 8 x (i x |R| + (y - R.top) x R.width + (x - R.left)) onwards from the run's
// start. Every part of the run that starts somewhere else than the start
// (a band, a boundary's rows, a window's row piece) finds its upper word
// here, so that its draws are those of the one-after-the-other run. Only the
// upper word decides; the lower one is moved once for the whole run.
#pragma once

#include <cstdint>

#include "imaging/PassRegion.h"
#include "imaging/RandomGenerator.h"

class DrawPositions {
  public:
    DrawPositions() = default;
    // `start`: the upper word before the run's first draw; `full`: the full
    // run's region.
    DrawPositions(uint32_t start, const PassRegion& full);

    // The upper word before the draws of pixel (x, y) in iteration i.
    uint32_t at(uint32_t i, uint32_t x, uint32_t y) const;
    // The upper word one row of the full region further on than `word`.
    uint32_t rowBelow(uint32_t word) const;

  private:
    // Jumpable starts are moved by powers of the factor of one pixel's eight
    // draws, so no count is ever formed that could wrap; other starts (never
    // reached from the module's start) by advanceRandomWord.
    uint32_t start_ = 0;
    PassRegion full_{0, 0, 0, 0};
    bool jumpable_ = false;
    uint32_t m_ = 1;
    uint32_t pixel_ = 1;      // one pixel's draws
    uint32_t row_ = 1;        // one row of the full region
    uint32_t iteration_ = 1;  // one iteration over the full region
};
