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

#include "imaging/PixelBuffer.h"
#include "library/ArgumentChecks.h"

// Four channels, the first pixel and every row on 4-byte boundaries, and
// the view within the core's size limit: the core can work on the caller's
// memory.
bool fitsInPlace(const ImageShape& shape, const PixelRect& rect);

// The rectangle of the caller's memory as a PixelBuffer that holds no block
// of its own (never to be released): its pixel (0, 0) is the rectangle's
// top-left pixel and its width the stride in pixels, so that the rows line
// up; of the last row only the rectangle's pixels exist. Needs fitsInPlace.
PixelBuffer viewInPlace(const ImageShape& shape, const PixelRect& rect);

// The rectangle's pixels into the top-left corner of pixels (at least the
// rectangle's size), and back.
void copyIntoPixels(const ImageShape& shape, const PixelRect& rect, PixelBuffer& pixels);
void copyFromPixels(const PixelBuffer& pixels, const ImageShape& shape, const PixelRect& rect);
