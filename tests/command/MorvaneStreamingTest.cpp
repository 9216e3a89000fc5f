// The command streams each file through libvips, the filter a stage that
// computes pieces of the image from the input around them: tiles when
// several threads work on a file, strips of 16 rows for a JPEG with the
// threads to keep pace with its decoder, tall strips when one thread does.
// Whatever the pieces, the result is the library's over the whole decoded
// image; and a file that turns out damaged as it streams fails whole.
#include <gtest/gtest.h>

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

}  // namespace
