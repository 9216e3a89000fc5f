// The banner picture at the dialog's scale: the size that fills its frame
// with the picture's aspect kept, and a smooth (bilinear) scaling of its
// 32-bit pixels to that size.
#pragma once

#include <cstdint>

struct BannerSize {
    uint32_t width;
    uint32_t height;
};

// The largest size of the picture's aspect that fits the frame: one side
// fills it, the other is rounded to the nearest pixel. A picture that just
// fits keeps its own size.
BannerSize bannerSize(uint32_t frameWidth, uint32_t frameHeight, uint32_t pictureWidth,
                      uint32_t pictureHeight);

// Scales source (sourceWidth x sourceHeight pixels, rows top down, bytes
// blue, green, red, spare) to dest (destWidth x destHeight) by bilinear
// interpolation between pixel centres, each byte on its own; the edges are
// held. The same size copies the pixels unchanged.
void scaleSmoothly(const uint32_t* source, uint32_t sourceWidth, uint32_t sourceHeight,
                   uint32_t* dest, uint32_t destWidth, uint32_t destHeight);
