#include "library/InterleavedPixels.h"

#include <cstring>

namespace {

uint8_t* rowOf(const ImageShape& shape, const PixelRect& rect, uint32_t row) {
    return shape.pixels + size_t(rect.y + row) * shape.stride + size_t(rect.x) * shape.channels;
}

uint8_t* pixelRow(const PixelBuffer& pixels, uint32_t row) {
    return reinterpret_cast<uint8_t*>(pixels.pixels + size_t(row) * pixels.width);
}

}  // namespace

bool fitsInPlace(const ImageShape& shape) {
    return shape.channels == 4 && shape.stride % 4 == 0 &&
           reinterpret_cast<uintptr_t>(shape.pixels) % 4 == 0 && shape.stride / 4 <= UINT32_MAX;
}

CoreImage viewInPlace(const ImageShape& shape, const PixelRect& rect) {
    CoreImage image{};
    image.rows.pixels = reinterpret_cast<uint32_t*>(shape.pixels + size_t(rect.y) * shape.stride);
    image.rows.stride = shape.stride / 4;
    image.region = fullRunRegion(PassRegion{rect.x, 0, rect.x + rect.width, rect.height});
    return image;
}

PassRegion regionOfCopy(const PixelRect& rect) {
    return fullRunRegion(PassRegion{0, 0, rect.width, rect.height});
}

void copyIntoPixels(const ImageShape& shape, const PixelRect& rect, const PixelBuffer& pixels) {
    for (uint32_t row = 0; row < rect.height; ++row) {
        const uint8_t* from = rowOf(shape, rect, row);
        uint8_t* to = pixelRow(pixels, row);
        switch (shape.channels) {
            case 1:
                for (uint32_t i = 0; i < rect.width; ++i, ++from, to += 4) {
                    to[0] = to[1] = to[2] = from[0];
                    to[3] = 0;
                }
                break;
            case 3:
                for (uint32_t i = 0; i < rect.width; ++i, from += 3, to += 4) {
                    to[0] = from[2];
                    to[1] = from[1];
                    to[2] = from[0];
                    to[3] = 0;
                }
                break;
            default:
                std::memcpy(to, from, size_t(rect.width) * 4);
                break;
        }
    }
}

void copyFromPixels(const PixelBuffer& pixels, const ImageShape& shape, const PixelRect& rect) {
    for (uint32_t row = 0; row < rect.height; ++row) {
        const uint8_t* from = pixelRow(pixels, row);
        uint8_t* to = rowOf(shape, rect, row);
        switch (shape.channels) {
            case 1:
                for (uint32_t i = 0; i < rect.width; ++i, from += 4, ++to) {
                    to[0] = from[1];
                }
                break;
            case 3:
                for (uint32_t i = 0; i < rect.width; ++i, from += 4, to += 3) {
                    to[0] = from[2];
                    to[1] = from[1];
                    to[2] = from[0];
                }
                break;
            default:
                std::memcpy(to, from, size_t(rect.width) * 4);
                break;
        }
    }
}
