// The rectangle of pixels that one run of the light and dark passes
// processes. A processed pixel has all eight neighbours inside the image and
// inside the filter area, so the image border and the edge of a selection
// are kept as they are.
#pragma once

#include <cstdint>

// Columns left..right-1 and rows top..bottom-1; empty when either span is.
struct PassRegion {
    uint32_t left;
    uint32_t top;
    uint32_t right;
    uint32_t bottom;

    bool empty() const { return right <= left || bottom <= top; }
    uint32_t width() const { return empty() ? 0 : right - left; }
    uint32_t height() const { return empty() ? 0 : bottom - top; }
    uint64_t pixelCount() const { return uint64_t(width()) * height(); }
};

// The smallest preview window (and preview buffer), columns and rows; a
// larger preview control gets a window of its own size.
constexpr uint32_t kPreviewSize = 192;

// The part of the rectangle [left, right) x [top, bottom) that lies inside a
// width x height image.
PassRegion clipToImage(int64_t left, int64_t top, int64_t right, int64_t bottom, uint32_t width,
                       uint32_t height);

// A full run: the interior of filterArea (which lies inside the image).
PassRegion fullRunRegion(const PassRegion& filterArea);

// A preview run for a windowWidth x windowHeight window whose top-left pixel
// is (windowLeft, windowTop): as many columns and rows as the window, one
// pixel to the right of and below it (columns windowLeft + 1 up to
// windowLeft + windowWidth + 1), within the interior of filterArea.
PassRegion previewRunRegion(const PassRegion& filterArea, uint32_t windowLeft, uint32_t windowTop,
                            uint32_t windowWidth, uint32_t windowHeight);
