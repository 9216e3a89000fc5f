#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "dialog/BannerScaling.h"

namespace {

TEST(BannerScalingTest, TheFrameFitKeepsThePicturesAspect) {
    struct Case {
        uint32_t frameWidth, frameHeight, width, height;
    } const cases[] = {
        {260, 48, 256, 48},   // the template's frame at 96 DPI: the bitmap's own size
        {256, 48, 256, 48},   // an exact fit
        {346, 60, 320, 60},   // the height limits
        {520, 96, 512, 96},   // twice the size
        {300, 96, 300, 56},   // the width limits: 300 * 48 / 256 = 56.25
        {128, 200, 128, 24},  // smaller than the picture
        {1, 1, 1, 1},         // never a side of 0
    };
    for (const Case& c : cases) {
        const BannerSize size = frameFit(c.frameWidth, c.frameHeight, 256, 48);
        EXPECT_EQ(size.width, c.width) << c.frameWidth << " x " << c.frameHeight;
        EXPECT_EQ(size.height, c.height) << c.frameWidth << " x " << c.frameHeight;
    }
}

// The display's scale sets the size; the frame, which follows the dialog
// font's metrics, only bounds it, and at 100 % not even that.
TEST(BannerScalingTest, TheBannersSizeFollowsTheDpiWithinItsFrame) {
    struct Case {
        uint32_t dpi, frameWidth, frameHeight, width, height;
    } const cases[] = {
        {96, 256, 48, 256, 48},   // wine's font at 100 %: the bitmap itself
        {96, 262, 50, 256, 48},   // a larger font at 100 %: still the bitmap itself
        {96, 240, 45, 256, 48},   // a smaller one: the same
        {0, 300, 60, 256, 48},    // no DPI known: as 100 %
        {120, 320, 60, 320, 60},  // 125 %
        {120, 346, 65, 320, 60},  // 125 % with room to spare: the scale, not the frame
        {144, 363, 68, 363, 68},  // 150 %: 384 x 72 would pass the frame
        {192, 491, 92, 491, 92},  // 200 %, the frame limits
        {192, 600, 120, 512, 96}, {72, 256, 48, 192, 36},  // 75 %
    };
    for (const Case& c : cases) {
        const BannerSize size = bannerSize(c.dpi, c.frameWidth, c.frameHeight, 256, 48);
        EXPECT_EQ(size.width, c.width)
            << c.dpi << " DPI, " << c.frameWidth << " x " << c.frameHeight;
        EXPECT_EQ(size.height, c.height)
            << c.dpi << " DPI, " << c.frameWidth << " x " << c.frameHeight;
    }
}

TEST(BannerScalingTest, ScalingIsSmoothAndKeepsThePicture) {
    // The same size: the same pixels.
    std::vector<uint32_t> picture(7 * 3);
    for (size_t i = 0; i < picture.size(); ++i) {
        picture[i] = uint32_t(i * 0x01020304u);
    }
    std::vector<uint32_t> same(picture.size());
    scaleSmoothly(picture.data(), 7, 3, same.data(), 7, 3);
    EXPECT_EQ(same, picture);

    // Doubling a black-to-white step: the edges held, and in between values
    // that rise steadily from one to the other in every byte.
    const uint32_t step[2] = {0x00000000u, 0xFFFFFFFFu};
    std::vector<uint32_t> doubled(4 * 2);
    scaleSmoothly(step, 2, 1, doubled.data(), 4, 2);
    const uint32_t expectedRow[4] = {0x00000000u, 0x40404040u, 0xBFBFBFBFu, 0xFFFFFFFFu};
    for (uint32_t y = 0; y < 2; ++y) {
        for (uint32_t x = 0; x < 4; ++x) {
            EXPECT_EQ(doubled[y * 4 + x], expectedRow[x]) << x << "," << y;
        }
    }

    // A flat picture stays flat at any size; a gradient stays within its
    // neighbours' values.
    std::vector<uint32_t> flat(256 * 48, 0x00336699u);
    std::vector<uint32_t> large(517 * 97);
    scaleSmoothly(flat.data(), 256, 48, large.data(), 517, 97);
    for (uint32_t p : large) {
        ASSERT_EQ(p, 0x00336699u);
    }
    std::vector<uint32_t> ramp(16);
    for (uint32_t x = 0; x < 16; ++x) {
        ramp[x] = x * 16;
    }
    std::vector<uint32_t> wide(40);
    scaleSmoothly(ramp.data(), 16, 1, wide.data(), 40, 1);
    for (uint32_t x = 1; x < 40; ++x) {
        EXPECT_GE(wide[x], wide[x - 1]) << x;
    }
    EXPECT_EQ(wide.front(), 0u);
    EXPECT_EQ(wide.back(), 240u);
}

}  // namespace
