// A rectangle of an interleaved 8-bit image as the core's pixels (4 bytes:
// blue, green, red, spare) and back.
//
// The effect changes each of the first three bytes of a pixel alone, from
// the same neighbours, and keeps byte 3. So:
// - RGBA and BGRA go as they are: the order of the colour bytes does not
//   matter to the effect, and alpha (byte 3) is kept by the core. Where the
//   rows allow it the core runs over the caller's memory itself (viewInPlace).
// - RGB goes into blue, green and red, as the module places a document's
//   red, green and blue planes.
// - Gray goes into all three colour bytes and comes back from green: the
//   three end equal, so a gray image gives exactly what the module gives
//   for an RGB document whose three planes hold that gray.
#pragma once

#include "imaging/PassRegion.h"
#include "imaging/PixelBuffer.h"
#include "library/ArgumentChecks.h"

// The core's image for a run over a rectangle, and the region it filters
// (the rectangle's interior).
struct CoreImage {
    PixelBuffer pixels;
    PassRegion region;
};

// Four channels, the first pixel and every row on 4-byte boundaries, the
// rectangle's rows whole in the caller's memory (so with a stride of more
// than a row, not the last row of the image) and a stride of fewer than
// 2^32 pixels: the core can work on the caller's memory.
bool fitsInPlace(const ImageShape& shape, const PixelRect& rect);

// The rectangle's rows of the caller's memory as a PixelBuffer that holds
// no block of its own (never to be released): its width is the stride in
// pixels, so that the rows line up, and region lies in the rectangle's
// columns. Needs fitsInPlace.
CoreImage viewInPlace(const ImageShape& shape, const PixelRect& rect);

// The region for a copy of the rectangle in a buffer of the rectangle's size.
PassRegion regionOfCopy(const PixelRect& rect);

// The rectangle's pixels into the top-left corner of pixels (at least the
// rectangle's size; its width is its row stride), and back.
void copyIntoPixels(const ImageShape& shape, const PixelRect& rect, const PixelBuffer& pixels);
void copyFromPixels(const PixelBuffer& pixels, const ImageShape& shape, const PixelRect& rect);
