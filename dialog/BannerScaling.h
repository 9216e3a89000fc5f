// The banner picture at the dialog's scale: its size from the display's
// scale, kept within its frame with the picture's aspect, and a smooth
// (bilinear) scaling of its 32-bit pixels to that size.
#pragma once

#include <cstdint>

struct BannerSize {
    uint32_t width;
    uint32_t height;
};

// The largest size of the picture's aspect that fits the frame: one side
// fills it, the other is rounded to the nearest pixel. A picture that just
// fits keeps its own size.
BannerSize frameFit(uint32_t frameWidth, uint32_t frameHeight, uint32_t pictureWidth,
                    uint32_t pictureHeight);

// The size the banner shows the picture at on a display of dpi dots per
// inch: the picture's own size at 96 (100 %), whatever the frame, so that
// the dialog font's metrics never blur it; at other scales the picture's
// size times dpi / 96, rounded, but never past the frame (frameFit). A dpi
// of 0 (unknown) counts as 96.
BannerSize bannerSize(uint32_t dpi, uint32_t frameWidth, uint32_t frameHeight,
                      uint32_t pictureWidth, uint32_t pictureHeight);

// Scales source (sourceWidth x sourceHeight pixels, rows top down, bytes
// blue, green, red, spare) to dest (destWidth x destHeight) by bilinear
// interpolation between pixel centres, each byte on its own; the edges are
// held. The same size copies the pixels unchanged.
void scaleSmoothly(const uint32_t* source, uint32_t sourceWidth, uint32_t sourceHeight,
                   uint32_t* dest, uint32_t destWidth, uint32_t destHeight);
