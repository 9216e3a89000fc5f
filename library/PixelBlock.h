// A PixelBuffer that owns its block for one scope: allocated from the pixel
// memory when made, given back when it goes.
#pragma once

#include <cstdint>

#include "imaging/PixelBuffer.h"

class PixelBlock {
  public:
    // Raises std::bad_alloc when the memory refuses the block (nothing held).
    PixelBlock(uint32_t width, uint32_t height) {
        buffer.init();
        buffer.width = width;
        buffer.height = height;
        buffer.allocate();
    }
    ~PixelBlock() { buffer.destroy(); }
    PixelBlock(const PixelBlock&) = delete;
    PixelBlock& operator=(const PixelBlock&) = delete;

    PixelBuffer buffer;
};
