// A window of the full run against crops of the plain full run: at the
// corners, edges and middle of the image, across the edge of a selection, for
// two window sizes (two display scales), odd and even iteration counts and
// both methods, on every pass path, reading the whole document or only the
// part the window needs, never writing it.
#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/LightDarkPasses.h"
#include "imaging/RandomSource.h"
#include "imaging/WindowPasses.h"
#include "tests/support/PassPaths.h"
#include "tests/support/RecordingMemory.h"

namespace {

using testmemory::RecordingMemory;
using testmemory::UsingMemory;
using testpaths::availablePaths;
using testpaths::pathName;

struct Image {
    uint32_t width, height;
    std::vector<uint32_t> pixels;
    PixelBuffer buffer() { return PixelBuffer{width, height, pixels.size(), pixels.data()}; }
    PixelView view() const {
        return PixelView{pixels.data(), width, PassRegion{0, 0, width, height}};
    }
};

// The part of the image within `area`, as a view of a copy of its own with
// rows `pad` pixels longer than the part.
struct Part {
    std::vector<uint32_t> pixels;
    PixelView view;
};
Part partOf(const Image& image, const PassRegion& area, uint32_t pad) {
    Part part;
    const size_t stride = size_t(area.width()) + pad;
    part.pixels.assign(stride * area.height(), 0xA5A5A5A5u);
    for (uint32_t y = area.top; y < area.bottom; ++y) {
        const uint32_t* row = image.pixels.data() + size_t(y) * image.width;
        std::copy(row + area.left, row + area.right,
                  part.pixels.begin() + std::ptrdiff_t((y - area.top) * stride));
    }
    part.view = PixelView{part.pixels.data(), stride, area};
    return part;
}

// The window with a scratch of the call's own.
void runWindow(const WindowRun& run, const PixelView& input, uint32_t* out, size_t outStride) {
    WindowScratch scratch{nullptr, 0};
    try {
        runWindowPasses(run, input, PixelRows{out, outStride}, scratch);
    } catch (...) {
        scratch.release();
        throw;
    }
    scratch.release();
}

Image noise(uint32_t width, uint32_t height, unsigned seed) {
    Image image{width, height, std::vector<uint32_t>(size_t(width) * height)};
    std::mt19937 rng(seed);
    for (uint32_t& p : image.pixels) {
        // Few levels, so that the passes change many pixels.
        p = static_cast<uint32_t>(rng()) & 0xFF3F3F3Fu;
    }
    return image;
}

// The plain run over copies of the image: what the full run leaves.
Image plainFullRun(const Image& image, const PassRegion& filterArea, int32_t light, int32_t dark,
                   int32_t method, const RandomState& start) {
    Image first = image, second = image;
    PixelBuffer a = first.buffer(), b = second.buffer();
    RandomState random = start;
    const PixelBuffer& result = runLightDarkIterations(a, b, fullRunRegion(filterArea), light, dark,
                                                       method, random, nullptr);
    return result.pixels == first.pixels.data() ? first : second;
}

// The window's block of the image.
std::vector<uint32_t> crop(const Image& image, const PassRegion& window) {
    std::vector<uint32_t> block;
    for (uint32_t y = window.top; y < window.bottom; ++y) {
        const uint32_t* row = image.pixels.data() + size_t(y) * image.width;
        block.insert(block.end(), row + window.left, row + window.right);
    }
    return block;
}

// Corners, edges and the middle of a width x height image for a side x side
// window (cut to the image where it is larger); corners and middle alone
// when `edges` is false.
std::vector<PassRegion> windowsOver(uint32_t width, uint32_t height, uint32_t side, bool edges) {
    const uint32_t w = std::min(side, width), h = std::min(side, height);
    const uint32_t right = width - w, bottom = height - h;
    std::vector<PassRegion> windows;
    for (uint32_t top : {0u, bottom / 2, bottom}) {
        for (uint32_t left : {0u, right / 2, right}) {
            const bool corner = (top == 0 || top == bottom) && (left == 0 || left == right);
            const bool middle = top == bottom / 2 && left == right / 2;
            if (edges || corner || middle) {
                windows.push_back(PassRegion{left, top, left + w, top + h});
            }
        }
    }
    return windows;
}

TEST(WindowPassesTest, TheWindowIsTheFullRunsCrop) {
    const Image image = noise(520, 470, 7);
    // Odd and even iteration counts; selections whose edges the windows
    // cross.
    struct Case {
        const char* name;
        PassRegion filterArea;
        int32_t light, dark;
    } const cases[] = {{"whole image", {0, 0, 520, 470}, 2, 1},
                       {"whole image", {0, 0, 520, 470}, 1, 1},
                       {"selection", {37, 22, 451, 430}, 2, 1},
                       {"thin selection", {100, 200, 420, 206}, 0, 2}};
    // A state well into the module's sequence, as after earlier runs.
    const RandomState start =
        jumpRandomState(RandomState{kUpperInitialState, kLowerInitialState}, 123457);
    const PassPath best = currentPassPath();

    for (const Case& c : cases) {
        for (int32_t method : {1, 2}) {
            const Image expected =
                plainFullRun(image, c.filterArea, c.light, c.dark, method, start);
            for (PassPath path : availablePaths()) {
                ASSERT_TRUE(selectPassPath(path));
                // The plain kernels (slow under the sanitizers) at the corners
                // and middle of the smaller window.
                const bool scalar = path == PassPath::scalar;
                for (uint32_t side : {192u, 384u}) {
                    if (scalar && side != 192) {
                        continue;
                    }
                    const bool edges = side == 192 && !scalar;
                    for (const PassRegion& window : windowsOver(520, 470, side, edges)) {
                        std::ostringstream name;
                        name << c.name << ", light " << c.light << " dark " << c.dark << ", method "
                             << method << ", " << pathName(path) << ", window " << window.left
                             << "," << window.top << " " << window.width() << " x "
                             << window.height();
                        Image document = image;
                        RecordingMemory memory;
                        const UsingMemory using_(memory.source);
                        // Rows further apart than the window is wide: nothing
                        // is written between them.
                        const size_t stride = window.width() + 3;
                        std::vector<uint32_t> out(stride * window.height(), 0xDEADBEEFu);
                        const RandomState global = randomState();
                        const WindowRun run{c.filterArea, window, c.light, c.dark, method, start};
                        runWindow(run, document.view(), out.data(), stride);
                        std::vector<uint32_t> shown;
                        for (size_t y = 0; y < window.height(); ++y) {
                            const auto row = out.begin() + std::ptrdiff_t(y * stride);
                            shown.insert(shown.end(), row, row + window.width());
                            ASSERT_EQ(row[window.width()], 0xDEADBEEFu) << name.str();
                        }
                        ASSERT_TRUE(shown == crop(expected, window)) << name.str();
                        ASSERT_TRUE(document.pixels == image.pixels) << name.str();
                        ASSERT_EQ(memory.held, 0) << name.str();
                        size_t taken = 0;
                        for (size_t bytes : memory.asked) {
                            taken += bytes;
                        }
                        ASSERT_EQ(taken, windowScratchBytes(run)) << name.str();
                        ASSERT_EQ(randomState().upper, global.upper) << name.str();
                        ASSERT_EQ(randomState().lower, global.lower) << name.str();
                        // From the part it needs alone, the same pixels.
                        const PassRegion needed = windowInput(run);
                        const uint32_t n = uint32_t(c.light + c.dark);
                        ASSERT_LE(needed.right, std::min(window.right + n, 520u)) << name.str();
                        ASSERT_GE(needed.left + n, window.left) << name.str();
                        ASSERT_LE(needed.bottom, std::min(window.bottom + n, 470u)) << name.str();
                        ASSERT_GE(needed.top + n, window.top) << name.str();
                        const Part part = partOf(image, needed, 5);
                        std::vector<uint32_t> fromPart(size_t(window.width()) * window.height());
                        runWindow(run, part.view, fromPart.data(), window.width());
                        ASSERT_TRUE(fromPart == shown) << name.str();
                    }
                }
            }
            ASSERT_TRUE(selectPassPath(best));
        }
    }
}

// A window that covers a whole small image, and no iterations at all: the
// full run's pixels, which outside its region are the document's.
TEST(WindowPassesTest, SmallImagesAndNoIterations) {
    const RandomState start{kUpperInitialState, kLowerInitialState};
    for (uint32_t size : {1u, 3u, 40u}) {
        const Image image = noise(size, size + 1, size);
        const PassRegion whole{0, 0, size, size + 1};
        for (int32_t light : {0, 3}) {
            const Image expected = plainFullRun(image, whole, light, 1 - light / 3, 2, start);
            Image document = image;
            std::vector<uint32_t> out(image.pixels.size());
            runWindow(WindowRun{whole, whole, light, 1 - light / 3, 2, start}, document.view(),
                      out.data(), size);
            EXPECT_TRUE(out == expected.pixels) << size << ", light " << light;
        }
    }
}

// A refused block: raised, every block given back (the scratch is left
// empty), the document untouched.
TEST(WindowPassesTest, ARefusedBlockGivesEveryBlockBack) {
    const Image image = noise(300, 260, 3);
    const PassRegion area{0, 0, 300, 260}, window{50, 40, 242, 232};
    const RandomState start{kUpperInitialState, kLowerInitialState};
    for (int32_t method : {1, 2}) {
        RecordingMemory memory;
        memory.refuseAt = 1;
        const UsingMemory using_(memory.source);
        std::vector<uint32_t> out(size_t(192) * 192);
        Image document = image;
        WindowScratch scratch{nullptr, 0};
        EXPECT_THROW(runWindowPasses(WindowRun{area, window, 4, 4, method, start}, document.view(),
                                     PixelRows{out.data(), 192}, scratch),
                     std::bad_alloc);
        EXPECT_EQ(memory.asked.size(), 1u);
        EXPECT_EQ(memory.held, 0);
        EXPECT_EQ(scratch.block, nullptr);
        EXPECT_TRUE(document.pixels == image.pixels);
    }
}

// A kept scratch is asked for only when a preview needs more than it holds,
// and every preview from it is still the full run's crop.
TEST(WindowPassesTest, AKeptScratchIsAskedForOnlyWhenItMustGrow) {
    const Image image = noise(400, 330, 11);
    const PassRegion area{0, 0, 400, 330};
    const RandomState start{kUpperInitialState, kLowerInitialState};
    struct Step {
        PassRegion window;
        int32_t light, dark, method;
    } const steps[] = {
        {{10, 20, 202, 212}, 3, 3, 1},   {{100, 90, 292, 282}, 2, 3, 1},
        {{0, 0, 192, 192}, 4, 4, 1},     {{10, 20, 202, 212}, 3, 3, 2},
        {{50, 40, 242, 232}, 2, 2, 2},   {{16, 0, 400, 330}, 1, 1, 2},
        {{208, 138, 400, 330}, 3, 3, 1},
    };
    RecordingMemory memory;
    const UsingMemory using_(memory.source);
    WindowScratch scratch{nullptr, 0};
    size_t held = 0;
    int reused = 0;
    for (const Step& step : steps) {
        const PassRegion& w = step.window;
        const WindowRun run{area, w, step.light, step.dark, step.method, start};
        const size_t needed = windowScratchBytes(run);
        const bool asks = needed > held;
        reused += asks ? 0 : 1;
        held = std::max(held, needed);
        const size_t before = memory.asked.size();
        std::vector<uint32_t> out(size_t(w.width()) * w.height());
        Image document = image;
        runWindowPasses(run, document.view(), PixelRows{out.data(), w.width()}, scratch);
        const Image expected = plainFullRun(image, area, step.light, step.dark, step.method, start);
        EXPECT_TRUE(out == crop(expected, w)) << w.left << "," << w.top;
        ASSERT_EQ(memory.asked.size() - before, asks ? 1u : 0u) << w.left << "," << w.top;
        if (asks) {
            EXPECT_EQ(memory.asked.back(), needed);
        }
        EXPECT_EQ(memory.held, 1);
    }
    EXPECT_GE(reused, 3);
    scratch.release();
    EXPECT_EQ(memory.held, 0);
}

}  // namespace
