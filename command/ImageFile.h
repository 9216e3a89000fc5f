// Image files through libvips, streamed: an input is opened for reading as
// its pixels are asked for (sequentially, so that JPEG and PNG decode as
// the pipeline above them goes down the image), and an output is written
// from a pipeline as libvips computes it, so that nothing holds the whole
// image but what a coder itself needs (WebP decodes whole images).
#pragma once

#include <string>

#include "command/VipsImageRef.h"
#include "command/VipsMessages.h"

// Reports the share done (0 to 1) of a write.
struct CodingProgress {
    void (*report)(void* context, double fraction);
    void* context;
};

// Opens the file and checks its header: an image of 8 bits per sample,
// gray, gray with alpha, RGB or RGBA, of one page. Other sample formats,
// other bands (CMYK, ...), coded pixels and files of several pages are
// refused with error. A damaged file is found as its pixels are read (a
// truncated or damaged file fails the write, never gives grey).
VipsImageRef openImage(const std::string& path, FileMessages& messages, std::string& error);

// Starts the decoder of an image openImage gave: asks for its first pixel,
// for which libvips' loaders do their first work (WebP's decodes the whole
// image). False with error when the decoder fails.
bool startDecoder(VipsImage* image, FileMessages& messages, std::string& error);

// Whether libvips decodes the image with its JPEG loader.
bool decodedAsJpeg(VipsImage* image);

// Writes image (of the input's bands, with its metadata) to path, whose
// extension picks the format; saveOptions, "[...]" or empty, go to the
// saver. Reports progress as libvips computes the image. On failure,
// libvips' reason is in error; path may then hold part of the image.
bool writeImage(VipsImage* image, const std::string& path, const std::string& saveOptions,
                const CodingProgress& progress, FileMessages& messages, std::string& error);
