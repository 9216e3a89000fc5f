#include <gtest/gtest.h>

#include "dialog/PreviewScrolling.h"

namespace {

TEST(PreviewScrollingTest, RangeAndStartFollowTheDocumentAndTheExtentInView) {
    struct Case {
        uint32_t extent, max, start, preview = 192;
    } const cases[] = {
        {0, 0, 0},
        {100, 0, 0},
        {192, 0, 0},
        {193, 1, 0},
        {250, 58, 29},
        {400, 208, 104},
        {40000, 39808, 19904},
        {(1u << 30) - 1, (1u << 30) - 193, ((1u << 30) - 193) / 2},
        {1000, 744, 372, 256},
        {700, 361, 180, 339},
        {339, 0, 0, 339},
        {200, 0, 0, 384},
    };
    for (const Case& c : cases) {
        const PreviewRange r = previewRange(c.extent, c.preview);
        EXPECT_EQ(r.max, c.max) << c.extent;
        EXPECT_EQ(r.start, c.start) << c.extent;
    }
}

// A control smaller than the preview (192 x 177 at 100 %) shows only part of
// it: the range ends where the document's last row is the control's last.
TEST(PreviewScrollingTest, TheRangeFollowsWhatTheControlShows) {
    struct Case {
        uint32_t control, preview, visible, document, max;
    } const cases[] = {
        {177, 192, 177, 700, 523},   // the last 15 rows in view at the end
        {192, 192, 192, 1000, 808},  // the control shows the whole preview
        {339, 339, 339, 700, 361},   // 200 %
        {221, 221, 221, 200, 0},     // a document that fits
        {150, 192, 150, 160, 10},    // a short document in a short control
        {0, 192, 1, 700, 699},       // a control of no height yet
    };
    for (const Case& c : cases) {
        const uint32_t visible = visibleExtent(c.control, c.preview);
        EXPECT_EQ(visible, c.visible) << c.control << " of " << c.preview;
        EXPECT_EQ(previewRange(c.document, visible).max, c.max) << c.control << " of " << c.preview;
    }
}

TEST(PreviewScrollingTest, StepsMoveATwelfthOfThePreviewAndClampAtBothEnds) {
    EXPECT_EQ(previewStep(192), 16u);
    EXPECT_EQ(previewStep(256), 21u);
    EXPECT_EQ(previewStep(384), 32u);
    EXPECT_EQ(previewStep(0), 1u);
    struct Case {
        uint32_t code, old, max, thumb, expected, step = 16;
    } const cases[] = {
        {scrollLineForward, 200, 208, 0, 208},
        {scrollLineForward, 208, 208, 0, 208},
        {scrollLineForward, 104, 208, 0, 120},
        {scrollLineForward, 191, 208, 0, 207},
        {scrollLineForward, 192, 208, 0, 208},
        {scrollPageForward, 0, 208, 0, 16},
        {scrollPageForward, 0, 10, 0, 10},
        {scrollLineBack, 17, 208, 0, 1},
        {scrollLineBack, 16, 208, 0, 0},
        {scrollLineBack, 10, 208, 0, 0},
        {scrollPageBack, 208, 208, 0, 192},
        {scrollThumbPosition, 104, 208, 3, 3},
        {scrollThumbPosition, 104, 208, 500, 208},
        {scrollThumbPosition, 0, 39808, 39808, 39808},
        {5, 104, 208, 3, 104},  // SB_THUMBTRACK: ignored until released
        {6, 104, 208, 3, 104},  // SB_LEFT
        {7, 104, 208, 3, 104},  // SB_RIGHT
        {8, 104, 208, 3, 104},  // SB_ENDSCROLL
        {9, 104, 208, 3, 104},
        {scrollLineForward, 100, 616, 0, 132, 32},
        {scrollPageForward, 600, 616, 0, 616, 32},
        {scrollPageBack, 31, 616, 0, 0, 32},
        {scrollLineBack, 33, 616, 0, 1, 32},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scrollTarget(c.code, c.old, c.max, c.thumb, c.step), c.expected)
            << "code " << c.code << " from " << c.old;
    }
    // A document no wider than the preview never scrolls.
    for (uint32_t code = 0; code <= 8; ++code) {
        EXPECT_EQ(scrollTarget(code, 0, 0, 7, 16), 0u) << code;
    }
}

TEST(PreviewScrollingTest, ThumbPositionUsesTheScrollBarsThirtyTwoBits) {
    struct Case {
        const char* name;
        uint16_t word;
        int32_t track;
        uint32_t max, expected;
    } const cases[] = {
        {"small range", 57, 57, 208, 57},
        {"above 32767, as the word says", 39808, 39808, 39808, 39808},
        {"above 65535 from the track position", uint16_t(70000), 70000, 80000, 70000},
        {"no tracking value: the word, unsigned", 40000, 104, 50000, 40000},
        {"no tracking value from a failed query", 33000, -1, 40000, 33000},
        {"clamped to the range", 60000, 60000, 39808, 39808},
        {"track position beyond the range", uint16_t(90000), 90000, 80000, 80000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(thumbPosition(c.word, c.track, c.max), c.expected) << c.name;
    }
}

// A view that changes size keeps the document pixel at its middle, as far
// as the new range allows.
TEST(PreviewScrollingTest, AResizedPreviewKeepsItsMiddle) {
    struct Case {
        uint32_t old, oldExtent, newExtent, newMax, expected;
    } const cases[] = {
        {404, 192, 384, 616, 308},  // 96 to 192 DPI over a 1000-wide document
        {308, 384, 192, 808, 404},  // and back
        {372, 256, 256, 744, 372},  // the same size
        {10, 192, 384, 616, 0},     // near the left edge
        {800, 192, 384, 616, 616},  // near the right edge: clamped
        {0, 192, 256, 0, 0},        // a document that fits
        {261, 177, 339, 361, 180},  // 700 rows from 100 % (177 in view) to 200 %
    };
    for (const Case& c : cases) {
        EXPECT_EQ(resizedPosition(c.old, c.oldExtent, c.newExtent, c.newMax), c.expected)
            << c.old << " from " << c.oldExtent << " to " << c.newExtent;
    }
}

}  // namespace
