// The checks of the public interface's arguments, each failure with its
// status. Every size a caller passes is combined with checked arithmetic, so
// that no value makes a product or a sum wrap.
#pragma once

#include <cstddef>
#include <cstdint>

#include "library/kelvorin.h"

// An image whose description passed checkImage: its rows of `channels`
// bytes a pixel, `stride` bytes apart, lie in addressable memory.
struct ImageShape {
    uint8_t* pixels;
    uint32_t width;
    uint32_t height;
    size_t stride;
    kelvorin_layout layout;
    unsigned channels;
};

// A rectangle that lies inside its image and is not empty.
struct PixelRect {
    uint32_t x;
    uint32_t y;
    uint32_t width;
    uint32_t height;
};

// NULL_ARGUMENT, BAD_LAYOUT, BAD_SIZE or BAD_STRIDE, in that order of
// precedence; fills shape when it returns KELVORIN_OK.
kelvorin_status checkImage(const kelvorin_image* image, ImageShape& shape);

// BAD_RECT for an empty rectangle or one reaching past the image; null
// stands for the whole image.
kelvorin_status checkRect(const kelvorin_rect* rect, uint32_t width, uint32_t height,
                          PixelRect& area);
kelvorin_status checkRect(const kelvorin_rect* rect, const ImageShape& shape, PixelRect& area);

// BAD_SETTINGS for light or dark outside 0..32, a method other than 1 or 2,
// or for method 2 a random state that the module's source never reaches
// (one whose words cannot be jumped ahead).
kelvorin_status checkSettings(const kelvorin_settings& settings);
