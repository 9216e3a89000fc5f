#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "host/HostState.h"
#include "imaging/LightDarkPasses.h"
#include "imaging/RandomSource.h"
#include "run/DocumentBuffer.h"
#include "run/FilterWorkspace.h"
#include "run/PreviewComputation.h"
#include "tests/support/PassPaths.h"
#include "tests/support/ReferencePasses.h"
#include "tools/hostsim/HostSimulator.h"

namespace {

// Pixels held by a vector, lent to a PixelBuffer.
struct Storage {
    std::vector<uint32_t> data;
    void lend(PixelBuffer& b, uint32_t w, uint32_t h) {
        data.assign(size_t(w) * h, 0);
        b.width = w;
        b.height = h;
        b.pixelCount = w * h;
        b.pixels = data.empty() ? nullptr : data.data();
    }
};

using testpaths::availablePaths;
using testpaths::pathName;

std::string describe(const reference::Run& r) {
    std::ostringstream s;
    s << (r.preview ? "preview" : "full") << " light " << r.light << " dark " << r.dark
      << " method " << r.method;
    if (r.preview) {
        s << " at (" << r.previewLeft << ", " << r.previewTop << ")";
    }
    return s.str();
}

// The module's runs (the workspace's full run in place over the global
// documentBuffer, its preview into previewBuffer) beside the reference on
// its own copies, from the same document and the same random state.
class PassesTest : public ::testing::Test {
  protected:
    // What previewBuffer holds where a preview does not write it.
    static constexpr uint32_t kUnwritten = 0xA55A5AA5u;

    struct Outcome {
        std::vector<uint32_t> pixels;  // the document, or the preview's buffer
        RandomState random;
    };

    FilterWorkspace ws{};
    Storage document, previewStore, refBackup, refDocument, refWork;
    PixelBuffer refBackupBuffer{}, refDocumentBuffer{}, refWorkBuffer{};
    RandomState savedRandom{};
    PassPath savedPath = PassPath::scalar;
    std::mt19937 rng{12345};

    void SetUp() override {
        savedRandom = randomState();
        savedPath = currentPassPath();
        currentFilterRecord = nullptr;  // the whole image unless a test sets a host
    }
    void TearDown() override {
        setRandomState(savedRandom);
        selectPassPath(savedPath);
        documentBuffer.init();
        ws.previewBuffer.init();
        ws.previewScratch.release();
        currentFilterRecord = nullptr;
    }

    // A document of random pixels, all four bytes, in documentBuffer.
    void makeImages(uint32_t w, uint32_t h) {
        document.lend(documentBuffer, w, h);
        refBackup.lend(refBackupBuffer, w, h);
        refDocument.lend(refDocumentBuffer, w, h);
        refWork.lend(refWorkBuffer, w, h);
        for (uint32_t& p : document.data) {
            p = static_cast<uint32_t>(rng());
        }
    }

    // The module's run of r: the document after a full run; previewBuffer
    // (r's preview size, kUnwritten where the preview leaves it) after a
    // preview.
    std::vector<uint32_t> runModule(const reference::Run& r) {
        ws.light = r.light;
        ws.dark = r.dark;
        ws.method = r.method;
        if (!r.preview) {
            ws.runFullPasses();
            return document.data;
        }
        previewStore.lend(ws.previewBuffer, r.previewWidth, r.previewHeight);
        std::fill(previewStore.data.begin(), previewStore.data.end(), kUnwritten);
        ws.previewLeft = r.previewLeft;
        ws.previewTop = r.previewTop;
        computePreview(ws);
        return previewStore.data;
    }

    // The reference's run of r over `current`, as the module's should come
    // out: a full run from the random source's state; a preview moves the
    // state first, with method 2 8 values on for each pixel of the window's
    // own run region (one pixel right of and below the window) and
    // iteration, and gives the window of the full run from there. Leaves
    // the random source where the module's run should.
    Outcome referenceRun(const reference::Run& r, const std::vector<uint32_t>& current) {
        const uint32_t w = documentBuffer.width, h = documentBuffer.height;
        const int64_t iterations = int64_t(std::max(r.light, 0)) + std::max(r.dark, 0);
        if (r.preview && r.method != 1 && iterations > 0) {
            PassRegion area{0, 0, w, h};
            if (r.hasFilterRect) {
                area = clipToImage(r.filterLeft, r.filterTop, r.filterRight, r.filterBottom, w, h);
            }
            const PassRegion counted = previewRunRegion(area, r.previewLeft, r.previewTop,
                                                        r.previewWidth, r.previewHeight);
            setRandomState(
                advanceRandomState(randomState(), 8 * counted.pixelCount() * uint64_t(iterations)));
        }
        const RandomState start = randomState();
        refBackup.data = current;
        refWork.data = current;
        const PixelBuffer* result =
            reference::runPasses(r, refBackupBuffer, refDocumentBuffer, refWorkBuffer);
        std::vector<uint32_t> pixels(result->pixels, result->pixels + result->pixelCount);
        if (!r.preview) {
            return Outcome{pixels, randomState()};
        }
        std::vector<uint32_t> shown(size_t(r.previewWidth) * r.previewHeight, kUnwritten);
        for (uint32_t y = 0; y < r.previewHeight && r.previewTop + y < h; ++y) {
            for (uint32_t x = 0; x < r.previewWidth && r.previewLeft + x < w; ++x) {
                shown[size_t(y) * r.previewWidth + x] =
                    pixels[size_t(r.previewTop + y) * w + r.previewLeft + x];
            }
        }
        setRandomState(start);
        return Outcome{shown, start};
    }

    // One run by both from the current document and random state: the same
    // pixels, the same random state afterwards, and a preview leaves the
    // document as it was.
    ::testing::AssertionResult runBoth(const reference::Run& r) {
        const RandomState start = randomState();
        const std::vector<uint32_t> before = document.data;
        const Outcome expected = referenceRun(r, before);
        setRandomState(start);
        return sameOutcome(r, expected, runModule(r), before);
    }

    ::testing::AssertionResult sameOutcome(const reference::Run& r, const Outcome& expected,
                                           const std::vector<uint32_t>& got,
                                           const std::vector<uint32_t>& documentBefore) {
        const std::string name = describe(r) + " (" + pathName(currentPassPath()) + ")";
        const RandomState random = randomState();
        if (random.upper != expected.random.upper || random.lower != expected.random.lower) {
            return ::testing::AssertionFailure() << name << ": random state differs";
        }
        const uint32_t width = r.preview ? r.previewWidth : documentBuffer.width;
        for (size_t i = 0; i < got.size() || i < expected.pixels.size(); ++i) {
            if (i >= got.size() || i >= expected.pixels.size() || got[i] != expected.pixels[i]) {
                return ::testing::AssertionFailure()
                       << name << ": differs at (" << i % width << ", " << i / width << ")";
            }
        }
        if (r.preview && document.data != documentBefore) {
            return ::testing::AssertionFailure() << name << ": the preview wrote the document";
        }
        return ::testing::AssertionSuccess();
    }

    // The runs one after the other on a fresh random document, by the
    // reference once and then by the module on every path, each from the
    // same document and random state; after every run the pixels and the
    // random state must agree, and previews leave the document alone.
    ::testing::AssertionResult scenarioMatches(uint32_t w, uint32_t h,
                                               const std::vector<reference::Run>& runs) {
        makeImages(w, h);
        const std::vector<uint32_t> initial = document.data;
        const RandomState start = randomState();
        std::vector<Outcome> expected;
        std::vector<std::vector<uint32_t>> documents;  // before each run
        std::vector<uint32_t> current = initial;
        for (const reference::Run& r : runs) {
            documents.push_back(current);
            expected.push_back(referenceRun(r, current));
            if (!r.preview) {
                current = expected.back().pixels;
            }
        }
        for (PassPath path : availablePaths()) {
            selectPassPath(path);
            document.data = initial;
            setRandomState(start);
            for (size_t i = 0; i < runs.size(); ++i) {
                const std::vector<uint32_t> got = runModule(runs[i]);
                const ::testing::AssertionResult same =
                    sameOutcome(runs[i], expected[i], got, documents[i]);
                if (!same) {
                    return same;
                }
            }
        }
        return ::testing::AssertionSuccess();
    }

    static uint8_t red(const std::vector<uint32_t>& pixels, uint32_t width, uint32_t x,
                       uint32_t y) {
        return static_cast<uint8_t>(pixels[y * width + x] >> 16);
    }
};

reference::Run full(int32_t light, int32_t dark, int32_t method) {
    reference::Run r;
    r.light = light;
    r.dark = dark;
    r.method = method;
    return r;
}

reference::Run preview(int32_t light, int32_t dark, int32_t method, uint32_t left, uint32_t top) {
    reference::Run r = full(light, dark, method);
    r.preview = true;
    r.previewLeft = left;
    r.previewTop = top;
    return r;
}

TEST_F(PassesTest, EveryShapeUpTo40MatchesTheReference) {
    // Both methods, light and dark, full and preview, odd and even counts.
    const std::vector<reference::Run> runs = {full(1, 2, 2), preview(1, 1, 1, 0, 0),
                                              preview(2, 1, 2, 0, 0)};
    for (uint32_t h = 1; h <= 40; ++h) {
        for (uint32_t w = 1; w <= 40; ++w) {
            ASSERT_TRUE(scenarioMatches(w, h, runs)) << w << " x " << h;
        }
    }
}

TEST_F(PassesTest, LargeImagesAndPreviewSequencesMatchTheReference) {
    struct Shape {
        uint32_t w, h;
    };
    for (Shape s : {Shape{301, 257}, Shape{700, 199}, Shape{195, 330}}) {
        const uint32_t leftMax = s.w > 192 ? s.w - 192 : 0;
        const uint32_t topMax = s.h > 192 ? s.h - 192 : 0;
        // Previews follow each other at different positions and settings,
        // with full runs between them that change the document they read.
        const std::vector<reference::Run> runs = {
            preview(1, 0, 2, 0, 0),           preview(1, 2, 1, leftMax, topMax),
            preview(2, 1, 2, leftMax / 2, 7), preview(0, 1, 2, 5, topMax),
            preview(2, 0, 2, leftMax, 0),     preview(1, 0, 1, leftMax / 3, topMax / 2),
            preview(0, 0, 2, 3, 3),           full(1, 2, 2),
            preview(1, 1, 2, 1, 2),           full(1, 0, 1),
        };
        ASSERT_TRUE(scenarioMatches(s.w, s.h, runs)) << s.w << " x " << s.h;
    }
}

// Previews as large as their control at higher display scales, and the
// scale changing while the dialog is open.
TEST_F(PassesTest, PreviewsOfLargerWindowsMatchTheReference) {
    auto sized = [](reference::Run r, uint32_t width, uint32_t height) {
        r.previewWidth = width;
        r.previewHeight = height;
        return r;
    };
    const std::vector<reference::Run> runs = {
        sized(preview(2, 1, 2, 100, 50), 384, 339),  sized(preview(1, 2, 1, 616, 361), 384, 339),
        sized(preview(1, 1, 2, 372, 240), 256, 221), preview(2, 2, 2, 404, 254),
        sized(preview(0, 1, 2, 0, 0), 288, 251),     full(1, 1, 2),
    };
    ASSERT_TRUE(scenarioMatches(1000, 700, runs));
}

TEST_F(PassesTest, NoIterationsLeavesTheDocumentAndDrawsNothing) {
    makeImages(20, 20);
    const std::vector<uint32_t> before = document.data;
    const RandomState start = randomState();
    for (const reference::Run& r : {full(0, -3, 2), preview(-1, 0, 2, 0, 0)}) {
        const std::vector<uint32_t> got = runModule(r);
        EXPECT_EQ(document.data, before);
        EXPECT_EQ(randomState().upper, start.upper);
        EXPECT_EQ(randomState().lower, start.lower);
        if (r.preview) {
            for (uint32_t y = 0; y < 192; ++y) {
                for (uint32_t x = 0; x < 192; ++x) {
                    ASSERT_EQ(got[y * 192 + x], x < 20 && y < 20 ? before[y * 20 + x] : kUnwritten);
                }
            }
        }
    }
}

TEST_F(PassesTest, EightValuesDrawnPerPixelAndIterationWithMethod2Only) {
    for (PassPath path : availablePaths()) {
        ASSERT_TRUE(selectPassPath(path));
        makeImages(200, 150);
        const RandomState before = randomState();
        runModule(full(2, 3, 1));
        runModule(preview(2, 3, 1, 5, 3));
        EXPECT_EQ(randomState().upper, before.upper);
        EXPECT_EQ(randomState().lower, before.lower);
        runModule(full(2, 3, 2));
        const RandomState expected = jumpRandomState(before, 8ull * 198 * 148 * 5);
        EXPECT_EQ(randomState().upper, expected.upper) << pathName(path);
        EXPECT_EQ(randomState().lower, expected.lower) << pathName(path);
        // The window's own run region: columns 6 to 197, rows 4 to 148.
        runModule(preview(1, 1, 2, 5, 3));
        const RandomState afterPreview = jumpRandomState(expected, 8ull * 192 * 145 * 2);
        EXPECT_EQ(randomState().upper, afterPreview.upper) << pathName(path);
        EXPECT_EQ(randomState().lower, afterPreview.lower) << pathName(path);
    }
}

TEST_F(PassesTest, AStateOutsideTheJumpableRangeIsSteppedExactly) {
    makeImages(60, 50);
    for (RandomState odd :
         {RandomState{0xFFFFFFFFu, 0xFFFFFFFFu}, RandomState{0, 5}, RandomState{7, 0xFFFF0000u},
          RandomState{randomModulus(kUpperMultiplier), 9}}) {
        for (PassPath path : availablePaths()) {
            ASSERT_TRUE(selectPassPath(path));
            for (const reference::Run& r : {full(1, 1, 2), preview(2, 1, 2, 0, 0)}) {
                setRandomState(odd);
                ASSERT_TRUE(runBoth(r));
            }
        }
    }
}

TEST_F(PassesTest, FiveByFiveExample) {
    struct Case {
        int32_t light, dark;
        uint8_t ring, centre;
    };
    for (PassPath path : availablePaths()) {
        ASSERT_TRUE(selectPassPath(path));
        for (Case c : {Case{1, 0, 1, 10}, Case{2, 0, 2, 10}, Case{1, 1, 0, 9}}) {
            for (bool asPreview : {false, true}) {
                makeImages(5, 5);
                std::fill(document.data.begin(), document.data.end(), 0u);
                document.data[2 * 5 + 2] = 10u << 16;
                const reference::Run r =
                    asPreview ? preview(c.light, c.dark, 1, 0, 0) : full(c.light, c.dark, 1);
                const std::vector<uint32_t> result = runModule(r);
                const uint32_t width = asPreview ? 192 : 5;
                for (uint32_t y = 0; y < 5; ++y) {
                    for (uint32_t x = 0; x < 5; ++x) {
                        const bool border = x == 0 || y == 0 || x == 4 || y == 4;
                        const bool centre = x == 2 && y == 2;
                        const uint8_t expected = border ? 0 : centre ? c.centre : c.ring;
                        EXPECT_EQ(red(result, width, x, y), expected) << x << ", " << y;
                        EXPECT_EQ(result[y * width + x] & 0xFF00FFFFu, 0u);
                    }
                }
            }
        }
    }
}

// The first sixteen values after load decide: the first processed pixel
// takes only its up and right neighbours, the second only its up-right and
// left ones. One bright pixel at a time shows who takes part.
TEST_F(PassesTest, FirstMethod2RunAfterLoadTakesTheNeighboursOfTheFirstValues) {
    for (PassPath path : availablePaths()) {
        ASSERT_TRUE(selectPassPath(path));
        for (uint32_t y = 0; y < 3; ++y) {
            for (uint32_t x = 0; x < 4; ++x) {
                makeImages(4, 3);
                std::fill(document.data.begin(), document.data.end(), 0u);
                document.data[y * 4 + x] = 200u << 16;
                setRandomState(RandomState{kUpperInitialState, kLowerInitialState});
                const std::vector<uint32_t> result = runModule(full(1, 0, 2));
                const uint32_t width = 4;
                const bool firstRises = (x == 1 && y == 0) || (x == 2 && y == 1);
                const bool secondRises = (x == 3 && y == 0) || (x == 1 && y == 1);
                const uint8_t firstBefore = x == 1 && y == 1 ? 200 : 0;
                const uint8_t secondBefore = x == 2 && y == 1 ? 200 : 0;
                EXPECT_EQ(red(result, width, 1, 1), firstBefore + (firstRises ? 1 : 0))
                    << pathName(path) << " bright at " << x << ", " << y;
                EXPECT_EQ(red(result, width, 2, 1), secondBefore + (secondRises ? 1 : 0))
                    << pathName(path) << " bright at " << x << ", " << y;
            }
        }
    }
}

TEST_F(PassesTest, UniformImagesStayUniform) {
    for (PassPath path : availablePaths()) {
        ASSERT_TRUE(selectPassPath(path));
        for (int32_t method : {1, 2}) {
            makeImages(37, 23);
            std::fill(document.data.begin(), document.data.end(), 0x11806040u);
            const std::vector<uint32_t> result = runModule(full(3, 2, method));
            for (uint32_t i = 0; i < 37 * 23; ++i) {
                ASSERT_EQ(result[i] & 0x00FFFFFFu, 0x806040u) << i;
            }
        }
    }
}

// The full run reports in 32 units per iteration: (0, 512) for Light 8
// Dark 8 before any work, then rising at least every 1/32 of the run and
// never reaching the total.
TEST_F(PassesTest, FullRunReportsProgressAsTheWorkGoes) {
    hostsim::Document doc(30, 20, 3);
    hostsim::HostOptions options;
    hostsim::HostSimulator host(doc, options);
    currentFilterRecord = &host.record();
    makeImages(30, 20);
    runModule(full(8, 8, 1));
    ASSERT_GE(host.progressCalls.size(), 32u);
    EXPECT_EQ(host.progressCalls[0].done, 0);
    for (size_t i = 0; i < host.progressCalls.size(); ++i) {
        EXPECT_EQ(host.progressCalls[i].total, 512);
        EXPECT_LT(host.progressCalls[i].done, 512);
        if (i > 0) {
            EXPECT_GT(host.progressCalls[i].done, host.progressCalls[i - 1].done);
            EXPECT_LE(host.progressCalls[i].done - host.progressCalls[i - 1].done, 512 / 32 + 1);
        }
    }
    // A preview reports nothing, and a narrow document (nothing to compute)
    // still reports before each iteration.
    host.progressCalls.clear();
    runModule(preview(8, 8, 2, 0, 0));
    EXPECT_TRUE(host.progressCalls.empty());
    makeImages(2, 20);
    runModule(full(1, 2, 2));
    ASSERT_EQ(host.progressCalls.size(), 3u);
    for (int32 i = 0; i < 3; ++i) {
        EXPECT_EQ(host.progressCalls[size_t(i)].done, 32 * i);
        EXPECT_EQ(host.progressCalls[size_t(i)].total, 96);
    }
    // A record without a progress callback is not called.
    host.record().progressProc = nullptr;
    makeImages(30, 20);
    ASSERT_TRUE(runBoth(full(1, 1, 1)));
}

// With a selection the document holds zeros outside the filter rectangle.
// The selection's own edge is kept like the image border, so no black seeps
// in: inside, the result equals that of the selection run as an image of its
// own, and nothing outside it changes; a preview over the selection shows
// the same.
TEST_F(PassesTest, ASelectionGetsNoDarkFrame) {
    const uint32_t w = 130, h = 120;
    const VRect selection{30, 40, 100, 115};  // top, left, bottom, right
    const uint32_t sw = selection.right - selection.left, sh = selection.bottom - selection.top;
    hostsim::Document doc(w, h, 3);
    hostsim::HostOptions options;
    options.useFilterRect = true;
    options.filterRect = selection;
    hostsim::HostSimulator host(doc, options);

    for (PassPath path : availablePaths()) {
        ASSERT_TRUE(selectPassPath(path));
        for (const reference::Run& r :
             {full(0, 8, 1), full(1, 4, 2), preview(2, 3, 2, 20, 10), preview(3, 1, 1, 0, 0)}) {
            // The selection on its own: textured, no zeros.
            makeImages(sw, sh);
            for (uint32_t& p : document.data) {
                p = (rng() & 0x00FFFFFFu) | 0x03030300u;
            }
            const std::vector<uint32_t> texture = document.data;
            reference::Run alone = r;
            alone.preview = false;
            currentFilterRecord = nullptr;
            const RandomState start = randomState();
            if (r.preview && r.method != 1) {
                // The preview shows the run from after its own draws, which
                // for a window over the whole selection are a full run's.
                setRandomState(advanceRandomState(
                    start, 8ull * (sw - 2) * (sh - 2) * uint64_t(r.light + r.dark)));
            }
            const std::vector<uint32_t> expectedInside = runModule(alone);

            // The same texture inside a document of zeros, filter rectangle set.
            makeImages(w, h);
            std::fill(document.data.begin(), document.data.end(), 0u);
            for (uint32_t y = 0; y < sh; ++y) {
                for (uint32_t x = 0; x < sw; ++x) {
                    document.data[(y + selection.top) * w + x + selection.left] =
                        texture[y * sw + x];
                }
            }
            const std::vector<uint32_t> withTexture = document.data;
            currentFilterRecord = &host.record();
            setRandomState(start);
            reference::Run inDocument = r;
            if (r.preview) {
                // A window over the selection's top-left part: the full run's
                // sequence starts at the selection's first pixel there too.
                inDocument.previewLeft = selection.left;
                inDocument.previewTop = selection.top;
            }
            const std::vector<uint32_t> result = runModule(inDocument);
            const uint32_t left = r.preview ? inDocument.previewLeft : 0;
            const uint32_t top = r.preview ? inDocument.previewTop : 0;
            const uint32_t width = r.preview ? r.previewWidth : w;
            const uint32_t height = r.preview ? r.previewHeight : h;
            for (uint32_t y = top; y < std::min(top + height, h); ++y) {
                for (uint32_t x = left; x < std::min(left + width, w); ++x) {
                    const bool inside =
                        x >= uint32_t(selection.left) && x < uint32_t(selection.right) &&
                        y >= uint32_t(selection.top) && y < uint32_t(selection.bottom);
                    const uint32_t expected =
                        inside ? expectedInside[(y - selection.top) * sw + x - selection.left] : 0u;
                    ASSERT_EQ(result[(y - top) * width + x - left], expected)
                        << describe(r) << " " << pathName(path) << " at " << x << ", " << y;
                }
            }
            // And the reference, told the filter rectangle, agrees.
            document.data = withTexture;
            reference::Run withRect = inDocument;
            withRect.hasFilterRect = true;
            withRect.filterLeft = selection.left;
            withRect.filterTop = selection.top;
            withRect.filterRight = selection.right;
            withRect.filterBottom = selection.bottom;
            ASSERT_TRUE(runBoth(withRect));
        }
    }
}

}  // namespace
