/*
 * Manages the block of pixels behind an image and copies the whole image or a rectangle of it into
 * another buffer. allocate takes its size from width and height, which are set beforehand, and
 * init comes before it, since release would otherwise act on an unset pointer.
 */
#include "imaging/PixelBuffer.h"

#include <cstring>
#include <new>

#include "imaging/PixelMemory.h"
#include "imaging/SizeArithmetic.h"

void PixelBuffer::init() {
    width = 0;
    height = 0;
    pixelCount = 0;
    pixels = nullptr;
}

void PixelBuffer::allocate() {
    release();
    // Cleared before the steps that can raise, so a refused request leaves a null block with a
    // count of 0.
    pixelCount = 0;
    const std::size_t bytes = pixelBytes(width, height);
    if (bytes == 0) {
        return;
    }
    const MemorySource* memory = pixelMemory();
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    pixels = static_cast<uint32_t*>(memory->allocate(memory->context, bytes));
    pixelCount = bytes / 4;
    std::memset(pixels, 0, bytes);
}

void PixelBuffer::release() {
    if (pixels != nullptr) {
        const MemorySource* memory = pixelMemory();
        if (memory != nullptr) {
            memory->release(memory->context, pixels);
        }
        pixels = nullptr;
    }
}

void PixelBuffer::destroy() {
    release();
}

void PixelBuffer::copyTo(PixelBuffer& dest) const {
    if (dest.width != width || dest.height != height || dest.pixels == nullptr) {
        dest.release();
        dest.width = width;
        dest.height = height;
        dest.allocate();
    }
    // A released source keeps its dimensions but has no block; nothing is copied then.
    if (pixels != nullptr && dest.pixels != nullptr) {
        std::memcpy(dest.pixels, pixels, pixelCount * 4u);
    }
}

void PixelBuffer::copyRectTo(uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                             PixelBuffer& dest) const {
    // Ends computed in 64 bits so that x + w cannot wrap.
    const uint64_t columnEnd = uint64_t(x) + w < width ? uint64_t(x) + w : width;
    const uint64_t rowEnd = uint64_t(y) + h < height ? uint64_t(y) + h : height;
    if (columnEnd <= x || rowEnd <= y) {
        return;
    }
    const size_t columns = size_t(columnEnd - x);
    const size_t rows = size_t(rowEnd - y);
    // Row by row, as the two widths may differ. With width 10, x 8 and w 5, columnEnd is 10 and
    // two pixels per row are copied.
    for (size_t i = 0; i < rows; ++i) {
        std::memcpy(dest.pixels + i * dest.width, pixels + (y + i) * size_t(width) + x,
                    columns * 4u);
    }
}
