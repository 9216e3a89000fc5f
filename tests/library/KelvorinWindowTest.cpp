// kelvorin_filter_window against a crop of kelvorin_filter's result with the
// same rectangle and settings: windows at the corners, edges and middle,
// across the rectangle's edge and outside it, both methods, every layout.
// The image and the random state stay as they were.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "library/kelvorin.h"

namespace {

struct WindowCase {
    const char* name;
    kelvorin_rect window;
};

constexpr uint32_t kWidth = 150;
constexpr uint32_t kHeight = 110;
// The rectangle the windows are placed around.
constexpr kelvorin_rect kRect{20, 10, 120, 90};

// The rectangle covers x 20 to 139 and y 10 to 99. So bottom_right_of_rect ends exactly on its
// corner (100 + 40 = 140, 70 + 30 = 100), across_the_left_edge has columns 5 to 19 outside it, and
// the window at x 141 shares no pixel with it.
const WindowCase kWindows[] = {
    {"top_left_of_rect", {20, 10, 33, 21}}, {"bottom_right_of_rect", {100, 70, 40, 30}},
    {"middle", {61, 40, 17, 23}},           {"across_the_left_edge", {5, 30, 40, 12}},
    {"outside", {141, 0, 9, 110}},          {"whole_image", {0, 0, kWidth, kHeight}},
    {"one_pixel", {77, 55, 1, 1}},
};

struct SettingsCase {
    const char* name;
    int light;
    int dark;
    int method;
};

const SettingsCase kSettings[] = {
    {"method1", 7, 6, 1},
    {"method2", 5, 8, 2},
    {"method2_light_only", 3, 0, 2},
};

const kelvorin_layout kLayouts[] = {KELVORIN_GRAY, KELVORIN_GRAY_ALPHA, KELVORIN_RGB, KELVORIN_RGBA,
                                    KELVORIN_BGRA};

class KelvorinWindow
    : public ::testing::TestWithParam<std::tuple<kelvorin_layout, WindowCase, SettingsCase>> {};

TEST_P(KelvorinWindow, EqualsTheCropOfTheFullRun) {
    const kelvorin_layout layout = std::get<0>(GetParam());
    const kelvorin_rect window = std::get<1>(GetParam()).window;
    const SettingsCase& s = std::get<2>(GetParam());
    const unsigned channels = kelvorin_layout_channels(layout);
    // Three spare bytes end each row, so the stride differs from the packed width (453 against 450
    // for RGB) and code that mixes them up reads the wrong pixels.
    const size_t stride = size_t(kWidth) * channels + 3;
    std::vector<uint8_t> pixels(stride * kHeight);
    // The fixed seed keeps a failure repeatable.
    std::mt19937 rng(11);
    for (uint8_t& byte : pixels) {
        // Smooth noise, so that the iterations keep changing pixels.
        byte = static_cast<uint8_t>(rng() % 64 + 96);
    }
    const std::vector<uint8_t> before = pixels;
    kelvorin_image image{pixels.data(), kWidth, kHeight, stride, layout};
    kelvorin_settings settings;
    kelvorin_settings_init(&settings);
    settings.light = s.light;
    settings.dark = s.dark;
    settings.method = s.method;
    settings.random = kelvorin_random_state{987654321u, 123456789u};
    const kelvorin_random_state start = settings.random;

    // One guard byte follows each output row and must still be 0xEE after the call.
    const size_t outStride = size_t(window.width) * channels + 1;
    std::vector<uint8_t> out(outStride * window.height, 0xEE);
    const kelvorin_image outImage{out.data(), window.width, window.height, outStride, layout};
    // The window call has to come first: kelvorin_filter works in place, so after it the
    // unfiltered input is gone.
    ASSERT_EQ(kelvorin_filter_window(&image, &kRect, &window, &settings, &outImage), KELVORIN_OK);
    EXPECT_TRUE(pixels == before);
    // The full run below starts from these same settings, so the two results compare only if the
    // random state has not moved.
    EXPECT_EQ(settings.random.upper, start.upper);
    EXPECT_EQ(settings.random.lower, start.lower);

    ASSERT_EQ(kelvorin_filter(&image, &kRect, &settings), KELVORIN_OK);
    size_t wrong = 0;
    for (uint32_t y = 0; y < window.height; ++y) {
        // Windows are placed in image coordinates, not relative to the rectangle, so output row y
        // belongs to image row window.y + y.
        const uint8_t* expected =
            pixels.data() + size_t(window.y + y) * stride + size_t(window.x) * channels;
        const uint8_t* got = out.data() + size_t(y) * outStride;
        for (size_t i = 0; i < size_t(window.width) * channels; ++i) {
            // Counting gives one failure with its extent instead of one message per byte.
            wrong += expected[i] != got[i] ? 1 : 0;
        }
        EXPECT_EQ(got[size_t(window.width) * channels], 0xEE) << "past row " << y;
    }
    EXPECT_EQ(wrong, 0u);
}

std::string caseName(const ::testing::TestParamInfo<KelvorinWindow::ParamType>& param) {
    // Indexed by the enumerator's value, whose order is not that of kLayouts. GoogleTest needs the
    // resulting names to be unique.
    static const char* const layoutNames[] = {"", "gray", "rgb", "rgba", "bgra", "gray_alpha"};
    return std::string(layoutNames[std::get<0>(param.param)]) + "_" +
           std::get<1>(param.param).name + "_" + std::get<2>(param.param).name;
}

// 5 layouts, 7 windows and 3 settings make 105 cases.
INSTANTIATE_TEST_SUITE_P(Cases, KelvorinWindow,
                         ::testing::Combine(::testing::ValuesIn(kLayouts),
                                            ::testing::ValuesIn(kWindows),
                                            ::testing::ValuesIn(kSettings)),
                         caseName);

}  // namespace
