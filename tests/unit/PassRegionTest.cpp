/*
 * Checks which pixels a filter run covers, as a table of cases worked through by one test. The
 * filter rectangle is first clipped to the image, then fullRunRegion or previewRunRegion turns the
 * result into the region. A region leaves out the outermost pixel on each side of the clipped
 * area, and its right and bottom are one past the last pixel. A preview is further limited to its
 * window, shifted by that same one pixel.
 */
#include <gtest/gtest.h>

#include "imaging/PassRegion.h"

namespace {

struct RegionCase {
    const char* name;
    uint32_t width, height;
    bool preview;
    // Read just for preview cases; full runs leave it at 0.
    uint32_t left, top;                    // preview window
    // Signed and wider than the image sizes, so a rectangle may start at -5 or end far past the
    // image.
    int64_t fLeft, fTop, fRight, fBottom;  // filter rectangle
    PassRegion expected;                   // empty cases: any empty rectangle
    uint32_t windowWidth = 192, windowHeight = 192;
};

// Larger than the images below, so clipping reduces such a rectangle to the whole image.
const int64_t kAll = 1 << 30;

// Worked example: a 192 window at left 100 covers 101 to 293. At left 58 in a 250-wide image it
// would reach 59 + 192 = 251, but the interior ends at 249.
const RegionCase kCases[] = {
    {"full run: interior", 1000, 800, false, 0, 0, 0, 0, kAll, kAll, {1, 1, 999, 799}},
    {"preview 1000x1000 at (100, 50)",
     1000,
     1000,
     true,
     100,
     50,
     0,
     0,
     kAll,
     kAll,
     {101, 51, 293, 243}},
    {"preview W 250 at the largest position",
     250,
     250,
     true,
     58,
     58,
     0,
     0,
     kAll,
     kAll,
     {59, 59, 249, 249}},
    {"preview of a 194 x 194 document equals the full run",
     194,
     194,
     true,
     0,
     0,
     0,
     0,
     kAll,
     kAll,
     {1, 1, 193, 193}},
    {"preview of a 195-wide document stops at 193",
     195,
     100,
     true,
     0,
     0,
     0,
     0,
     kAll,
     kAll,
     {1, 1, 193, 99}},
    {"2 pixels wide: empty", 2, 50, false, 0, 0, 0, 0, kAll, kAll, {0, 0, 0, 0}},
    {"1 x 1: empty", 1, 1, true, 0, 0, 0, 0, kAll, kAll, {0, 0, 0, 0}},
    {"selection: its interior", 100, 100, false, 0, 0, 10, 20, 50, 60, {11, 21, 49, 59}},
    {"selection past the image is clipped first",
     100,
     100,
     false,
     0,
     0,
     -5,
     -5,
     500,
     70,
     {1, 1, 99, 69}},
    {"selection 2 wide: empty", 100, 100, false, 0, 0, 10, 10, 12, 90, {0, 0, 0, 0}},
    {"reversed selection: empty", 100, 100, false, 0, 0, 50, 50, 10, 10, {0, 0, 0, 0}},
    {"selection outside the image: empty", 100, 100, false, 0, 0, 200, 0, 300, 100, {0, 0, 0, 0}},
    {"preview within a selection",
     1000,
     1000,
     true,
     100,
     100,
     150,
     0,
     250,
     1000,
     {151, 101, 249, 293}},
    {"preview beside a selection: empty", 1000, 1000, true, 500, 0, 0, 0, 300, 1000, {0, 0, 0, 0}},
    // Larger preview controls: the region grows with the window alone.
    {"preview window 384 x 339 at (100, 50)",
     1000,
     1000,
     true,
     100,
     50,
     0,
     0,
     kAll,
     kAll,
     {101, 51, 485, 390},
     384,
     339},
    {"preview window 256 x 221 at the right end",
     1000,
     700,
     true,
     744,
     479,
     0,
     0,
     kAll,
     kAll,
     {745, 480, 999, 699},
     256,
     221},
};

TEST(PassRegionTest, RegionsOfRuns) {
    for (const RegionCase& c : kCases) {
        // Clipping has to come before the border is taken off: -5 to 500 on 100 pixels becomes 0
        // to 100, then 1 to 99.
        const PassRegion area =
            clipToImage(c.fLeft, c.fTop, c.fRight, c.fBottom, c.width, c.height);
        const PassRegion r =
            c.preview ? previewRunRegion(area, c.left, c.top, c.windowWidth, c.windowHeight)
                      : fullRunRegion(area);
        // An empty region may have any coordinates, so just its emptiness and its pixel count of 0
        // are compared.
        if (c.expected.empty()) {
            EXPECT_TRUE(r.empty()) << c.name;
            EXPECT_EQ(r.pixelCount(), 0u) << c.name;
            continue;
        }
        EXPECT_EQ(r.left, c.expected.left) << c.name;
        EXPECT_EQ(r.top, c.expected.top) << c.name;
        EXPECT_EQ(r.right, c.expected.right) << c.name;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.name;
    }
}

}  // namespace
