// What the checkers of the plug-ins share (the GIMP 2.10 plug-in's, the
// GEGL operation's): the noise they give the filter, the library's result
// over the same interleaved pixels, and whether an image is shown one pixel
// to one in a screenshot.
#pragma once

#include <cstdint>
#include <vector>

#include "library/kelvorin.h"

namespace frontpixels {

// Noise over a few smooth shapes, every channel its own: each iteration
// changes many pixels, and alpha (where there is one) takes every value.
// `channels` 1 gray, 2 gray with alpha, 3 RGB, 4 RGBA.
std::vector<uint8_t> noise(int width, int height, int channels);

// The library's run in place over packed pixels of `channels` channels,
// within rect (null: all of them).
kelvorin_status filter(std::vector<uint8_t>& pixels, int width, int height, int channels,
                       const kelvorin_rect* rect, int light, int dark, int method);

// Whether the packed RGB image is found anywhere in the packed RGB shot.
bool shownIn(const uint8_t* shot, int shotWidth, int shotHeight, const uint8_t* image, int width,
             int height);

}  // namespace frontpixels
