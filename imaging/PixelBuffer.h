// The in-memory image: 32-bit pixels (bytes blue, green, red, spare) in one
// block of host memory, rows top to bottom without gaps. A plain structure
// with an explicit life cycle: init, allocate (or copyTo), release, destroy.
#pragma once

#include <cstddef>
#include <cstdint>

struct PixelBuffer {
    uint32_t width;
    uint32_t height;
    std::size_t pixelCount;  // width x height once allocated
    uint32_t* pixels;

    // Empties the buffer without giving anything back.
    void init();
    // Gives back any block, then obtains width x height zeroed pixels (none
    // when the product is 0) from the pixel memory. Raises std::bad_alloc,
    // before asking for anything, when the byte count does not fit size_t
    // (SizeArithmetic.h), and whatever the memory source raises.
    void allocate();
    // Gives the block back; the dimensions stay.
    void release();
    void destroy();
    // Makes dest this buffer's size (reusing its block when it already has
    // that size) and copies every pixel into it.
    void copyTo(PixelBuffer& dest) const;
    // Copies the block at column x, row y, at most w x h pixels and cut at this
    // buffer's right and bottom edges, into dest's top-left corner.
    // Needs x <= width, y <= height and dest large enough for what is copied.
    void copyRectTo(uint32_t x, uint32_t y, uint32_t w, uint32_t h, PixelBuffer& dest) const;
};
