// Image files for the command's tests, made and read back with libvips, and
// the library's result on their pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/kelvorin.h"

struct Pixels {
    uint32_t width = 0;
    uint32_t height = 0;
    int bands = 0;               // 1 gray, 2 gray and alpha, 3 RGB, 4 RGBA
    std::vector<uint8_t> bytes;  // interleaved, rows without gaps
    bool operator==(const Pixels& other) const {
        return width == other.width && height == other.height && bands == other.bands &&
               bytes == other.bytes;
    }
};

// Smooth noise (so that the iterations change many pixels); alpha, when
// there is one, a ramp of its own.
Pixels noiseImage(uint32_t width, uint32_t height, int bands, uint32_t seed);

struct Metadata {
    bool icc = false;    // libvips' built-in sRGB profile
    std::string xmp;     // an XMP packet, or empty
    std::string artist;  // the EXIF Artist tag, or empty
};

// Saves pixels to path (save options in brackets allowed); false on failure.
bool saveImage(const Pixels& pixels, const std::string& path, const Metadata& metadata = {});
// A 16-bit RGB image.
bool saveSixteenBitImage(uint32_t width, uint32_t height, const std::string& path);
// A TIFF of `pages` pages of pixels' size each.
bool saveMultiPageTiff(const Pixels& pixels, int pages, const std::string& path);
// Writes the first `fraction` of the file from's bytes to to.
bool cutFile(const std::string& from, const std::string& to, double fraction);

Pixels loadImage(const std::string& path);

// What libvips decodes from a file with its default options (never failing
// on a warning), and the first of its warnings of damage or errors
// meanwhile, up to the decoder's close: "" when it decoded the file without
// a word, or with only the warnings that the command's list holds harmless
// (command/HarmlessWarnings.h).
struct WatchedDecoding {
    Pixels pixels;  // empty when libvips could not decode it; bands -1 unless 8-bit
    std::string trouble;
};
WatchedDecoding decodeWatched(const std::string& path);

// The file's bytes, and a file of bytes.
std::string fileBytes(const std::string& path);
bool writeBytes(const std::string& path, const std::string& bytes);
// The loader libvips picks for the file ("pngload", "jpegload", ...), or "".
std::string loaderOf(const std::string& path);
// The file's ICC profile and XMP packet as libvips reads them ("" if none).
std::string iccOf(const std::string& path);
std::string xmpOf(const std::string& path);
// The EXIF Artist tag as libvips reads it ("" if none).
std::string exifArtistOf(const std::string& path);

// The library's result on the pixels: gray through the gray layout (alpha
// as it is), RGB and RGBA through theirs.
Pixels libraryResult(const Pixels& pixels, const kelvorin_settings& settings,
                     const kelvorin_rect* rect);

void startVips();
