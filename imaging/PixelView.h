// Pixels that another owner holds, reached through a pointer and a row
// stride: a part of an image (or all of it), placed where it lies in the
// image. Holds no block and gives nothing back.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/PassRegion.h"
#include "imaging/PixelFormat.h"

struct PixelView {
    const uint8_t* pixels;  // the part's top-left pixel
    std::size_t stride;     // bytes from one row to the next
    PassRegion area;        // the columns and rows of the image the part holds
    PixelFormat format;

    // Pixel (x, y) of the image; (x, y) lies in area.
    const uint8_t* at(uint32_t x, uint32_t y) const {
        return pixels + std::size_t(y - area.top) * stride +
               std::size_t(x - area.left) * bytesPerPixel(format);
    }
};

// A part of four-byte pixels, `stride` pixels from one row to the next.
inline PixelView fourByteView(const uint32_t* pixels, std::size_t stride, const PassRegion& area) {
    return PixelView{reinterpret_cast<const uint8_t*>(pixels), stride * 4, area,
                     PixelFormat::fourBytes};
}

// Rows of pixels that another owner holds, to be changed where they lie:
// pixel (x, y) at byte pixels + y x stride + x x bytesPerPixel(format).
// Which of them exist is the caller's contract with the operation it passes
// them to.
struct PixelRows {
    uint8_t* pixels;
    std::size_t stride;  // bytes from one row to the next
    PixelFormat format;
};

// Rows of four-byte pixels, `stride` pixels from one row to the next.
inline PixelRows fourByteRows(uint32_t* pixels, std::size_t stride) {
    return PixelRows{reinterpret_cast<uint8_t*>(pixels), stride * 4, PixelFormat::fourBytes};
}
