// A rectangle of an interleaved 8-bit image as the core's pixels (4 bytes:
// blue, green, red, spare) and back.
//
// The effect changes each of the first three bytes of a pixel alone, from
// the same neighbours, and keeps byte 3. So the order of the colour bytes
// does not matter to the effect:
// - RGBA and BGRA go as they are, and alpha (byte 3) is kept by the core.
//   Where the rows allow it the core runs over the caller's memory itself
//   (viewInPlace).
// - RGB goes into bytes 0 to 2 as it lies, with a spare byte of 0: the
//   module's order (blue, green, red) would give each channel the same
//   values.
// - Gray goes into all three colour bytes and comes back from green: the
//   three end equal, so a gray image gives exactly what the module gives
//   for an RGB document whose three planes hold that gray. Gray with alpha
//   goes the same way, its alpha in byte 3.
#pragma once

#include "imaging/PassRegion.h"
#include "imaging/PixelBuffer.h"
#include "imaging/PixelView.h"
#include "library/ArgumentChecks.h"

// The core's rows for a run over a rectangle, and the region it filters
// (the rectangle's interior).
struct CoreImage {
    PixelRows rows;
    PassRegion region;
};

// Four channels, the first pixel and every row on 4-byte boundaries and a
// stride of fewer than 2^32 pixels: the core reads and writes the caller's
// memory where it lies, the full run (which touches the rectangle's pixels
// alone) and the window passes alike. The full run steps its rows with a
// 32-bit stride; rows further apart go through a copy.
bool coreRunsInPlace(const ImageShape& shape);

// The image's rows as the core's rows. Needs coreRunsInPlace.
PixelRows rowsInPlace(const ImageShape& shape);

// The rectangle's rows of the caller's memory as the core's rows (from the
// rectangle's first row), and the region in the rectangle's columns. Needs
// coreRunsInPlace.
CoreImage viewInPlace(const ImageShape& shape, const PixelRect& rect);

// The rectangle's interior, the region the full run filters, in a copy of
// the rectangle (a buffer of its size); empty when the rectangle has fewer
// than three rows or columns.
PassRegion interiorInCopy(const PixelRect& rect);

// The rectangle's pixels into the top-left corner of pixels (at least the
// rectangle's size; its width is its row stride), and back.
void copyIntoPixels(const ImageShape& shape, const PixelRect& rect, const PixelBuffer& pixels);
void copyFromPixels(const PixelBuffer& pixels, const ImageShape& shape, const PixelRect& rect);

// The rectangle's bytes from one image into another of the same layout (each
// with its own stride), channels and alpha alike.
void copyRect(const ImageShape& from, const ImageShape& to, const PixelRect& rect);
