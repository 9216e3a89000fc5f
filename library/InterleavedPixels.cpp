/*
 * Moves rectangles between a caller's image of one to four bytes a pixel and the core's 32-bit
 * pixels, or hands out the caller's rows as they lie. The copies go row by row: rowOf finds the
 * image's side, the buffer's side steps by its own width, and the channel count picks the
 * converter. The in-place views only cast and divide, so they rely on coreRunsInPlace having
 * returned true for the shape.
 */
#include "library/InterleavedPixels.h"

#include <cstring>

namespace {

uint8_t* rowOf(const ImageShape& shape, const PixelRect& rect, uint32_t row) {
    // Widened to size_t before multiplying, so a large image's offset does not wrap at 32 bits.
    // With stride 100, three channels and a rectangle at 5,2, row 1 starts at byte 3 * 100 + 5 * 3
    // = 315.
    return shape.pixels + size_t(rect.y + row) * shape.stride + size_t(rect.x) * shape.channels;
}

}  // namespace

bool coreRunsInPlace(const ImageShape& shape) {
    // The stride is in bytes and rowsInPlace divides it by 4; a remainder would shift each row
    // further from its true start.
    return shape.channels == 4 && shape.stride % 4 == 0 &&
           reinterpret_cast<uintptr_t>(shape.pixels) % 4 == 0 && shape.stride / 4 <= UINT32_MAX;
}

PixelRows rowsInPlace(const ImageShape& shape) {
    return PixelRows{reinterpret_cast<uint32_t*>(shape.pixels), shape.stride / 4};
}

CoreImage viewInPlace(const ImageShape& shape, const PixelRect& rect) {
    const PixelRows rows = rowsInPlace(shape);
    // The row pointer already stands at rect.y, so the region's rows count from 0. It still starts
    // at the image's column 0, so the columns keep rect.x.
    return CoreImage{PixelRows{rows.pixels + size_t(rect.y) * rows.stride, rows.stride},
                     fullRunRegion(PassRegion{rect.x, 0, rect.x + rect.width, rect.height})};
}

PassRegion interiorInCopy(const PixelRect& rect) {
    return fullRunRegion(PassRegion{0, 0, rect.width, rect.height});
}

namespace {

uint32_t load32(const uint8_t* at) {
    uint32_t v;
    // RGB rows can start at any byte, and memcpy reads a word there without needing alignment.
    std::memcpy(&v, at, 4);
    return v;
}

void store32(uint8_t* at, uint32_t v) {
    std::memcpy(at, &v, 4);
}

// RGB to the core's pixels, four at a time from three 32-bit words (the
// bytes in memory order, little-endian), spare byte 0.
void rgbRowIn(const uint8_t* from, uint32_t* to, uint32_t count) {
    uint32_t i = 0;
    // Takes whole groups of 12 bytes only, so no load reaches past the row's pixels; for a count
    // of 10, two groups run and the loop below does the last two.
    for (; i + 4 <= count; i += 4, from += 12) {
        const uint32_t a = load32(from), b = load32(from + 4), c = load32(from + 8);
        to[i] = a & 0xFFFFFFu;
        // Pixels 1 and 2 straddle two words. Bytes 1 to 12 load as a = 0x04030201, b = 0x08070605,
        // c = 0x0C0B0A09 and give 0x030201, 0x060504, 0x090807 and 0x0C0B0A.
        to[i + 1] = (a >> 24) | ((b & 0xFFFFu) << 8);
        to[i + 2] = (b >> 16) | ((c & 0xFFu) << 16);
        to[i + 3] = c >> 8;
    }
    for (; i < count; ++i, from += 3) {
        to[i] = uint32_t(from[0]) | uint32_t(from[1]) << 8 | uint32_t(from[2]) << 16;
    }
}

void rgbRowOut(const uint32_t* from, uint8_t* to, uint32_t count) {
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4, to += 12) {
        const uint32_t p0 = from[i], p1 = from[i + 1], p2 = from[i + 2], p3 = from[i + 3];
        // The masks and shifts drop each pixel's spare byte, which would otherwise land in a
        // neighbour's colour.
        store32(to, (p0 & 0xFFFFFFu) | (p1 << 24));
        store32(to + 4, ((p1 >> 8) & 0xFFFFu) | (p2 << 16));
        store32(to + 8, ((p2 >> 16) & 0xFFu) | (p3 << 8));
    }
    for (; i < count; ++i, to += 3) {
        to[0] = static_cast<uint8_t>(from[i]);
        to[1] = static_cast<uint8_t>(from[i] >> 8);
        to[2] = static_cast<uint8_t>(from[i] >> 16);
    }
}

void grayRowIn(const uint8_t* from, uint32_t* to, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        // The product repeats the byte three times: 0x80 becomes 0x808080, with byte 3 left 0.
        to[i] = uint32_t(from[i]) * 0x010101u;
    }
}

void grayRowOut(const uint32_t* from, uint8_t* to, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        to[i] = static_cast<uint8_t>(from[i] >> 8);
    }
}

// Gray with alpha: the gray as above, the alpha in the spare byte.
void grayAlphaRowIn(const uint8_t* from, uint32_t* to, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i, from += 2) {
        to[i] = uint32_t(from[0]) * 0x010101u | uint32_t(from[1]) << 24;
    }
}

void grayAlphaRowOut(const uint32_t* from, uint8_t* to, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i, to += 2) {
        to[0] = static_cast<uint8_t>(from[i] >> 8);
        to[1] = static_cast<uint8_t>(from[i] >> 24);
    }
}

}  // namespace

void copyIntoPixels(const ImageShape& shape, const PixelRect& rect, const PixelBuffer& pixels) {
    for (uint32_t row = 0; row < rect.height; ++row) {
        const uint8_t* from = rowOf(shape, rect, row);
        // Steps by the buffer's width, not the rectangle's, so the buffer may be wider.
        uint32_t* to = pixels.pixels + size_t(row) * pixels.width;
        switch (shape.channels) {
            case 1:
                grayRowIn(from, to, rect.width);
                break;
            case 2:
                grayAlphaRowIn(from, to, rect.width);
                break;
            case 3:
                rgbRowIn(from, to, rect.width);
                break;
            default:
                std::memcpy(to, from, size_t(rect.width) * 4);
                break;
        }
    }
}

void copyFromPixels(const PixelBuffer& pixels, const ImageShape& shape, const PixelRect& rect) {
    for (uint32_t row = 0; row < rect.height; ++row) {
        const uint32_t* from = pixels.pixels + size_t(row) * pixels.width;
        uint8_t* to = rowOf(shape, rect, row);
        switch (shape.channels) {
            case 1:
                grayRowOut(from, to, rect.width);
                break;
            case 2:
                grayAlphaRowOut(from, to, rect.width);
                break;
            case 3:
                rgbRowOut(from, to, rect.width);
                break;
            default:
                std::memcpy(to, from, size_t(rect.width) * 4);
                break;
        }
    }
}

void copyRect(const ImageShape& from, const ImageShape& to, const PixelRect& rect) {
    for (uint32_t row = 0; row < rect.height; ++row) {
        // The length comes from one image's channels, which holds for both because they share a
        // layout. The two rows must not overlap.
        std::memcpy(rowOf(to, rect, row), rowOf(from, rect, row),
                    size_t(rect.width) * from.channels);
    }
}
