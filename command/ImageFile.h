// Images in and out of files through libvips. An image is read whole into
// one block of four 8-bit bands, the layout the library filters in place
// (gray as gray, gray, gray; RGB with a fourth band of 255; alpha in band
// 4), with the input's metadata (ICC profile, EXIF, XMP and the rest); it
// is written from that block back with the input's bands. So the memory a
// file takes is that block: 4 bytes a pixel (for RGB 1.33 x the decoded
// image, for gray 4 x) and what the coders hold.
#pragma once

#include <cstdint>
#include <string>

#include "command/VipsImageRef.h"

struct ImageInMemory {
    VipsImageRef pixels;  // four bands of 8 bits, in memory
    int bands = 0;        // the file's: 1 gray, 2 gray and alpha, 3 RGB, 4 RGBA
    uint8_t* data() const;
    size_t stride() const;
};

// Reports the share done (0 to 1) of a read or a write.
struct CodingProgress {
    void (*report)(void* context, double fraction);
    void* context;
};

// Reads the file; a truncated or damaged file, one of more than 8 bits per
// sample and one of other bands (CMYK, ...) are refused with error.
bool readImage(const std::string& path, ImageInMemory& image, const CodingProgress& progress,
               std::string& error);

// Writes the image to path (its extension picks the format; saveOptions,
// "[...]" or empty, go to the saver).
bool writeImage(const ImageInMemory& image, const std::string& path, const std::string& saveOptions,
                const CodingProgress& progress, std::string& error);
