/*
 * Builds TIFF and PNG contents in memory, as strings of raw bytes. The tag makers encode values
 * into fields; tiffWithTags merges such fields with its own layout fields and writes header,
 * pixels, long values and directory in that order. pngWithChunk splices one chunk into a finished
 * PNG, and zlibCompressed and srgbProfile can supply its data.
 */
#include "tests/command/HandMadeFiles.h"

#include <vips/vips.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace {

// Least significant byte first: 0x1234 in 2 bytes becomes 34 12.
void putLittle(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out += char(value >> (8 * i) & 0xFF);
    }
}

void putBig(std::string& out, uint32_t value) {
    for (int i = 3; i >= 0; --i) {
        out += char(value >> (8 * i) & 0xFF);
    }
}

}  // namespace

TiffTag tiffShorts(uint16_t tag, const std::vector<uint16_t>& values) {
    TiffTag t{tag, 3, uint32_t(values.size()), ""};
    for (const uint16_t v : values) {
        putLittle(t.value, v, 2);
    }
    return t;
}

TiffTag tiffDoubles(uint16_t tag, const std::vector<double>& values) {
    TiffTag t{tag, 12, uint32_t(values.size()), ""};
    for (const double v : values) {
        // Taken as an integer, the bits go out in file order whatever the host's byte order.
        uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        putLittle(t.value, bits, 8);
    }
    return t;
}

TiffTag tiffText(uint16_t tag, const std::string& text, bool terminated) {
    // The count includes the zero: "ab" gives 3 terminated, 2 without.
    const std::string value = terminated ? text + '\0' : text;
    return TiffTag{tag, 2, uint32_t(value.size()), value};
}

TiffTag tiffBytes(uint16_t tag, const std::string& bytes) {
    return TiffTag{tag, 7, uint32_t(bytes.size()), bytes};
}

std::string tiffWithTags(const Pixels& pixels, const std::vector<TiffTag>& extra) {
    const bool rgb = pixels.bands == 3;
    std::string file = "II*";
    file += '\0';
    putLittle(file, 0, 4);  // the directory's offset, set below
    // This is 8: four bytes of signature and four of offset come before the pixels.
    const uint32_t strip = uint32_t(file.size());
    file.append(pixels.bytes.begin(), pixels.bytes.end());
    std::vector<TiffTag> tags = {
        tiffShorts(256, {uint16_t(pixels.width)}),
        tiffShorts(257, {uint16_t(pixels.height)}),
        rgb ? tiffShorts(258, {8, 8, 8}) : tiffShorts(258, {8}),
        tiffShorts(259, {1}),
        tiffShorts(262, {uint16_t(rgb ? 2 : 1)}),
        TiffTag{273, 4, 1, ""},
        tiffShorts(277, {uint16_t(pixels.bands)}),
        tiffShorts(278, {uint16_t(pixels.height)}),
        TiffTag{279, 4, 1, ""},
    };
    // Indices 5 and 8 hold only until extra is added and the list sorted, so the strip's offset
    // and length go in first.
    putLittle(tags[5].value, strip, 4);
    putLittle(tags[8].value, pixels.bytes.size(), 4);
    tags.insert(tags.end(), extra.begin(), extra.end());
    // Stable, so an extra field with a built-in field's tag comes after it.
    std::stable_sort(tags.begin(), tags.end(),
                     [](const TiffTag& a, const TiffTag& b) { return a.tag < b.tag; });
    // Values longer than four bytes lie outside the directory, at even
    // offsets.
    std::vector<std::string> fields;
    for (const TiffTag& t : tags) {
        std::string field;
        // One SHORT is padded from 2 bytes to 4 and stays in the entry; RGB's three sample sizes
        // take 6, so their entry holds an offset.
        if (t.value.size() <= 4) {
            field = t.value + std::string(4 - t.value.size(), '\0');
        } else {
            file.resize(file.size() + file.size() % 2, '\0');
            putLittle(field, file.size(), 4);
            file += t.value;
        }
        fields.push_back(field);
    }
    file.resize(file.size() + file.size() % 2, '\0');
    // Known only once the long values are placed; it replaces the zero in bytes 4 to 7.
    const uint32_t directory = uint32_t(file.size());
    for (int i = 0; i < 4; ++i) {
        file[size_t(4 + i)] = char(directory >> (8 * i) & 0xFF);
    }
    putLittle(file, tags.size(), 2);
    for (size_t i = 0; i < tags.size(); ++i) {
        putLittle(file, tags[i].tag, 2);
        putLittle(file, tags[i].type, 2);
        putLittle(file, tags[i].count, 4);
        file += fields[i];
    }
    putLittle(file, 0, 4);  // no next directory
    return file;
}

std::string pngWithChunk(const std::string& png, const std::string& type, const std::string& data,
                         bool rightChecksum) {
    std::string chunk;
    putBig(chunk, uint32_t(data.size()));
    chunk += type + data;
    // The checksum covers type and data but not the length.
    const std::string covered = type + data;
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(covered.data()), uInt(covered.size()));
    putBig(chunk, uint32_t(rightChecksum ? crc : crc ^ 1));
    // png must contain IDAT; the chunk goes before the 4 length bytes that precede this name.
    const size_t idat = png.find("IDAT");
    return png.substr(0, idat - 4) + chunk + png.substr(idat - 4);
}

std::string zlibCompressed(const std::string& data) {
    // A worst-case size; compress replaces it with the length written.
    uLongf size = compressBound(uLong(data.size()));
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(data.data()),
             uLong(data.size()));
    out.resize(size);
    return out;
}

std::string srgbProfile() {
    VipsBlob* blob = nullptr;
    if (vips_profile_load("srgb", &blob, nullptr) != 0) {
        return "";
    }
    size_t length = 0;
    const void* data = vips_blob_get(blob, &length);
    // The blob owns the bytes, so they are copied before it is released.
    std::string profile(static_cast<const char*>(data), length);
    vips_area_unref(VIPS_AREA(blob));
    return profile;
}
