/*
 * Makes repeatable test pixels, runs the library over such pixels in place, and searches a
 * screenshot for an image. Rows are packed without padding, so each offset and stride follows from
 * the width and channel count alone. The functions share no state, so the sizes passed along must
 * match the buffers.
 */
#include "tests/support/FrontPixels.h"

#include <cstddef>
#include <cstring>

namespace frontpixels {

std::vector<uint8_t> noise(int width, int height, int channels) {
    // Nonzero for 1 to 4 channels: a zero xorshift state would stay zero.
    uint32_t state = 2463534242u + static_cast<uint32_t>(channels);
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * channels);
    size_t i = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                state ^= state << 13;
                state ^= state >> 17;
                state ^= state << 5;
                // Blocks of 7 by 5 pixels get a base of 0, 90 or 180; with up to 59 added the sum
                // never passes 239. At x 7, y 5, channel 0 the base is (1 + 1 + 0) % 3 * 90 = 180.
                const int shape = ((x / 7 + y / 5 + c) % 3) * 90;
                pixels[i++] = static_cast<uint8_t>((shape + static_cast<int>(state % 60)) % 256);
            }
        }
    }
    return pixels;
}

kelvorin_status filter(std::vector<uint8_t>& pixels, int width, int height, int channels,
                       const kelvorin_rect* rect, int light, int dark, int method) {
    static const kelvorin_layout layouts[] = {KELVORIN_GRAY, KELVORIN_GRAY_ALPHA, KELVORIN_RGB,
                                              KELVORIN_RGBA};
    // Must precede the lookup of layouts[channels - 1].
    if (channels < 1 || channels > 4) {
        return KELVORIN_ERROR_BAD_LAYOUT;
    }
    const kelvorin_image image{
        pixels.data(), static_cast<uint32_t>(width), static_cast<uint32_t>(height),
        static_cast<size_t>(width) * static_cast<size_t>(channels), layouts[channels - 1]};
    kelvorin_settings settings;
    kelvorin_settings_init(&settings);
    settings.light = light;
    settings.dark = dark;
    settings.method = method;
    return kelvorin_filter(&image, rect, &settings);
}

bool shownIn(const uint8_t* shot, int shotWidth, int shotHeight, const uint8_t* image, int width,
             int height) {
    const size_t row = static_cast<size_t>(width) * 3;
    // An image larger than the shot leaves no position to try, so the result is false.
    for (int top = 0; top + height <= shotHeight; ++top) {
        for (int left = 0; left + width <= shotWidth; ++left) {
            bool all = true;
            for (int y = 0; y < height && all; ++y) {
                const uint8_t* at = shot + (static_cast<size_t>(top + y) * shotWidth + left) * 3;
                all = std::memcmp(at, image + static_cast<size_t>(y) * row, row) == 0;
            }
            if (all) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace frontpixels
