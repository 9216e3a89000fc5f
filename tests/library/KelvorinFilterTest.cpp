// kelvorin_filter and kelvorin_filter_copy against the core's plain run
// (runLightDarkIterations) on the same pixels: every layout, tight and loose
// strides, a rectangle, both methods; alpha and the bytes between rows kept;
// the random state after the run; progress, and a cancel that leaves the
// image (or the copy's destination, the source's pixels) as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "imaging/LightDarkPasses.h"
#include "imaging/PassRegion.h"
#include "imaging/PixelBuffer.h"
#include "imaging/RandomGenerator.h"
#include "library/kelvorin.h"

namespace {

// An interleaved image in a block of exactly the bytes it spans (so that
// AddressSanitizer sees any access past its last row), `offset` bytes into
// the block, noise in every byte, the bytes between rows included.
struct TestImage {
    // Owns the bytes that image.pixels points into. Resizing or replacing it after construction
    // would leave that pointer dangling.
    std::vector<uint8_t> block;
    kelvorin_image image;

    // Height must be at least 1, since the span is worked out from height - 1 in unsigned
    // arithmetic.
    TestImage(uint32_t width, uint32_t height, kelvorin_layout layout, size_t padding,
              size_t offset, uint32_t seed) {
        const size_t stride = size_t(width) * kelvorin_layout_channels(layout) + padding;
        // The last row counts without its padding. For the rgb_loose case at 123 x 77, the stride
        // is 123 * 3 + 2 = 371, so the span is 76 * 371 + 369 = 28565 bytes, and offset 1 makes
        // the block 28566.
        const size_t span =
            size_t(height - 1) * stride + size_t(width) * kelvorin_layout_channels(layout);
        block.resize(offset + span);
        std::mt19937 rng(seed);
        for (uint8_t& byte : block) {
            byte = static_cast<uint8_t>(rng());
        }
        // The pointer is taken only after the resize above, which may move the bytes.
        image = kelvorin_image{block.data() + offset, width, height, stride, layout};
    }
    // A copied image would still point into the original's block, so copying is ruled out; a
    // container has to hold these through pointers.
    TestImage(const TestImage&) = delete;
    TestImage& operator=(const TestImage&) = delete;

    // Const, yet it returns writable bytes: image.pixels is a raw pointer, so constness of the
    // TestImage does not reach the pixels.
    uint8_t* at(uint32_t x, uint32_t y) const {
        return image.pixels + size_t(y) * image.stride +
               size_t(x) * kelvorin_layout_channels(image.layout);
    }
};

// The pixels' bytes of every row of image (as it lies in block), without
// the bytes between rows.
std::vector<uint8_t> rowsOf(const std::vector<uint8_t>& block, const TestImage& image) {
    const size_t row = size_t(image.image.width) * kelvorin_layout_channels(image.image.layout);
    // The offset comes from the image's own block, but the bytes are read from the block passed
    // in. That lets a Reference's block, which has the same geometry but no kelvorin_image, be
    // read through the image it was made from.
    const size_t offset = size_t(image.image.pixels - image.block.data());
    std::vector<uint8_t> rows;
    for (uint32_t y = 0; y < image.image.height; ++y) {
        const uint8_t* from = block.data() + offset + size_t(y) * image.image.stride;
        rows.insert(rows.end(), from, from + row);
    }
    return rows;
}

std::vector<uint8_t> rowsOf(const TestImage& image) {
    return rowsOf(image.block, image);
}

// What a library call has to reproduce. The block has the input's offset and stride, so an
// in-place result can be compared with it whole, padding and alpha included.
struct Reference {
    std::vector<uint8_t> block;  // the whole test image's block after the run
    RandomState random;          // the random source after the run
};

// The core's plain run over the image in the module's pixels: gray in all
// three colour bytes (read back from green), RGB into blue, green, red, four
// channels as they are.
Reference plainRun(const TestImage& input, const kelvorin_rect& rect, int light, int dark,
                   int method, kelvorin_random_state start) {
    const uint32_t w = input.image.width;
    const uint32_t h = input.image.height;
    const unsigned channels = kelvorin_layout_channels(input.image.layout);
    // Tightly packed, one 32-bit word per pixel, whatever the stride, offset or channel count of
    // the input.
    std::vector<uint32_t> first(size_t(w) * h), second(size_t(w) * h);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            const uint8_t* p = input.at(x, y);
            // Byte 3 stays 0 for layouts of up to three channels, so gray's alpha never enters the
            // run; it is kept by not being written back.
            uint8_t bytes[4] = {0, 0, 0, 0};
            if (channels <= 2) {
                bytes[0] = bytes[1] = bytes[2] = p[0];
            } else if (channels == 3) {
                bytes[0] = p[2];
                bytes[1] = p[1];
                bytes[2] = p[0];
            } else {
                std::memcpy(bytes, p, 4);
            }
            // memcpy keeps the bytes in their order in memory whatever the machine's byte order,
            // and needs no alignment from the source.
            std::memcpy(&first[size_t(y) * w + x], bytes, 4);
        }
    }
    // Both buffers start with the same pixels, so a pixel the run does not write reads the same in
    // either of them.
    second = first;
    PixelBuffer a{w, h, w * h, first.data()};
    PixelBuffer b{w, h, w * h, second.data()};
    // Handed to the run as a variable and stored in the Reference afterwards, so the caller can
    // compare the final state as well as the pixels.
    RandomState random{start.upper, start.lower};
    // A kelvorin_rect holds a corner and a size, while the region is built from two corners: {13,
    // 7, 61, 40} becomes 13, 7, 74, 47.
    const PassRegion region =
        fullRunRegion(PassRegion{rect.x, rect.y, rect.x + rect.width, rect.y + rect.height});
    const PixelBuffer& result =
        runLightDarkIterations(a, b, region, light, dark, method, random, nullptr);

    // Starting from a copy of the input's block is what carries the offset bytes, the padding and
    // the alpha over; the loop below overwrites colour bytes only.
    Reference reference{input.block, random};
    const size_t offset = size_t(input.image.pixels - input.block.data());
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t bytes[4];
            std::memcpy(bytes, &result.pixels[size_t(y) * w + x], 4);
            uint8_t* p = reference.block.data() + offset + size_t(y) * input.image.stride +
                         size_t(x) * channels;
            if (channels <= 2) {
                p[0] = bytes[1];  // alpha as it was
            } else if (channels == 3) {
                // Undoes the swap made when the pixels were read in, so red is first again.
                p[0] = bytes[2];
                p[1] = bytes[1];
                p[2] = bytes[0];
            } else {
                std::memcpy(p, bytes, 3);  // byte 3 as it was
            }
        }
    }
    return reference;
}

// One memory layout to test. The name becomes the first half of the generated test's name.
struct LayoutCase {
    const char* name;
    kelvorin_layout layout;
    size_t padding;  // bytes between rows
    size_t offset;   // of the first pixel in its block
};

// Keep each offset at 0 or 1: the parameterized test gives its destination the offset 1 - offset,
// which would wrap around for anything larger.
const LayoutCase kLayouts[] = {
    {"gray", KELVORIN_GRAY, 0, 0},
    {"gray_loose", KELVORIN_GRAY, 5, 0},
    {"gray_alpha", KELVORIN_GRAY_ALPHA, 0, 0},
    {"gray_alpha_loose", KELVORIN_GRAY_ALPHA, 3, 1},
    {"rgb", KELVORIN_RGB, 0, 0},
    {"rgb_loose", KELVORIN_RGB, 2, 1},
    {"rgba", KELVORIN_RGBA, 0, 0},
    {"rgba_loose", KELVORIN_RGBA, 8, 0},
    {"rgba_unaligned_stride", KELVORIN_RGBA, 3, 0},
    {"rgba_unaligned_pixels", KELVORIN_RGBA, 0, 1},
    {"bgra", KELVORIN_BGRA, 0, 0},
    {"bgra_loose", KELVORIN_BGRA, 12, 0},
};

// One set of filter settings with its rectangle. The name becomes the second half of the generated
// test's name.
struct RunCase {
    const char* name;
    int light;
    int dark;
    int method;
    kelvorin_rect rect;  // width 0: the whole image (null)
};

// The rectangles have to fit in kWidth x kHeight. method2_rect is three rows high, the least that
// KelvorinFilterEdges does not expect to be a no-op, and method1_bottom_right ends exactly at the
// image's corner: 50 + 73 = 123 and 60 + 17 = 77.
const RunCase kRuns[] = {
    {"method1_whole", 5, 4, 1, {0, 0, 0, 0}},
    {"method1_rect", 8, 8, 1, {13, 7, 61, 40}},
    {"method2_whole", 3, 4, 2, {0, 0, 0, 0}},
    {"method2_rect", 8, 8, 2, {2, 9, 100, 3}},
    {"method1_bottom_right", 2, 1, 1, {50, 60, 73, 17}},
};

constexpr uint32_t kWidth = 123;
constexpr uint32_t kHeight = 77;

// Each layout is combined with each run: 12 layouts and 5 runs give 60 tests.
class KelvorinFilter : public ::testing::TestWithParam<std::tuple<LayoutCase, RunCase>> {};

// The order matters: the reference is computed first, then the copying call runs, and the in-place
// call comes last because it overwrites the pixels the other two start from.
TEST_P(KelvorinFilter, EqualsThePlainRun) {
    const LayoutCase& layout = std::get<0>(GetParam());
    const RunCase& run = std::get<1>(GetParam());
    TestImage image(kWidth, kHeight, layout.layout, layout.padding, layout.offset, 7);
    // The library gets a null rectangle for a whole run, while the plain run needs the same area
    // spelled out, so this also checks that null means the full image.
    const bool whole = run.rect.width == 0;
    const kelvorin_rect rect = whole ? kelvorin_rect{0, 0, kWidth, kHeight} : run.rect;

    kelvorin_settings settings;
    kelvorin_settings_init(&settings);
    settings.light = run.light;
    settings.dark = run.dark;
    settings.method = run.method;
    settings.workers = 3;
    // A state the module reaches after some draws.
    settings.random = kelvorin_random_state{0x1234ABCDu, 0x0BADF00Du};
    const Reference expected =
        plainRun(image, rect, run.light, run.dark, run.method, settings.random);

    // Into another image of its own stride and alignment first: the source
    // only read, the destination's rows the same bytes, its padding kept.
    TestImage destination(kWidth, kHeight, layout.layout, layout.padding + 4, 1 - layout.offset, 8);
    const std::vector<uint8_t> source = image.block;
    // The call writes the random state it ends with into its settings. A separate copy lets the
    // in-place call below start from the same state.
    kelvorin_settings copySettings = settings;
    ASSERT_EQ(kelvorin_filter_copy(&image.image, &destination.image, whole ? nullptr : &rect,
                                   &copySettings),
              KELVORIN_OK);
    EXPECT_TRUE(image.block == source);
    // Only the rows are compared, because the destination's stride is 4 bytes longer. Its noise
    // has another seed, so alpha left over from the destination would show up here.
    EXPECT_TRUE(rowsOf(destination) == rowsOf(expected.block, image));
    EXPECT_EQ(copySettings.random.upper, expected.random.upper);
    EXPECT_EQ(copySettings.random.lower, expected.random.lower);

    ASSERT_EQ(kelvorin_filter(&image.image, whole ? nullptr : &rect, &settings), KELVORIN_OK);
    // The whole block is compared, so a changed alpha, padding or leading offset byte fails as
    // well.
    EXPECT_TRUE(image.block == expected.block);
    EXPECT_EQ(settings.random.upper, expected.random.upper);
    EXPECT_EQ(settings.random.lower, expected.random.lower);
}

TEST(KelvorinFilterCopy, KeepsTheBytesBetweenTheDestinationsRows) {
    TestImage image(40, 30, KELVORIN_RGB, 0, 0, 1);
    TestImage destination(40, 30, KELVORIN_RGB, 7, 0, 2);
    // Starts as the destination's own noise and then takes the source's rows, so the 7 bytes after
    // each row but the last must come through the call unchanged.
    std::vector<uint8_t> expected = destination.block;
    const std::vector<uint8_t> rows = rowsOf(image);
    for (uint32_t y = 0; y < 30; ++y) {
        std::memcpy(expected.data() + size_t(y) * destination.image.stride,
                    rows.data() + size_t(y) * 40 * 3, 40 * 3);
    }
    kelvorin_settings settings;
    kelvorin_settings_init(&settings);
    // With both counts at 0 the expected pixels are simply the source's, and no reference run is
    // needed.
    settings.light = 0;
    settings.dark = 0;
    ASSERT_EQ(kelvorin_filter_copy(&image.image, &destination.image, nullptr, &settings),
              KELVORIN_OK);
    EXPECT_TRUE(destination.block == expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, KelvorinFilter,
                         ::testing::Combine(::testing::ValuesIn(kLayouts),
                                            ::testing::ValuesIn(kRuns)),
                         [](const ::testing::TestParamInfo<KelvorinFilter::ParamType>& param) {
                             // Joins the two names, as in rgb_loose_method2_rect. GoogleTest
                             // requires these names to be unique and made of letters, digits and
                             // underscores, so new table entries must keep to that.
                             return std::string(std::get<0>(param.param).name) + "_" +
                                    std::get<1>(param.param).name;
                         });

TEST(KelvorinFilterEdges, ARectOfFewerThanThreeRowsOrColumnsChangesNothing) {
    // One rectangle too narrow, one too low and one that is both.
    for (const kelvorin_rect rect :
         {kelvorin_rect{5, 5, 2, 40}, kelvorin_rect{5, 5, 40, 2}, kelvorin_rect{0, 0, 1, 1}}) {
        TestImage image(64, 64, KELVORIN_RGB, 0, 0, 3);
        const std::vector<uint8_t> before = image.block;
        kelvorin_settings settings;
        kelvorin_settings_init(&settings);
        settings.method = 2;
        ASSERT_EQ(kelvorin_filter(&image.image, &rect, &settings), KELVORIN_OK);
        EXPECT_TRUE(image.block == before);
        // The counts keep their defaults of 8, so it is the rectangle's size that leaves nothing
        // to do; no random numbers may be drawn for it either.
        EXPECT_EQ(settings.random.upper, KELVORIN_RANDOM_UPPER_INITIAL);
        EXPECT_EQ(settings.random.lower, KELVORIN_RANDOM_LOWER_INITIAL);
    }
}

TEST(KelvorinSettings, DefaultsAreTheModulesFirstRun) {
    kelvorin_settings settings;
    // Fills every field with a value that is not its default, so one that the init call skipped
    // would be caught: an int would read -1 and a pointer would not be null.
    std::memset(&settings, 0xFF, sizeof settings);
    kelvorin_settings_init(&settings);
    EXPECT_EQ(settings.light, 8);
    EXPECT_EQ(settings.dark, 8);
    EXPECT_EQ(settings.method, 1);
    EXPECT_EQ(settings.workers, 0u);
    // Compared with the core's own constants, which ties the library's public starting state to
    // the core's.
    EXPECT_EQ(settings.random.upper, kUpperInitialState);
    EXPECT_EQ(settings.random.lower, kLowerInitialState);
    EXPECT_EQ(settings.progress, nullptr);
    EXPECT_EQ(settings.cancel, nullptr);
    EXPECT_EQ(settings.user, nullptr);
}

// What the callbacks saw.
struct Watch {
    // Taken when the Watch is constructed, so it must be created on the thread that will make the
    // library call.
    std::thread::id caller = std::this_thread::get_id();
    std::vector<std::pair<uint64_t, uint64_t>> reports;
    // A plain counter with no lock, which relies on the callbacks coming on the calling thread;
    // offThread records if one did not.
    int checks = 0;
    int cancelAt = -1;  // the check that says stop; -1: none
    bool offThread = false;
};

void watchProgress(void* user, uint64_t done, uint64_t total) {
    Watch& watch = *static_cast<Watch*>(user);
    // Or-ed in, so a single call on another thread stays recorded whatever follows.
    watch.offThread |= std::this_thread::get_id() != watch.caller;
    watch.reports.emplace_back(done, total);
}

int watchCancel(void* user) {
    Watch& watch = *static_cast<Watch*>(user);
    watch.offThread |= std::this_thread::get_id() != watch.caller;
    // Compares first, then counts. With cancelAt 3, checks 0, 1 and 2 return 0 and the fourth
    // returns 1, leaving checks at 4. With -1 nothing matches, as the count starts at 0.
    return watch.checks++ == watch.cancelAt ? 1 : 0;
}

TEST(KelvorinCallbacks, ProgressRisesBelowAFixedTotalOnTheCallingThread) {
    TestImage image(400, 300, KELVORIN_RGBA, 0, 0, 5);
    Watch watch;
    kelvorin_settings settings;
    kelvorin_settings_init(&settings);
    settings.method = 2;
    settings.workers = 4;
    settings.progress = watchProgress;
    settings.cancel = watchCancel;
    settings.user = &watch;
    // Run before the filter changes the image. The literal 8, 8 has to match the default counts,
    // which this test leaves as they are.
    const Reference expected =
        plainRun(image, kelvorin_rect{0, 0, 400, 300}, 8, 8, 2, settings.random);
    ASSERT_EQ(kelvorin_filter(&image.image, nullptr, &settings), KELVORIN_OK);
    EXPECT_TRUE(image.block == expected.block);
    EXPECT_FALSE(watch.offThread);
    // Has to be an ASSERT: front() and back() below are undefined on an empty vector.
    ASSERT_GE(watch.reports.size(), 2u);
    EXPECT_EQ(watch.reports.front().first, 0u);
    for (size_t i = 0; i < watch.reports.size(); ++i) {
        EXPECT_EQ(watch.reports[i].second, watch.reports.front().second);
        // Strictly below: even the last report must not reach the total, so a caller learns of
        // completion from the return value.
        EXPECT_LT(watch.reports[i].first, watch.reports[i].second);
        if (i > 0) {
            EXPECT_GE(watch.reports[i].first, watch.reports[i - 1].first);
        }
    }
    // The loop lets neighbouring reports be equal, so this is what demands that progress actually
    // moves.
    EXPECT_GT(watch.reports.back().first, watch.reports.front().first);
    EXPECT_GT(watch.checks, 1);
}

// A cancel at the first check, early and late in the run: the image as it
// was, and the random state the completed run leaves. Over the caller's
// memory (RGBA) and through a copy (RGB).
TEST(KelvorinCallbacks, ACancelLeavesTheImageAsItWas) {
    for (const kelvorin_layout layout : {KELVORIN_RGBA, KELVORIN_RGB, KELVORIN_GRAY}) {
        for (const int cancelAt : {0, 3, 20}) {
            SCOPED_TRACE(std::to_string(layout) + " cancelled at check " +
                         std::to_string(cancelAt));
            TestImage image(300, 200, layout, 4, 0, 9);
            const std::vector<uint8_t> before = image.block;
            Watch watch;
            watch.cancelAt = cancelAt;
            kelvorin_settings settings;
            kelvorin_settings_init(&settings);
            settings.method = 2;
            settings.workers = 4;
            settings.cancel = watchCancel;
            settings.user = &watch;
            // The uncancelled run, needed here only for the random state it ends with.
            const Reference completed =
                plainRun(image, kelvorin_rect{0, 0, 300, 200}, 8, 8, 2, settings.random);
            EXPECT_EQ(kelvorin_filter(&image.image, nullptr, &settings), KELVORIN_ERROR_CANCELLED);
            // Exact on purpose: the run must not ask again once told to stop. It must also be long
            // enough to reach the chosen check, since cancelAt 20 needs 21 of them.
            EXPECT_EQ(watch.checks, cancelAt + 1);
            EXPECT_TRUE(image.block == before);
            EXPECT_EQ(settings.random.upper, completed.random.upper);
            EXPECT_EQ(settings.random.lower, completed.random.lower);

            // Into another image: the destination holds the source's pixels.
            TestImage destination(300, 200, layout, 0, 0, 10);
            // Without the reset the counter would already be past cancelAt, and the second call
            // would never be told to stop.
            watch.checks = 0;
            // The cancelled call above has advanced the state. Going back to the initial one keeps
            // `completed` valid for the second call too.
            settings.random =
                kelvorin_random_state{KELVORIN_RANDOM_UPPER_INITIAL, KELVORIN_RANDOM_LOWER_INITIAL};
            EXPECT_EQ(kelvorin_filter_copy(&image.image, &destination.image, nullptr, &settings),
                      KELVORIN_ERROR_CANCELLED);
            EXPECT_EQ(watch.checks, cancelAt + 1);
            EXPECT_TRUE(image.block == before);
            // The destination started as different noise, so equal rows show that the source's
            // pixels were really written despite the cancel. Its rows are tight while the source's
            // are 4 bytes longer, hence the comparison by rows.
            EXPECT_TRUE(rowsOf(destination) == rowsOf(image));
            EXPECT_EQ(settings.random.upper, completed.random.upper);
            EXPECT_EQ(settings.random.lower, completed.random.lower);
        }
    }
}

// Runs on several threads at once, each over its own image, give what
// each gives alone: nothing writable is shared.
TEST(KelvorinThreads, RunsAtOnceGiveWhatEachGivesAlone) {
    constexpr int kThreads = 4;
    // Held by pointer because a TestImage can be neither copied nor moved, which growing a vector
    // of them would need.
    std::vector<std::unique_ptr<TestImage>> images;
    std::vector<Reference> expected;
    std::vector<kelvorin_settings> settings(kThreads);
    for (int i = 0; i < kThreads; ++i) {
        // Layout and method alternate together: even indexes run RGBA with method 1, odd ones RGB
        // with method 2.
        const kelvorin_layout layout = i % 2 == 0 ? KELVORIN_RGBA : KELVORIN_RGB;
        images.push_back(std::make_unique<TestImage>(160, 120, layout, 0, 0, 20 + i));
        kelvorin_settings_init(&settings[i]);
        settings[i].method = 1 + i % 2;
        settings[i].workers = 2;
        // Each run has its own starting state, so runs that mixed up their random numbers would
        // not match their references.
        settings[i].random = kelvorin_random_state{1000u + unsigned(i), 2000u + unsigned(i)};
        expected.push_back(plainRun(*images.back(), kelvorin_rect{0, 0, 160, 120}, 8, 8,
                                    settings[i].method, settings[i].random));
    }
    std::vector<std::thread> threads;
    // Starts as an error, so a slot that its thread never filled cannot pass for success.
    std::vector<kelvorin_status> status(kThreads, KELVORIN_ERROR_INTERNAL);
    // The index is captured by value because the loop goes on changing it. The vectors the threads
    // use are at full size before the first thread starts, so no element moves under them.
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back(
            [&, i] { status[i] = kelvorin_filter(&images[i]->image, nullptr, &settings[i]); });
    }
    // Every thread is joined before any result is read; the joins are the only synchronization
    // between the runs and the checks below.
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(status[i], KELVORIN_OK);
        EXPECT_TRUE(images[i]->block == expected[i].block) << i;
        EXPECT_EQ(settings[i].random.upper, expected[i].random.upper) << i;
        EXPECT_EQ(settings[i].random.lower, expected[i].random.lower) << i;
    }
}

}  // namespace
