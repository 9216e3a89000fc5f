// The command streams each file through libvips, the filter a stage that
// computes pieces of the image from the input around them: tiles when
// several threads work on a file, strips of 16 rows for a JPEG with the
// threads to keep pace with its decoder, tall strips when one thread does.
// Whatever the pieces, the result is the library's over the whole decoded
// image; and a file that turns out damaged as it streams fails whole, be it
// cut short or only warned about by its decoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/command/CommandFolder.h"
#include "tests/command/CommandRun.h"
#include "tests/command/TestImages.h"

namespace fs = std::filesystem;

namespace {

using MorvaneStreaming = CommandFolder;

struct PieceCase {
    const char* name;  // the input's name, with save options
    uint32_t width;
    uint32_t height;
    int bands;
    int light;
    int dark;
    int method;
    const char* rect;  // --rect, or null
};

// Tall images (many strips and rows of tiles), a tiled TIFF (tiles of the
// file unlike the pieces), every band count, both methods, the widest
// reach, and a rectangle cutting pieces.
const PieceCase kPieces[] = {
    {"tall.png", 300, 1800, 3, 9, 7, 2, nullptr},
    {"tall-gray.jpg", 200, 1500, 1, 8, 8, 1, nullptr},
    {"tall.jpg", 260, 1400, 3, 3, 9, 2, "11,50,200,1300"},
    {"tall-graya.png", 170, 1300, 2, 5, 6, 2, "5,100,150,1100"},
    {"tall-rgba.png", 150, 1000, 4, 32, 32, 1, nullptr},
    {"tiled.tif[tile,tile-width=64,tile-height=64,compression=deflate]", 400, 300, 3, 12, 3, 2,
     "37,41,300,230"},
    {"tiled-rgba.tif[tile,tile-width=32,tile-height=32]", 260, 330, 4, 0, 11, 1, nullptr},
};

std::string withoutOptions(const std::string& name) {
    return name.substr(0, name.find('['));
}

kelvorin_rect parseRect(const char* text) {
    kelvorin_rect r{};
    std::sscanf(text, "%u,%u,%u,%u", &r.x, &r.y, &r.width, &r.height);
    return r;
}

TEST_F(MorvaneStreaming, PiecesOfAnyShapeGiveTheWholeImagesResult) {
    for (const PieceCase& c : kPieces) {
        const std::string input = path(withoutOptions(c.name));
        ASSERT_TRUE(saveImage(noiseImage(c.width, c.height, c.bands, c.width), path(c.name)));
        const Pixels decoded = loadImage(input);
        ASSERT_EQ(decoded.bands, c.bands);
        const kelvorin_rect rect = c.rect != nullptr ? parseRect(c.rect) : kelvorin_rect{};
        const Pixels expected = libraryResult(decoded, settingsOf(c.light, c.dark, c.method),
                                              c.rect != nullptr ? &rect : nullptr);
        // One thread: tall strips; three: tiles; sixteen: strips for a JPEG
        // (as many threads as keep pace with its decoder), tiles otherwise.
        for (const char* threads : {"1", "3", "16"}) {
            SCOPED_TRACE(std::string(c.name) + ", threads " + threads);
            std::vector<std::string> args = {
                "--light",  std::to_string(c.light),  "--dark",    std::to_string(c.dark),
                "--method", std::to_string(c.method), "--threads", threads};
            if (c.rect != nullptr) {
                args.insert(args.end(), {"--rect", c.rect});
            }
            args.insert(args.end(), {input, "-o", path("out.png")});
            const CommandResult run = runMorvane(args, folder);
            ASSERT_EQ(run.status, 0) << run.errors;
            EXPECT_TRUE(loadImage(path("out.png")) == expected);
        }
    }
}

TEST_F(MorvaneStreaming, AFileCutOffInItsLastQuarterFailsAndLeavesNothing) {
    for (const char* format : {"jpg", "png"}) {
        const std::string whole = path(std::string("whole.") + format);
        const std::string cut = std::string("cut.") + format;
        ASSERT_TRUE(saveImage(noiseImage(600, 900, 3, 8), whole));
        ASSERT_TRUE(cutFile(whole, path(cut), 0.8));
        fs::remove(whole);
        for (const char* threads : {"1", "4"}) {
            SCOPED_TRACE(cut + ", threads " + threads);
            fs::create_directory(path("out"));
            // An older output stays as it was.
            std::ofstream(path("out/old.png")) << "the old output";
            const CommandResult run =
                runMorvane({"--threads", threads, cut, "-o", "out/old.png"}, folder);
            EXPECT_EQ(run.status, 1);
            EXPECT_NE(run.errors.find("morvane: " + cut + ": cannot read: "), std::string::npos)
                << run.errors;
            EXPECT_EQ(filesIn(path("out")), std::vector<std::string>{"old.png"});
            std::ifstream old(path("out/old.png"));
            std::string text;
            std::getline(old, text);
            EXPECT_EQ(text, "the old output");
            fs::remove_all(path("out"));
        }
        fs::remove(path(cut));
    }
}

// A libvips-written TIFF's first IFD entry of `tag` (little-endian), or 0.
size_t tiffEntry(const std::string& bytes, uint16_t tag) {
    const auto word = [&](size_t at) {
        return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8;
    };
    const size_t ifd = word(4) | size_t(word(6)) << 16;
    for (size_t entry = ifd + 2; entry + 12 <= bytes.size() && entry < ifd + 2 + 12 * word(ifd);
         entry += 12) {
        if (word(entry) == tag) {
            return entry;
        }
    }
    return 0;
}

// The first of `bytes` with `length` bytes changed at from, from + step,
// ... whose decoding by libvips has a word of trouble that starts with
// `trouble` (any if empty), and gives the whole image if `whole`; written
// to path. False if none has.
bool damagedSo(const std::string& bytes, size_t from, size_t step, size_t length,
               const std::string& trouble, bool whole, const std::string& path) {
    for (size_t at = from; at + length < bytes.size(); at += step) {
        std::string damaged = bytes;
        for (size_t i = at; i < at + length; ++i) {
            damaged[i] = char(damaged[i] ^ 0x55);
        }
        if (!writeBytes(path, damaged)) {
            return false;
        }
        const WatchedDecoding decoding = decodeWatched(path);
        if (!decoding.trouble.empty() && decoding.trouble.rfind(trouble, 0) == 0 &&
            (!whole || !decoding.pixels.bytes.empty())) {
            return true;
        }
    }
    return false;
}

// Files that libvips decodes whole, with nothing but a word of their
// damage: JPEG data changed in the middle (libjpeg's warning reaches
// libvips' error buffer alone), a PNG chunk's checksum (libpng's warning as
// the header is read) and a TIFF tag of the wrong type (libtiff's, as the
// header is read and again as the pixels are); and WebP data that libwebp
// cannot decode (libvips' loader decodes it on libvips' own threads, which
// leave black where they failed and say "error in tile"; whether the
// failure reaches the command beside is a race).
TEST_F(MorvaneStreaming, AFileItsDecoderWarnsAboutFailsAsACutOneDoes) {
    ASSERT_TRUE(saveImage(noiseImage(300, 200, 3, 11), path("good.jpg")));
    ASSERT_TRUE(saveImage(noiseImage(200, 150, 3, 12), path("good.png")));
    const std::string jpeg = fileBytes(path("good.jpg"));
    ASSERT_TRUE(damagedSo(jpeg, jpeg.size() / 2, 97, 20, "", true, path("damaged.jpg")));
    ASSERT_TRUE(saveImage(noiseImage(64, 48, 3, 14), path("clean.webp")));
    const std::string webp = fileBytes(path("clean.webp"));
    fs::remove(path("clean.webp"));
    ASSERT_TRUE(
        damagedSo(webp, webp.size() / 4, 29, 1, "error in tile", false, path("damaged.webp")));
    // WebP files whose decoders start at the same moment as the damaged
    // ones': whose are the pieces libvips' threads lost is found out alone.
    ASSERT_TRUE(saveImage(noiseImage(400, 300, 3, 15), path("good.webp")));
    for (const char* copy : {"good-2.webp", "good-3.webp"}) {
        fs::copy_file(path("good.webp"), path(copy));
    }
    for (const char* copy : {"damaged-2.webp", "damaged-3.webp"}) {
        fs::copy_file(path("damaged.webp"), path(copy));
    }

    std::string png = fileBytes(path("good.png"));
    const size_t physical = png.find("pHYs");
    ASSERT_NE(physical, std::string::npos);
    png[physical + 4 + 9] = char(png[physical + 4 + 9] ^ 0x01);  // its checksum
    ASSERT_TRUE(writeBytes(path("damaged.png"), png));

    ASSERT_TRUE(saveImage(noiseImage(160, 120, 3, 13), path("good.tif[compression=deflate]")));
    std::string tiff = fileBytes(path("good.tif"));
    const size_t resolution = tiffEntry(tiff, 282);
    ASSERT_NE(resolution, 0u);
    tiff[resolution + 2] = 2;  // a rational as text
    ASSERT_TRUE(writeBytes(path("damaged.tif"), tiff));
    fs::remove(path("good.tif"));

    for (const char* file : {"damaged.png", "damaged.tif"}) {
        const WatchedDecoding decoding = decodeWatched(path(file));
        ASSERT_FALSE(decoding.pixels.bytes.empty()) << file;
        ASSERT_FALSE(decoding.trouble.empty()) << file;
    }
    // The good files' results, the JPEG's through the same encoder.
    const Pixels expectedPng =
        libraryResult(loadImage(path("good.png")), settingsOf(8, 8, 1), nullptr);
    ASSERT_TRUE(saveImage(libraryResult(loadImage(path("good.jpg")), settingsOf(8, 8, 1), nullptr),
                          path("expected.jpg")));
    const Pixels expectedJpeg = loadImage(path("expected.jpg"));

    struct Run {
        std::vector<std::string> args;
        std::vector<std::string> written;
    };
    // One thread at a time (tall strips), several files at once (tiles),
    // the JPEG alone on every thread (strips), WebP files at once, and the
    // damaged WebP alone a few times (whether libvips reports its failure
    // beside is a race).
    std::vector<Run> runs = {
        {{"--threads", "1", "damaged.jpg", "good.png", "damaged.png", "damaged.webp", "damaged.tif",
          "good.jpg", "--out-dir", "out"},
         {"good.jpg", "good.png"}},
        {{"--threads", "16", "damaged.jpg", "good.png", "damaged.png", "damaged.webp",
          "damaged.tif", "good.jpg", "--out-dir", "out"},
         {"good.jpg", "good.png"}},
        {{"--threads", "16", "damaged.jpg", "-o", "out/damaged.png"}, {}},
    };
    runs.push_back({{"--threads", "16", "damaged.webp", "good.webp", "damaged-2.webp",
                     "good-2.webp", "damaged-3.webp", "good-3.webp", "--out-dir", "out"},
                    {"good-2.webp", "good-3.webp", "good.webp"}});
    runs.insert(runs.end(), 8,
                Run{{"--threads", "16", "damaged.webp", "-o", "out/damaged.png"}, {}});
    // The decoder's words in the file's message: always those of a warning
    // (taken on the thread that works for the file); those of libvips'
    // error buffer, which name no file, when the file is alone at work.
    const struct {
        const char* file;
        const char* words;
        bool warning;
    } damage[] = {
        {"damaged.jpg", "Corrupt JPEG data", false},
        {"damaged.png", "pHYs: CRC error", true},
        {"damaged.webp", "webp", false},
        {"damaged-2.webp", "webp", false},
        {"damaged-3.webp", "webp", false},
        {"damaged.tif", "XResolution", true},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.args[1] + " threads, " + run.args[run.args.size() - 2]);
        fs::create_directory(path("out"));
        const CommandResult result = runMorvane(run.args, folder);
        EXPECT_EQ(result.status, 1);
        for (const auto& d : damage) {
            if (std::find(run.args.begin(), run.args.end(), d.file) == run.args.end()) {
                continue;
            }
            const std::string line = "morvane: " + std::string(d.file) + ": cannot read: ";
            const size_t at = result.errors.find(line);
            ASSERT_NE(at, std::string::npos) << line << " in " << result.errors;
            const std::string message = result.errors.substr(at, result.errors.find('\n', at) - at);
            if (d.warning || run.args.size() == 5) {
                EXPECT_NE(message.find(d.words), std::string::npos) << message;
            }
        }
        // Every warning went to its file's message.
        EXPECT_EQ(result.errors.find("libvips warning"), std::string::npos) << result.errors;
        EXPECT_EQ(filesIn(path("out")), run.written);  // no temporary file either
        if (run.written.size() == 2) {
            EXPECT_TRUE(loadImage(path("out/good.png")) == expectedPng);
            EXPECT_TRUE(loadImage(path("out/good.jpg")) == expectedJpeg);
        }
        fs::remove_all(path("out"));
    }
}

}  // namespace
