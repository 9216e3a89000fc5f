#include "imaging/PixelBuffer.h"

#include <cstring>
#include <new>

namespace {

const MemorySource* installedMemory = nullptr;

}  // namespace

void usePixelMemory(const MemorySource* source) {
    installedMemory = source;
}

const MemorySource* pixelMemory() {
    return installedMemory;
}

void PixelBuffer::init() {
    width = 0;
    height = 0;
    pixelCount = 0;
    pixels = nullptr;
}

void PixelBuffer::allocate() {
    release();
    const uint64_t count = uint64_t(height) * width;
    if (count >= kMaxPixelCount) {
        // The block's byte count would not fit 32 bits.
        pixelCount = 0;
        throw std::bad_alloc();
    }
    pixelCount = static_cast<uint32_t>(count);
    if (pixelCount == 0) {
        return;
    }
    if (installedMemory == nullptr) {
        throw std::bad_alloc();
    }
    const uint32_t bytes = pixelCount * 4u;
    pixels = static_cast<uint32_t*>(installedMemory->allocate(installedMemory->context, bytes));
    std::memset(pixels, 0, bytes);
}

void PixelBuffer::release() {
    if (pixels != nullptr) {
        if (installedMemory != nullptr) {
            installedMemory->release(installedMemory->context, pixels);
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
    if (pixels != nullptr && dest.pixels != nullptr) {
        std::memcpy(dest.pixels, pixels, size_t(pixelCount) * 4u);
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
    for (size_t i = 0; i < rows; ++i) {
        std::memcpy(dest.pixels + i * dest.width, pixels + (y + i) * size_t(width) + x,
                    columns * 4u);
    }
}
