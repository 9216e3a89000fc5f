// Files made byte by byte, of kinds libvips' savers never write: a TIFF with
// tags of its own, a PNG with a chunk of its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/command/TestImages.h"

// One field of a TIFF directory: its values as the file holds them (little
// endian), count of them of the type's size.
struct TiffTag {
    uint16_t tag;
    uint16_t type;  // 1 BYTE, 2 ASCII, 3 SHORT, 4 LONG, 7 UNDEFINED, 12 DOUBLE
    uint32_t count;
    std::string value;
};
TiffTag tiffShorts(uint16_t tag, const std::vector<uint16_t>& values);
TiffTag tiffDoubles(uint16_t tag, const std::vector<double>& values);
// Text with its terminating zero, or without it when unterminated.
TiffTag tiffText(uint16_t tag, const std::string& text, bool terminated = true);
TiffTag tiffBytes(uint16_t tag, const std::string& bytes);  // UNDEFINED

// An uncompressed little-endian TIFF of gray or RGB pixels in one strip,
// with the fields that lay them out and extra (any order: the directory is
// sorted).
std::string tiffWithTags(const Pixels& pixels, const std::vector<TiffTag>& extra);

// png (a whole file) with a chunk of the type and data before its first
// IDAT, its checksum right or wrong.
std::string pngWithChunk(const std::string& png, const std::string& type, const std::string& data,
                         bool rightChecksum = true);
// data in zlib's format, as PNG's compressed chunks hold it.
std::string zlibCompressed(const std::string& data);
// libvips' built-in sRGB profile.
std::string srgbProfile();
