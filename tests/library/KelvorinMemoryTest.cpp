// What the library asks of the heap, through its seam: four-channel images
// are filtered where they lie whatever their padding, with scratch that
// follows the rectangle, not the rows; and refused memory, at any request,
// leaves the image and the random state as they were, for every layout (and
// a copy's destination with the source's pixels). Rows too far apart for the
// core's full run go through a copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "library/HeapPixelMemory.h"
#include "library/kelvorin.h"

#if defined(__linux__) && UINTPTR_MAX > UINT32_MAX
#include <sys/mman.h>
#define KELVORIN_TEST_FAR_ROWS 1
#endif

namespace {

// Pixels in a block of exactly the bytes they span: AddressSanitizer sees
// any access past the last row's pixels, where the padding of the other
// rows does not exist.
struct Pixels {
    std::vector<uint8_t> block;
    kelvorin_image image;

    Pixels(uint32_t width, uint32_t height, kelvorin_layout layout, size_t padding, size_t offset) {
        const size_t row = size_t(width) * kelvorin_layout_channels(layout);
        const size_t stride = row + padding;
        block.resize(offset + size_t(height - 1) * stride + row);
        std::mt19937 rng(width + height);
        for (uint8_t& b : block) {
            b = static_cast<uint8_t>(rng() & 0x3F);
        }
        image = kelvorin_image{block.data() + offset, width, height, stride, layout};
    }
};

kelvorin_settings settingsOf(int method, unsigned workers) {
    kelvorin_settings settings;
    kelvorin_settings_init(&settings);
    settings.method = method;
    settings.workers = workers;
    return settings;
}

// Padded rows down to the image's last one, and a thin rectangle in long
// rows: the library takes no copy of the rectangle, and the run's scratch
// follows the rectangle's width (a few dozen of its rows), never the rows'.
TEST(KelvorinMemory, FourChannelsAreFilteredWhereTheyLieWithScratchOfTheRectangle) {
    struct Case {
        const char* name;
        uint32_t width, height;
        size_t padding;
        kelvorin_rect rect;
        size_t most;  // bytes the run may ask for at most
    } const cases[] = {
        // The rectangle's copy would be 400 x 300 x 4 = 480000 bytes.
        {"padded rows to the last", 420, 300, 36, {20, 0, 400, 300}, 400000},
        // Rows of 6000 pixels: one of them alone is 24000 bytes.
        {"thin rectangle in long rows", 6000, 200, 0, {3000, 10, 12, 180}, 12000},
    };
    for (const Case& c : cases) {
        Pixels pixels(c.width, c.height, KELVORIN_RGBA, c.padding, 0);
        kelvorin_settings settings = settingsOf(1, 1);
        const size_t before = heapBytesGranted();
        ASSERT_EQ(kelvorin_filter(&pixels.image, &c.rect, &settings), KELVORIN_OK) << c.name;
        EXPECT_LE(heapBytesGranted() - before, c.most) << c.name;
    }
}

// Into another image with a cancel callback, the source serves as the copy
// for a cancel: the run asks for no copy of the rectangle.
TEST(KelvorinMemory, ACopyIntoAnotherImageKeepsNoCopyForACancel) {
    Pixels source(400, 300, KELVORIN_RGBA, 0, 0);
    Pixels destination(400, 300, KELVORIN_RGBA, 16, 0);
    kelvorin_settings settings = settingsOf(1, 1);
    settings.cancel = [](void*) { return 0; };
    const size_t before = heapBytesGranted();
    ASSERT_EQ(kelvorin_filter_copy(&source.image, &destination.image, nullptr, &settings),
              KELVORIN_OK);
    EXPECT_LE(heapBytesGranted() - before, 400000u);  // the rectangle's copy: 480000
}

// Every layout, with and without a cancel callback (which keeps a copy of
// the rectangle), both methods: the nth request refused, for every n the
// call makes, gives KELVORIN_ERROR_NO_MEMORY with the image and the random
// state as they were; then the call goes through.
TEST(KelvorinMemory, ARefusalAtAnyRequestChangesNothing) {
    struct Layout {
        kelvorin_layout layout;
        size_t padding, offset;
    } const layouts[] = {{KELVORIN_GRAY, 1, 0}, {KELVORIN_GRAY_ALPHA, 0, 1}, {KELVORIN_RGB, 0, 0},
                         {KELVORIN_RGBA, 0, 0}, {KELVORIN_RGBA, 8, 0},       {KELVORIN_BGRA, 0, 1}};
    const kelvorin_rect rect{3, 2, 60, 41};
    for (const Layout& l : layouts) {
        for (int method : {1, 2}) {
            for (bool cancellable : {false, true}) {
                Pixels pixels(70, 45, l.layout, l.padding, l.offset);
                const std::vector<uint8_t> original = pixels.block;
                bool refused = true;
                for (unsigned nth = 1; refused; ++nth) {
                    kelvorin_settings settings = settingsOf(method, 4);
                    if (cancellable) {
                        settings.cancel = [](void*) { return 0; };
                    }
                    settings.random = kelvorin_random_state{123456789u, 987654321u};
                    // Into another image first: refused, it holds the
                    // source's pixels.
                    Pixels copy(70, 45, l.layout, l.padding + 4, 0);
                    kelvorin_settings copySettings = settings;
                    refuseHeapBlockAt(nth);
                    const kelvorin_status copyStatus =
                        kelvorin_filter_copy(&pixels.image, &copy.image, &rect, &copySettings);
                    refuseHeapBlockAt(0);
                    if (copyStatus == KELVORIN_ERROR_NO_MEMORY) {
                        const size_t row = size_t(70) * kelvorin_layout_channels(l.layout);
                        for (uint32_t y = 0; y < 45; ++y) {
                            EXPECT_TRUE(std::equal(copy.image.pixels + y * copy.image.stride,
                                                   copy.image.pixels + y * copy.image.stride + row,
                                                   pixels.image.pixels + y * pixels.image.stride))
                                << l.layout << ", " << nth << ", row " << y;
                        }
                        EXPECT_EQ(copySettings.random.upper, 123456789u);
                        EXPECT_EQ(copySettings.random.lower, 987654321u);
                    } else {
                        EXPECT_EQ(copyStatus, KELVORIN_OK);
                    }
                    EXPECT_TRUE(pixels.block == original);

                    refuseHeapBlockAt(nth);
                    const kelvorin_status status = kelvorin_filter(&pixels.image, &rect, &settings);
                    refuseHeapBlockAt(0);
                    refused = status == KELVORIN_ERROR_NO_MEMORY;
                    if (refused) {
                        EXPECT_TRUE(pixels.block == original) << l.layout << ", " << nth;
                        EXPECT_EQ(settings.random.upper, 123456789u) << l.layout << ", " << nth;
                        EXPECT_EQ(settings.random.lower, 987654321u) << l.layout << ", " << nth;
                    } else {
                        EXPECT_EQ(status, KELVORIN_OK);
                        EXPECT_FALSE(pixels.block == original);
                        EXPECT_GT(nth, 1u);
                    }
                }
            }
        }
    }
}

// The region call: a refused block gives KELVORIN_ERROR_NO_MEMORY, and the
// scratch it held stays usable.
TEST(KelvorinMemory, ARefusedRegionBlockIsReported) {
    Pixels pixels(50, 40, KELVORIN_RGB, 0, 0);
    std::vector<uint8_t> out(size_t(20) * 10 * 3);
    const kelvorin_part input{pixels.image, 0, 0};
    const kelvorin_part output{kelvorin_image{out.data(), 20, 10, 60, KELVORIN_RGB}, 15, 12};
    kelvorin_settings settings = settingsOf(2, 0);
    kelvorin_scratch* scratch = kelvorin_scratch_new();
    ASSERT_NE(scratch, nullptr);
    for (unsigned nth = 1; nth <= 3; ++nth) {
        refuseHeapBlockAt(nth);
        const kelvorin_status status =
            kelvorin_filter_region(50, 40, nullptr, &settings, &input, &output, scratch);
        refuseHeapBlockAt(0);
        EXPECT_TRUE(status == KELVORIN_ERROR_NO_MEMORY || status == KELVORIN_OK) << nth;
    }
    refuseHeapBlockAt(1);
    EXPECT_EQ(kelvorin_filter_region(50, 40, nullptr, &settings, &input, &output, nullptr),
              KELVORIN_ERROR_NO_MEMORY);
    refuseHeapBlockAt(0);
    EXPECT_EQ(kelvorin_filter_region(50, 40, nullptr, &settings, &input, &output, scratch),
              KELVORIN_OK);
    kelvorin_scratch_free(scratch);
}

#ifdef KELVORIN_TEST_FAR_ROWS
// An RGBA image whose rows lie `stride` bytes apart, in a reservation of
// address space whose pages become memory only where they are touched.
struct FarRows {
    size_t bytes;
    void* block;
    kelvorin_image image;

    FarRows(uint32_t width, uint32_t height, size_t stride)
        : bytes(size_t(height - 1) * stride + size_t(width) * 4),
          block(mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0)),
          image{static_cast<uint8_t*>(block), width, height, stride, KELVORIN_RGBA} {}
    ~FarRows() {
        if (block != MAP_FAILED) {
            munmap(block, bytes);
        }
    }
    FarRows(const FarRows&) = delete;
    FarRows& operator=(const FarRows&) = delete;

    uint8_t* row(uint32_t y) const { return image.pixels + size_t(y) * image.stride; }
};

// Rows 2^32 pixels apart and more, which the full run cannot step (its row
// stride is 32-bit): every call gives the pixels it gives for the same image
// in tight rows, which it filters where they lie.
TEST(KelvorinMemory, RowsTwoToTheThirtyTwoPixelsApartGiveWhatTightRowsGive) {
    const uint32_t width = 24, height = 9;
    const size_t stride = (size_t(1) << 34) + 64;  // 2^32 + 16 pixels
    FarRows far(width, height, stride);
    FarRows farWindow(12, 5, stride);
    if (far.block == MAP_FAILED || farWindow.block == MAP_FAILED) {
        GTEST_SKIP() << "no address space for rows 16 GiB apart";
    }
    Pixels tight(width, height, KELVORIN_RGBA, 0, 0);
    const size_t row = size_t(width) * 4;
    for (uint32_t y = 0; y < height; ++y) {
        std::copy_n(tight.image.pixels + y * row, row, far.row(y));
    }
    const kelvorin_settings settings = settingsOf(2, 2);

    // A window, alone and as a region whose input is the whole image.
    const kelvorin_rect window{4, 2, 12, 5};
    std::vector<uint8_t> expected(size_t(12) * 5 * 4), shown(expected.size());
    const kelvorin_image expectedOut{expected.data(), 12, 5, 48, KELVORIN_RGBA};
    const kelvorin_image shownOut{shown.data(), 12, 5, 48, KELVORIN_RGBA};
    ASSERT_EQ(kelvorin_filter_window(&tight.image, nullptr, &window, &settings, &expectedOut),
              KELVORIN_OK);
    ASSERT_EQ(kelvorin_filter_window(&far.image, nullptr, &window, &settings, &shownOut),
              KELVORIN_OK);
    EXPECT_TRUE(shown == expected);
    const kelvorin_part input{far.image, 0, 0};
    const kelvorin_part output{farWindow.image, window.x, window.y};
    ASSERT_EQ(kelvorin_filter_region(width, height, nullptr, &settings, &input, &output, nullptr),
              KELVORIN_OK);
    for (uint32_t y = 0; y < 5; ++y) {
        EXPECT_TRUE(std::equal(farWindow.row(y), farWindow.row(y) + 48, &expected[y * 48])) << y;
    }

    kelvorin_settings tightSettings = settings;
    kelvorin_settings farSettings = settings;
    ASSERT_EQ(kelvorin_filter(&tight.image, nullptr, &tightSettings), KELVORIN_OK);
    ASSERT_EQ(kelvorin_filter(&far.image, nullptr, &farSettings), KELVORIN_OK);
    for (uint32_t y = 0; y < height; ++y) {
        EXPECT_TRUE(std::equal(far.row(y), far.row(y) + row, tight.image.pixels + y * row)) << y;
    }
    EXPECT_EQ(farSettings.random.upper, tightSettings.random.upper);
    EXPECT_EQ(farSettings.random.lower, tightSettings.random.lower);
}
#endif

}  // namespace
