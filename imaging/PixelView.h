// Pixels that another owner holds, reached through a pointer and a row
// stride: a part of an image (or all of it), placed where it lies in the
// image. Holds no block and gives nothing back.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/PassRegion.h"

struct PixelView {
    const uint32_t* pixels;  // the part's top-left pixel
    std::size_t stride;      // pixels from one row to the next
    PassRegion area;         // the columns and rows of the image the part holds

    // Pixel (x, y) of the image; (x, y) lies in area.
    const uint32_t* at(uint32_t x, uint32_t y) const {
        return pixels + std::size_t(y - area.top) * stride + (x - area.left);
    }
};

// Rows of pixels that another owner holds, to be changed where they lie:
// pixel (x, y) at pixels[y x stride + x]. Which of them exist is the
// caller's contract with the operation it passes them to.
struct PixelRows {
    uint32_t* pixels;
    std::size_t stride;  // pixels from one row to the next, fewer than 2^32
};
