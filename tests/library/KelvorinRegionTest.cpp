// kelvorin_filter_region against kelvorin_filter: the image computed tile by
// tile, each tile from a copy of only the input kelvorin_region_input names,
// must be kelvorin_filter's result byte for byte. Tilings that catch seams
// (one row, one column, odd sizes, tiles against the rectangle's edges and
// the image's), in shuffled order and on several threads, both methods, odd
// and even counts, Light or Dark 0 and 32, every layout; then the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "library/kelvorin.h"

namespace {

// An interleaved image with rows `padding` bytes longer than its pixels.
struct Picture {
    uint32_t width, height;
    kelvorin_layout layout;
    size_t stride;
    std::vector<uint8_t> bytes;

    Picture(uint32_t w, uint32_t h, kelvorin_layout l, size_t padding)
        : width(w),
          height(h),
          layout(l),
          stride(size_t(w) * kelvorin_layout_channels(l) + padding),
          bytes(stride * h) {}
    uint8_t* at(uint32_t x, uint32_t y) {
        return bytes.data() + size_t(y) * stride + size_t(x) * kelvorin_layout_channels(layout);
    }
    kelvorin_image image() { return kelvorin_image{bytes.data(), width, height, stride, layout}; }
};

Picture noise(uint32_t w, uint32_t h, kelvorin_layout layout, uint32_t seed) {
    Picture p(w, h, layout, 3);
    std::mt19937 rng(seed);
    for (uint8_t& b : p.bytes) {
        // Few levels, so that the iterations change many pixels.
        b = static_cast<uint8_t>(rng() & 0x3F);
    }
    return p;
}

// Rows of `rect` of `from` into a picture of rect's size (rows padded by
// `padding` bytes, so that a part's stride differs from its row).
Picture cut(Picture& from, const kelvorin_rect& rect, size_t padding) {
    Picture part(rect.width, rect.height, from.layout, padding);
    const size_t row = size_t(rect.width) * kelvorin_layout_channels(from.layout);
    for (uint32_t y = 0; y < rect.height; ++y) {
        std::memcpy(part.at(0, y), from.at(rect.x, rect.y + y), row);
    }
    return part;
}

struct Tiling {
    const char* name;
    uint32_t tileWidth, tileHeight;  // 0: the whole width or height
};

const Tiling kTilings[] = {
    {"rows", 0, 1},    {"columns", 1, 0},   {"odd", 7, 5},
    {"strips", 0, 16}, {"squares", 32, 32}, {"whole", 0, 0},
};

struct SettingsCase {
    const char* name;
    int light, dark, method;
};

const SettingsCase kSettings[] = {
    {"m1_odd", 3, 2, 1},     {"m2_odd", 2, 3, 2},   {"m1_even", 4, 4, 1},
    {"m2_light0", 0, 6, 2},  {"m2_dark0", 5, 0, 2}, {"m1_light32", 32, 0, 1},
    {"m2_dark32", 0, 32, 2},
};

std::vector<kelvorin_rect> tilesOf(uint32_t width, uint32_t height, const Tiling& tiling) {
    const uint32_t tw = tiling.tileWidth != 0 ? tiling.tileWidth : width;
    const uint32_t th = tiling.tileHeight != 0 ? tiling.tileHeight : height;
    std::vector<kelvorin_rect> tiles;
    for (uint32_t y = 0; y < height; y += th) {
        for (uint32_t x = 0; x < width; x += tw) {
            tiles.push_back(kelvorin_rect{x, y, std::min(tw, width - x), std::min(th, height - y)});
        }
    }
    return tiles;
}

// One tile: its input cut out of the source alone, its output written into
// `result`. The input never reaches further than light + dark from the tile.
void filterTile(Picture& source, Picture& result, const kelvorin_rect* rect,
                const kelvorin_settings& settings, const kelvorin_rect& tile,
                kelvorin_scratch* scratch) {
    kelvorin_rect needed{};
    ASSERT_EQ(kelvorin_region_input(source.width, source.height, rect, &tile, &settings, &needed),
              KELVORIN_OK);
    const int64_t n = settings.light + settings.dark;
    ASSERT_GE(int64_t(needed.x), int64_t(tile.x) - n);
    ASSERT_GE(int64_t(needed.y), int64_t(tile.y) - n);
    ASSERT_LE(int64_t(needed.x) + needed.width, int64_t(tile.x) + tile.width + n);
    ASSERT_LE(int64_t(needed.y) + needed.height, int64_t(tile.y) + tile.height + n);
    Picture in = cut(source, needed, 1);
    Picture out(tile.width, tile.height, source.layout, 2);
    const kelvorin_part input{in.image(), needed.x, needed.y};
    const kelvorin_part output{out.image(), tile.x, tile.y};
    ASSERT_EQ(kelvorin_filter_region(source.width, source.height, rect, &settings, &input, &output,
                                     scratch),
              KELVORIN_OK);
    const size_t row = size_t(tile.width) * kelvorin_layout_channels(source.layout);
    for (uint32_t y = 0; y < tile.height; ++y) {
        std::memcpy(result.at(tile.x, tile.y + y), out.at(0, y), row);
    }
}

std::vector<uint8_t> pixelsOf(Picture& p) {
    std::vector<uint8_t> pixels;
    const size_t row = size_t(p.width) * kelvorin_layout_channels(p.layout);
    for (uint32_t y = 0; y < p.height; ++y) {
        pixels.insert(pixels.end(), p.at(0, y), p.at(0, y) + row);
    }
    return pixels;
}

class KelvorinRegion
    : public ::testing::TestWithParam<std::tuple<kelvorin_layout, SettingsCase, bool>> {};

TEST_P(KelvorinRegion, TilesGiveTheWholeRun) {
    const kelvorin_layout layout = std::get<0>(GetParam());
    const SettingsCase& s = std::get<1>(GetParam());
    const bool withRect = std::get<2>(GetParam());
    constexpr uint32_t kWidth = 71, kHeight = 53;
    const kelvorin_rect rectValue{9, 4, 55, 46};
    const kelvorin_rect* rect = withRect ? &rectValue : nullptr;
    Picture source = noise(kWidth, kHeight, layout, 17);

    kelvorin_settings settings;
    kelvorin_settings_init(&settings);
    settings.light = s.light;
    settings.dark = s.dark;
    settings.method = s.method;
    // A state well into the sequence, as after earlier runs.
    settings.random = kelvorin_random_state{123456789u, 987654321u};
    Picture whole = source;
    kelvorin_settings wholeSettings = settings;
    const kelvorin_image wholeImage = whole.image();
    ASSERT_EQ(kelvorin_filter(&wholeImage, rect, &wholeSettings), KELVORIN_OK);
    const std::vector<uint8_t> expected = pixelsOf(whole);

    std::mt19937 rng(5);
    for (const Tiling& tiling : kTilings) {
        std::vector<kelvorin_rect> tiles = tilesOf(kWidth, kHeight, tiling);
        std::shuffle(tiles.begin(), tiles.end(), rng);
        Picture result(kWidth, kHeight, layout, 3);
        kelvorin_scratch* scratch = kelvorin_scratch_new();
        ASSERT_NE(scratch, nullptr);
        for (const kelvorin_rect& tile : tiles) {
            filterTile(source, result, rect, settings, tile, scratch);
        }
        kelvorin_scratch_free(scratch);
        EXPECT_TRUE(pixelsOf(result) == expected) << tiling.name;
    }
}

std::string regionCaseName(
    const ::testing::TestParamInfo<std::tuple<kelvorin_layout, SettingsCase, bool>>& info) {
    const char* const layoutNames[] = {"", "gray", "rgb", "rgba", "bgra", "gray_alpha"};
    return std::string(layoutNames[std::get<0>(info.param)]) + "_" + std::get<1>(info.param).name +
           (std::get<2>(info.param) ? "_rect" : "_whole");
}

INSTANTIATE_TEST_SUITE_P(Cases, KelvorinRegion,
                         ::testing::Combine(::testing::Values(KELVORIN_GRAY, KELVORIN_RGB,
                                                              KELVORIN_RGBA, KELVORIN_BGRA,
                                                              KELVORIN_GRAY_ALPHA),
                                            ::testing::ValuesIn(kSettings), ::testing::Bool()),
                         regionCaseName);

// Several threads take tiles of one image in turn, each with a scratch of its
// own (and one with none), reading the one source image where it lies.
TEST(KelvorinThreadsRegions, TilesOnSeveralThreadsGiveTheWholeRun) {
    constexpr uint32_t kWidth = 301, kHeight = 203;
    for (int method : {1, 2}) {
        Picture source = noise(kWidth, kHeight, KELVORIN_RGBA, 23);
        kelvorin_settings settings;
        kelvorin_settings_init(&settings);
        settings.light = 6;
        settings.dark = 5;
        settings.method = method;
        Picture whole = source;
        kelvorin_settings wholeSettings = settings;
        const kelvorin_image wholeImage = whole.image();
        ASSERT_EQ(kelvorin_filter(&wholeImage, nullptr, &wholeSettings), KELVORIN_OK);

        std::vector<kelvorin_rect> tiles = tilesOf(kWidth, kHeight, Tiling{"", 40, 24});
        std::shuffle(tiles.begin(), tiles.end(), std::mt19937(9));
        Picture result(kWidth, kHeight, KELVORIN_RGBA, 3);
        const kelvorin_image sourceImage = source.image();
        std::atomic<size_t> next{0};
        std::atomic<int> failures{0};
        const auto work = [&](bool keepScratch) {
            kelvorin_scratch* scratch = keepScratch ? kelvorin_scratch_new() : nullptr;
            for (size_t i = next++; i < tiles.size(); i = next++) {
                const kelvorin_rect& t = tiles[i];
                // The output goes straight into the result, whose tiles do
                // not overlap; the input is the whole source image.
                const kelvorin_part input{sourceImage, 0, 0};
                const kelvorin_part output{kelvorin_image{result.at(t.x, t.y), t.width, t.height,
                                                          result.stride, KELVORIN_RGBA},
                                           t.x, t.y};
                if (kelvorin_filter_region(kWidth, kHeight, nullptr, &settings, &input, &output,
                                           scratch) != KELVORIN_OK) {
                    ++failures;
                }
            }
            kelvorin_scratch_free(scratch);
        };
        std::vector<std::thread> team;
        for (int t = 0; t < 4; ++t) {
            team.emplace_back(work, t != 3);
        }
        for (std::thread& thread : team) {
            thread.join();
        }
        EXPECT_EQ(failures, 0);
        EXPECT_TRUE(pixelsOf(result) == pixelsOf(whole)) << "method " << method;
    }
}

// Windows larger than the call computes at once (about 2 MiB of region, 4
// bytes a pixel): a tall one cut into rows and one too wide for a few of its
// rows cut into columns, their pieces meeting without seams, in place (RGB)
// and through the copy (gray with alpha), within a rectangle that the
// pieces' edges cross.
TEST(KelvorinLargeRegion, AWindowComputedInPiecesGivesTheWholeRun) {
    const struct {
        uint32_t width, height;
        kelvorin_rect rect, window;
    } cases[] = {
        {2140, 700, {3, 10, 2130, 680}, {40, 20, 2100, 660}},  // rows of pieces
        {8400, 130, {5, 2, 8390, 126}, {50, 10, 8300, 110}},   // columns of pieces
    };
    for (const auto& c : cases) {
        for (const kelvorin_layout layout : {KELVORIN_RGB, KELVORIN_GRAY_ALPHA}) {
            for (const int method : {1, 2}) {
                Picture source = noise(c.width, c.height, layout, 31);
                kelvorin_settings settings;
                kelvorin_settings_init(&settings);
                settings.light = 3;
                settings.dark = 5;
                settings.method = method;
                Picture whole = source;
                kelvorin_settings wholeSettings = settings;
                const kelvorin_image wholeImage = whole.image();
                ASSERT_EQ(kelvorin_filter(&wholeImage, &c.rect, &wholeSettings), KELVORIN_OK);
                Picture result(c.width, c.height, layout, 3);
                filterTile(source, result, &c.rect, settings, c.window, nullptr);
                Picture got = cut(result, c.window, 0);
                Picture expected = cut(whole, c.window, 0);
                EXPECT_TRUE(pixelsOf(got) == pixelsOf(expected))
                    << c.width << " x " << c.height << " layout " << layout << " method " << method;
            }
        }
    }
}

// Refusals: each with its code, the output untouched where the checks stop
// the call before any work.
TEST(KelvorinRegionErrors, AreRefusedWithTheirCode) {
    constexpr uint32_t kWidth = 40, kHeight = 30;
    Picture source = noise(kWidth, kHeight, KELVORIN_RGB, 3);
    kelvorin_settings settings;
    kelvorin_settings_init(&settings);
    settings.light = 2;
    settings.dark = 3;
    const kelvorin_rect tile{10, 10, 8, 6};
    kelvorin_rect needed{};
    ASSERT_EQ(kelvorin_region_input(kWidth, kHeight, nullptr, &tile, &settings, &needed),
              KELVORIN_OK);
    EXPECT_EQ(needed.x, 5u);
    EXPECT_EQ(needed.y, 5u);
    EXPECT_EQ(needed.width, 18u);
    EXPECT_EQ(needed.height, 16u);
    Picture in = cut(source, needed, 0);
    Picture out(tile.width, tile.height, KELVORIN_RGB, 0);
    std::fill(out.bytes.begin(), out.bytes.end(), uint8_t(0x77));
    const kelvorin_part input{in.image(), needed.x, needed.y};
    const kelvorin_part output{out.image(), tile.x, tile.y};
    const kelvorin_rect badRect{30, 0, 20, 5};

    kelvorin_part shifted = input;
    shifted.x += 1;  // no longer holds the tile's left margin
    kelvorin_part outside = output;
    outside.x = kWidth - 4;  // reaches past the image's right edge
    kelvorin_part gray = output;
    gray.image.layout = KELVORIN_GRAY;
    kelvorin_settings badSettings = settings;
    badSettings.light = 33;

    struct Case {
        const char* name;
        uint32_t width, height;
        const kelvorin_rect* rect;
        const kelvorin_settings* settings;
        const kelvorin_part* input;
        const kelvorin_part* output;
        kelvorin_status expected;
    } const cases[] = {
        {"null settings", kWidth, kHeight, nullptr, nullptr, &input, &output,
         KELVORIN_ERROR_NULL_ARGUMENT},
        {"null input", kWidth, kHeight, nullptr, &settings, nullptr, &output,
         KELVORIN_ERROR_NULL_ARGUMENT},
        {"zero width", 0, kHeight, nullptr, &settings, &input, &output, KELVORIN_ERROR_BAD_SIZE},
        {"input short of the margin", kWidth, kHeight, nullptr, &settings, &shifted, &output,
         KELVORIN_ERROR_BAD_PART},
        {"output past the image", kWidth, kHeight, nullptr, &settings, &input, &outside,
         KELVORIN_ERROR_BAD_PART},
        {"layouts differ", kWidth, kHeight, nullptr, &settings, &input, &gray,
         KELVORIN_ERROR_BAD_LAYOUT},
        {"rect past the image", kWidth, kHeight, &badRect, &settings, &input, &output,
         KELVORIN_ERROR_BAD_RECT},
        {"bad settings", kWidth, kHeight, nullptr, &badSettings, &input, &output,
         KELVORIN_ERROR_BAD_SETTINGS},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kelvorin_filter_region(c.width, c.height, c.rect, c.settings, c.input, c.output,
                                         nullptr),
                  c.expected)
            << c.name;
        EXPECT_TRUE(std::all_of(out.bytes.begin(), out.bytes.end(), [](uint8_t b) {
            return b == 0x77;
        })) << c.name;
    }
    // The input's rectangle: the same checks of the image, the rectangle and
    // the settings, the window in place of the parts.
    const kelvorin_rect pastTheImage{35, 0, 6, 4};
    struct InputCase {
        const char* name;
        uint32_t width;
        const kelvorin_rect* rect;
        const kelvorin_rect* window;
        const kelvorin_settings* settings;
        kelvorin_rect* input;
        kelvorin_status expected;
    } const inputCases[] = {
        {"null settings", kWidth, nullptr, &tile, nullptr, &needed, KELVORIN_ERROR_NULL_ARGUMENT},
        {"null window", kWidth, nullptr, nullptr, &settings, &needed, KELVORIN_ERROR_NULL_ARGUMENT},
        {"null input", kWidth, nullptr, &tile, &settings, nullptr, KELVORIN_ERROR_NULL_ARGUMENT},
        {"zero width", 0, nullptr, &tile, &settings, &needed, KELVORIN_ERROR_BAD_SIZE},
        {"window past the image", kWidth, nullptr, &pastTheImage, &settings, &needed,
         KELVORIN_ERROR_BAD_RECT},
        {"rect past the image", kWidth, &badRect, &tile, &settings, &needed,
         KELVORIN_ERROR_BAD_RECT},
        {"bad settings", kWidth, nullptr, &tile, &badSettings, &needed,
         KELVORIN_ERROR_BAD_SETTINGS},
    };
    for (const InputCase& c : inputCases) {
        EXPECT_EQ(kelvorin_region_input(c.width, kHeight, c.rect, c.window, c.settings, c.input),
                  c.expected)
            << c.name;
    }
    kelvorin_scratch_free(nullptr);
}

}  // namespace
