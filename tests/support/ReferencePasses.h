// The light and dark passes written plainly, step by step as the effect is
// defined, for checking the module's fast code against. Slow on purpose:
// one pixel, one neighbour and one channel at a time, and every random value
// drawn with nextRandom.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/PixelBuffer.h"

namespace reference {

struct Run {
    int32_t light = 0;
    int32_t dark = 0;
    int32_t method = 1;
    bool preview = false;
    uint32_t previewLeft = 0;
    uint32_t previewTop = 0;
    uint32_t previewWidth = 192;  // the preview window's size
    uint32_t previewHeight = 192;
    // The filter rectangle in document coordinates (right and bottom
    // exclusive); a pixel is processed only when its eight neighbours lie in
    // it. By default the whole image.
    bool hasFilterRect = false;
    int64_t filterLeft = 0, filterTop = 0, filterRight = 0, filterBottom = 0;
};

struct Progress {
    int32_t done;
    int32_t total;
};

// Copies backup onto document, then runs the iterations between document
// and work over the interior of the image (or of the filter rectangle).
// Returns &document or &work: the buffer the last iteration wrote.
// Progress calls of a full run are appended to progress when given.
//
// A preview gives the window's pixels (previewLeft, previewTop, previewWidth
// x previewHeight, cut at the image) as the full run leaves them in the
// returned buffer, but computes only the pixels within the iterations'
// reach of the window (as many pixels as there are iterations); every pixel
// of the full run still draws its random values, in order, so that with
// method 2 the draws, and the random source afterwards, are the full run's.
// Elsewhere the buffers then hold partial work.
PixelBuffer* runPasses(const Run& run, const PixelBuffer& backup, PixelBuffer& document,
                       PixelBuffer& work, std::vector<Progress>* progress = nullptr);

}  // namespace reference
