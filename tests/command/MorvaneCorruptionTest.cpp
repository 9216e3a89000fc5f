// The command on damaged files: for each format it reads, a small file with
// bytes changed at one place at a time, in its headers, its compressed data
// and at its end. Each damaged file either fails (exit 1, a message naming
// it, nothing left behind) or gives exit 0 with the library's result on
// exactly what libvips decodes from it without a warning of damage: a change
// that no decoder can notice (most of a JPEG's data, any of an uncompressed
// TIFF's) passes, one that a decoder notices never does. The outcomes go to
// the test's log as a table. And the other side: undamaged files whose
// decoders warn all the same (a GeoTIFF's tags, a PNG's odd profile) are
// filtered, while a warning near those that is damage still fails its file.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/command/CommandFolder.h"
#include "tests/command/CommandRun.h"
#include "tests/command/HandMadeFiles.h"
#include "tests/command/TestImages.h"

namespace fs = std::filesystem;

namespace {

using MorvaneCorruption = CommandFolder;

// Bytes [at, at + length) of a file, named for the part of the format they
// lie in.
struct Place {
    std::string what;
    size_t at;
    size_t length;
};

uint32_t bigEndian(const std::string& b, size_t at, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        value = value << 8 | uint8_t(b[at + size_t(i)]);
    }
    return value;
}

uint32_t littleEndian(const std::string& b, size_t at, int bytes) {
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        value = value << 8 | uint8_t(b[at + size_t(i)]);
    }
    return value;
}

// `count` single bytes spread over [from, to).
void spread(std::vector<Place>& places, const std::string& what, size_t from, size_t to,
            int count) {
    for (int i = 1; i <= count; ++i) {
        places.push_back(Place{what + " " + std::to_string(i) + "/" + std::to_string(count + 1),
                               from + (to - from) * size_t(i) / size_t(count + 1), 1});
    }
}

std::vector<Place> pngPlaces(const std::string& b) {
    std::vector<Place> places = {{"signature", 1, 1}};
    bool idat = false;
    bool ancillary = false;
    for (size_t at = 8; at + 12 <= b.size();) {
        const size_t length = bigEndian(b, at, 4);
        const std::string type = b.substr(at + 4, 4);
        const size_t data = at + 8;
        const size_t crc = data + length;
        if (crc + 4 > b.size()) {
            break;
        }
        if (type == "IHDR") {
            places.insert(places.end(), {{"IHDR width", data + 3, 1},
                                         {"IHDR colour type", data + 9, 1},
                                         {"IHDR checksum", crc + 3, 1}});
        } else if (type == "IDAT" && !idat) {
            idat = true;
            places.push_back({"IDAT zlib header", data, 1});
            spread(places, "IDAT data", data + 2, crc - 4, 3);
            places.insert(places.end(), {{"IDAT Adler-32", crc - 1, 1}, {"IDAT checksum", crc, 1}});
        } else if (type == "IEND") {
            places.push_back({"IEND checksum", crc + 3, 1});
        } else if (type[0] >= 'a' && type[0] <= 'z' && !ancillary) {
            ancillary = true;
            places.push_back({type + " checksum", crc + 3, 1});
        }
        at = crc + 4;
    }
    return places;
}

std::vector<Place> jpegPlaces(const std::string& b) {
    std::vector<Place> places = {{"SOI marker", 1, 1}};
    bool table = false;
    bool huffman = false;
    for (size_t at = 2; at + 4 <= b.size() && uint8_t(b[at]) == 0xFF;) {
        const uint8_t marker = uint8_t(b[at + 1]);
        const size_t end = at + 2 + bigEndian(b, at + 2, 2);
        if (end > b.size()) {
            break;
        }
        if (marker == 0xDB && !table) {
            table = true;
            places.push_back({"DQT table", at + 15, 1});
        } else if (marker == 0xC4 && !huffman) {
            huffman = true;
            places.push_back({"DHT counts", at + 7, 1});
        } else if (marker == 0xC0 || marker == 0xC2) {
            places.insert(places.end(), {{"SOF height", at + 6, 1}, {"SOF sampling", at + 11, 1}});
        } else if (marker == 0xDA) {
            places.push_back({"SOS tables", at + 6, 1});
            spread(places, "scan data", end, b.size() - 2, 3);
            places.insert(places.end(), {{"scan data, 20 bytes", (end + b.size()) / 2, 20},
                                         {"last scan byte", b.size() - 3, 1},
                                         {"EOI marker", b.size() - 1, 1}});
            break;
        }
        at = end;
    }
    return places;
}

std::vector<Place> tiffPlaces(const std::string& b) {
    std::vector<Place> places = {
        {"byte order", 0, 1}, {"magic number", 2, 1}, {"IFD offset", 4, 1}};
    const size_t ifd = littleEndian(b, 4, 4);
    if (ifd + 2 > b.size()) {
        return places;
    }
    places.push_back({"IFD entry count", ifd, 1});
    const struct {
        uint32_t tag;
        const char* name;
    } tags[] = {{256, "ImageWidth"},      {257, "ImageLength"},  {258, "BitsPerSample"},
                {259, "Compression"},     {262, "Photometric"},  {273, "StripOffsets"},
                {277, "SamplesPerPixel"}, {278, "RowsPerStrip"}, {279, "StripByteCounts"},
                {282, "XResolution"},     {317, "Predictor"}};
    const size_t entries = littleEndian(b, ifd, 2);
    for (size_t entry = ifd + 2; entry < ifd + 2 + 12 * entries && entry + 12 <= b.size();
         entry += 12) {
        for (const auto& tag : tags) {
            if (littleEndian(b, entry, 2) == tag.tag) {
                places.push_back({std::string(tag.name) + " value", entry + 8, 1});
            }
        }
        if (littleEndian(b, entry, 2) == 282) {
            places.push_back({"XResolution type", entry + 2, 1});
        }
    }
    // libvips writes the strips between the header and the IFD.
    spread(places, "strip data", 8, ifd, 3);
    places.push_back({"last byte", b.size() - 1, 1});
    return places;
}

std::vector<Place> webpPlaces(const std::string& b) {
    std::vector<Place> places = {{"RIFF size", 4, 1}, {"WEBP name", 9, 1}};
    for (size_t at = 12; at + 8 <= b.size();) {
        const std::string name = b.substr(at, 4);
        const size_t data = at + 8;
        const size_t size = littleEndian(b, at + 4, 4);
        if (data + size > b.size()) {
            break;
        }
        places.push_back({name + " chunk size", at + 4, 1});
        if (name == "VP8 ") {
            places.insert(places.end(), {{"VP8 frame tag", data, 1},
                                         {"VP8 start code", data + 3, 1},
                                         {"VP8 width", data + 6, 1}});
            spread(places, "VP8 data", data + 10, data + size, 3);
        } else if (name == "VP8L") {
            places.insert(places.end(),
                          {{"VP8L signature", data, 1}, {"VP8L size bits", data + 1, 1}});
            spread(places, "VP8L data", data + 5, data + size, 3);
        }
        at = data + size + size % 2;
    }
    places.push_back({"last byte", b.size() - 1, 1});
    return places;
}

struct Format {
    const char* name;  // in the table and the files' names
    const char* save;  // the clean file's name, with save options
    std::vector<Place> (*places)(const std::string& bytes);
};

std::string cell(const std::string& text, size_t width) {
    std::string line = text.substr(0, text.find('\n'));
    return line.size() <= width ? line : line.substr(0, width - 3) + "...";
}

TEST_F(MorvaneCorruption, ADamagedFileFailsOrGivesWhatItsDecoderGivesWithoutAWarning) {
    const Format formats[] = {
        {"png", "clean.png", pngPlaces},
        {"jpeg", "clean.jpg", jpegPlaces},
        {"tiff", "clean.tif", tiffPlaces},
        {"tiff-deflate", "clean.tif[compression=deflate,predictor=horizontal]", tiffPlaces},
        {"tiff-jpeg", "clean.tif[compression=jpeg]", tiffPlaces},
        {"webp", "clean.webp", webpPlaces},
        {"webp-lossless", "clean.webp[lossless]", webpPlaces},
    };
    const kelvorin_settings settings = settingsOf(8, 8, 1);
    std::printf("%-13s %-22s %5s %3s  %-36s  %s\n", "format", "changed", "at", "of",
                "libvips alone", "morvane");
    for (const Format& format : formats) {
        const std::string save = format.save;
        const std::string clean = save.substr(0, save.find('['));
        const std::string extension = fs::path(clean).extension().string();
        ASSERT_TRUE(saveImage(noiseImage(64, 48, 3, 21), path(save)));
        const std::string bytes = fileBytes(path(clean));
        fs::remove(path(clean));
        const std::vector<Place> places = format.places(bytes);
        ASSERT_GE(places.size(), 8u) << format.name;
        int failed = 0;
        for (size_t i = 0; i < places.size(); ++i) {
            const Place& place = places[i];
            const std::string name = std::string(format.name) + "-" + std::to_string(i) + extension;
            SCOPED_TRACE(name + ": " + place.what);
            std::string damaged = bytes;
            for (size_t k = place.at; k < place.at + place.length && k < damaged.size(); ++k) {
                damaged[k] = char(damaged[k] ^ 0x5A);
            }
            ASSERT_TRUE(writeBytes(path(name), damaged));
            const WatchedDecoding decoding = decodeWatched(path(name));
            const CommandResult run = runMorvane({"--threads", "4", name, "-o", "out.png"}, folder);

            EXPECT_EQ(run.errors.find("Sanitizer"), std::string::npos) << run.errors;
            std::string outcome;
            if (run.status == 0) {
                // Passed as good: only what libvips decodes without a word,
                // filtered.
                EXPECT_EQ(decoding.trouble, "");
                EXPECT_GE(decoding.pixels.bands, 1);
                EXPECT_LE(decoding.pixels.bands, 4);
                EXPECT_TRUE(loadImage(path("out.png")) ==
                            libraryResult(decoding.pixels, settings, nullptr));
                outcome = "exit 0: the decoding filtered";
                fs::remove(path("out.png"));
            } else {
                ++failed;
                EXPECT_EQ(run.status, 1) << run.errors;
                const std::string named = "morvane: " + name + ": ";
                const size_t at = run.errors.find(named);
                EXPECT_NE(at, std::string::npos) << run.errors;
                outcome =
                    "exit " + std::to_string(run.status) + ": " +
                    (at == std::string::npos ? run.errors : run.errors.substr(at + named.size()));
            }
            // Nothing else left: no output of a failure, no temporary file.
            EXPECT_EQ(files(), std::vector<std::string>{name});
            const std::string alone = decoding.pixels.bytes.empty() ? "fails: "
                                      : decoding.trouble.empty()    ? "decodes, no warning"
                                                                    : "warns: ";
            std::printf("%-13s %-22s %5zu %3zu  %-36s  %s\n", format.name,
                        cell(place.what, 22).c_str(), place.at, place.length,
                        cell(alone + decoding.trouble, 36).c_str(), cell(outcome, 90).c_str());
            fs::remove(path(name));
        }
        std::printf("%-13s %d of %zu damaged files failed, the others gave their decoding\n",
                    format.name, failed, places.size());
    }
}

// libtiff's and libpng's words of files their writers made so, which hold
// their pixels whole; and, beside them, words of damage that look alike.
TEST_F(MorvaneCorruption, WarningsThatUndamagedFilesGiveLeaveThemFiltered) {
    const Pixels rgb = noiseImage(64, 48, 3, 5);
    ASSERT_TRUE(saveImage(rgb, path("plain.png")));
    const std::string png = fileBytes(path("plain.png"));
    fs::remove(path("plain.png"));
    // libvips' sRGB profile, its PCS illuminant D65's instead of D50's.
    std::string profile = srgbProfile();
    ASSERT_GT(profile.size(), 80u);
    const uint8_t d65[12] = {0, 0, 0xF3, 0x51, 0, 1, 0, 0, 0, 1, 0x16, 0xCC};
    profile.replace(68, 12, reinterpret_cast<const char*>(d65), 12);
    const auto bigEndianBytes = [](uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16 & 0xFF), char(v >> 8 & 0xFF),
                           char(v & 0xFF)};
    };
    const std::string sRgb = pngWithChunk(png, "sRGB", std::string(1, '\0'));

    struct Case {
        const char* name;
        std::string bytes;
        int status;
        const char* words;  // in the errors, once
    };
    const Case cases[] = {
        // GeoTIFF's scale, tie point and keys, GDAL's metadata, a scanner's
        // private bytes.
        {"geotiff.tif",
         tiffWithTags(rgb, {tiffDoubles(33550, {0.5, 0.5, 0}),
                            tiffDoubles(33922, {0, 0, 0, 350000, 5600000, 0}),
                            tiffShorts(34735, {1, 1, 0, 1, 1024, 0, 1, 1}),
                            tiffText(42112, "<GDALMetadata/>"), tiffBytes(65000, "scanner")}),
         0, "geotiff.tif: Unknown field with tag 33550 (0x830e) encountered"},
        {"software.tif", tiffWithTags(rgb, {tiffText(305, "Scanner 2.1", false)}), 0,
         "software.tif: ASCII value for tag \"Software\" does not end in null byte"},
        {"profile.png",
         pngWithChunk(png, "iCCP", std::string("ICC Profile\0\0", 13) + zlibCompressed(profile)), 0,
         "profile.png: iCCP: profile 'ICC Profile': 0h: PCS illuminant is not D50"},
        {"gamma.png", pngWithChunk(sRgb, "gAMA", bigEndianBytes(100000)), 0,
         "gamma.png: gAMA: gamma value does not match sRGB"},
        // A tag no private one, transparency that does not fit the image,
        // a chunk whose checksum fails: damage, or no telling it from damage.
        {"tag.tif", tiffWithTags(rgb, {tiffBytes(30000, "x")}), 1,
         "tag.tif: cannot read: Unknown field with tag 30000 (0x7530) encountered"},
        {"transparency.png", pngWithChunk(png, "tRNS", std::string("\0\1\0\1", 4)), 1,
         "transparency.png: cannot read: tRNS: invalid"},
        {"checksum.png", pngWithChunk(png, "gAMA", bigEndianBytes(45455), false), 1,
         "checksum.png: cannot read: gAMA: CRC error"},
    };
    const kelvorin_settings settings = settingsOf(8, 8, 1);
    const Pixels expected = libraryResult(rgb, settings, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeBytes(path(c.name), c.bytes));
        const CommandResult run = runMorvane({c.name, "-o", "out.png"}, folder);
        EXPECT_EQ(run.status, c.status) << run.errors;
        const size_t at = run.errors.find(c.words);
        EXPECT_NE(at, std::string::npos) << run.errors;
        EXPECT_EQ(run.errors.find(c.words, at + 1), std::string::npos) << run.errors;
        if (c.status == 0) {
            EXPECT_TRUE(loadImage(path("out.png")) == expected);
            EXPECT_EQ(decodeWatched(path(c.name)).trouble, "");
        }
        fs::remove(path("out.png"));
        EXPECT_EQ(files(), std::vector<std::string>{c.name});
        fs::remove(path(c.name));
    }
}

}  // namespace
