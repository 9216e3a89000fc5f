/*
 * Checks dialogPosition, which turns an owner rectangle, a dialog size, a caption value and the
 * screen size into the dialog's top left corner. A table of named cases covers ordinary placement
 * and the screen limits, and a second test covers an owner too wide for int32 arithmetic.
 */
#include <gtest/gtest.h>

#include "dialog/DialogPlacement.h"

namespace {

struct PlacementCase {
    const char* name;
    ScreenRect owner;
    int32_t width;
    int32_t height;
    int32_t caption;
    bool systemMenu;
    int32_t screenWidth;
    int32_t screenHeight;
    DialogPosition expected;
};

TEST(DialogPlacementTest, CentresOverTheOwnerAndKeepsToTheScreen) {
    // In the first case x = 100 + (1000 - 500) / 2 - 18 = 332 and y = 50 + (700 - 400) / 3 = 150.
    // Negative free space counts as none, so the second gives x = 300 - 18 = 282. A dialog past
    // the right edge moves back to 1280 - 500 = 780, with 0 as the floor of that move, yet the
    // caption shift alone may leave x at -20.
    const PlacementCase cases[] = {
        {"owner 1000x700 at 100,50",
         {100, 50, 1100, 750},
         500,
         400,
         18,
         true,
         1280,
         1024,
         {332, 150}},
        {"owner no larger than the dialog",
         {300, 200, 700, 500},
         500,
         400,
         18,
         true,
         1280,
         1024,
         {282, 200}},
        {"owner at screen x 0, narrower: beyond the left edge",
         {0, 0, 300, 300},
         500,
         400,
         20,
         true,
         1280,
         1024,
         {-20, 0}},
        {"right edge meets the screen",
         {900, 0, 1800, 600},
         500,
         400,
         18,
         true,
         1280,
         1024,
         {780, 66}},
        {"bottom edge meets the screen",
         {0, 800, 1280, 1024},
         500,
         400,
         18,
         true,
         1280,
         1024,
         {372, 624}},
        {"wider than the screen: x never below 0",
         {0, 0, 1000, 700},
         1500,
         1200,
         18,
         true,
         1280,
         1024,
         {0, 0}},
        {"no system menu: two thirds of 18",
         {100, 50, 1100, 750},
         500,
         400,
         18,
         false,
         1280,
         1024,
         {338, 150}},
        {"no system menu: two thirds of 20, truncated",
         {100, 50, 1100, 750},
         500,
         400,
         20,
         false,
         1280,
         1024,
         {336, 150}},
        {"odd free space truncates", {0, 0, 1001, 702}, 500, 400, 0, true, 1280, 1024, {250, 100}},
    };
    for (const PlacementCase& c : cases) {
        const DialogPosition p = dialogPosition(c.owner, c.width, c.height, c.caption, c.systemMenu,
                                                c.screenWidth, c.screenHeight);
        EXPECT_EQ(p.x, c.expected.x) << c.name;
        EXPECT_EQ(p.y, c.expected.y) << c.name;
    }
}

TEST(DialogPlacementTest, ExtremeRectanglesDoNotOverflow) {
    // The owner is 4294967295 wide, so the subtraction needs 64 bits: x = 2147483642 - 2147483648
    // - 18 = -24.
    const DialogPosition p =
        dialogPosition({INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, 10, 10, 18, true, 1280, 1024);
    EXPECT_EQ(p.x, (int64_t(INT32_MAX) - INT32_MIN - 10) / 2 + INT32_MIN - 18);
    EXPECT_EQ(p.y, (int64_t(INT32_MAX) - INT32_MIN - 10) / 3 + INT32_MIN);
}

}  // namespace
