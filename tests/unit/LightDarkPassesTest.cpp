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

::testing::AssertionResult samePixels(const char* what, const PixelBuffer& expected,
                                      const PixelBuffer& actual) {
    for (size_t i = 0; i < expected.pixelCount; ++i) {
        if (expected.pixels[i] != actual.pixels[i]) {
            return ::testing::AssertionFailure()
                   << what << " differs at (" << i % expected.width << ", " << i / expected.width
                   << "): expected " << std::hex << expected.pixels[i] << ", got "
                   << actual.pixels[i];
        }
    }
    return ::testing::AssertionSuccess();
}

// The module's runPasses on the global documentBuffer and a workspace,
// beside the reference on its own copies, from the same buffers and the same
// random state.
class PassesTest : public ::testing::Test {
  protected:
    FilterWorkspace ws{};
    Storage backup, document, work, refDocument, refWork;
    PixelBuffer refDocumentBuffer{}, refWorkBuffer{};
    RandomState savedRandom{};
    PassPath savedPath = PassPath::scalar;
    std::mt19937 rng{12345};

    void SetUp() override {
        savedRandom = randomState();
        savedPath = currentPassPath();
        currentFilterRecord = nullptr;  // the whole image unless a test sets a host
        ws.restore.forget();
    }
    void TearDown() override {
        setRandomState(savedRandom);
        selectPassPath(savedPath);
        documentBuffer.init();
        currentFilterRecord = nullptr;
        ws.restore.forget();
    }

    // Random pixels, all four bytes, in the backup and the work buffer; the
    // document starts as a copy of the backup, as the workspace prepares it.
    void makeImages(uint32_t w, uint32_t h) {
        backup.lend(ws.backupBuffer, w, h);
        document.lend(documentBuffer, w, h);
        work.lend(ws.workBuffer, w, h);
        // The preview window's size; the passes never touch its pixels.
        ws.previewBuffer.width = kPreviewSize;
        ws.previewBuffer.height = kPreviewSize;
        refDocument.lend(refDocumentBuffer, w, h);
        refWork.lend(refWorkBuffer, w, h);
        for (uint32_t& p : backup.data) {
            p = static_cast<uint32_t>(rng());
        }
        for (uint32_t& p : work.data) {
            p = static_cast<uint32_t>(rng());
        }
        document.data = backup.data;
        refDocument.data = backup.data;
        refWork.data = work.data;
        ws.restore.forget();
    }

    PixelBuffer& runModule(const reference::Run& r) {
        ws.light = r.light;
        ws.dark = r.dark;
        ws.method = r.method;
        ws.previewLeft = r.previewLeft;
        ws.previewTop = r.previewTop;
        ws.previewBuffer.width = r.previewWidth;
        ws.previewBuffer.height = r.previewHeight;
        return ws.runPasses(r.preview ? PassScope::previewWindow : PassScope::wholeImage);
    }

    // The reference of one run as the module makes it: a preview between
    // documentBuffer and workBuffer; the full run in place over
    // documentBuffer (the reference's two buffers both start as the
    // document restored, its result goes to the document), workBuffer as
    // it was.
    PixelBuffer* referenceRun(const reference::Run& r) {
        if (r.preview) {
            return reference::runPasses(r, ws.backupBuffer, refDocumentBuffer, refWorkBuffer);
        }
        const std::vector<uint32_t> workBefore = refWork.data;
        std::copy(backup.data.begin(), backup.data.end(), refWork.data.begin());
        if (reference::runPasses(r, ws.backupBuffer, refDocumentBuffer, refWorkBuffer) ==
            &refWorkBuffer) {
            std::copy(refWork.data.begin(), refWork.data.end(), refDocument.data.begin());
        }
        std::copy(workBefore.begin(), workBefore.end(), refWork.data.begin());
        return &refDocumentBuffer;
    }

    // Both implementations run r from the current random state; the state
    // afterwards is the reference's.
    ::testing::AssertionResult runBoth(const reference::Run& r) {
        const RandomState start = randomState();
        PixelBuffer* expected = referenceRun(r);
        const RandomState after = randomState();
        setRandomState(start);
        PixelBuffer& result = runModule(r);
        const RandomState got = randomState();
        setRandomState(after);
        const std::string name = describe(r) + " (" + pathName(currentPassPath()) + ")";
        if (got.upper != after.upper || got.lower != after.lower) {
            return ::testing::AssertionFailure() << name << ": random state differs";
        }
        if ((expected == &refDocumentBuffer) != (&result == &documentBuffer)) {
            return ::testing::AssertionFailure() << name << ": result in the wrong buffer";
        }
        return bothBuffersMatch(name);
    }

    // documentBuffer and workBuffer against the reference's two buffers.
    ::testing::AssertionResult bothBuffersMatch(const std::string& name) {
        ::testing::AssertionResult same =
            samePixels("documentBuffer", refDocumentBuffer, documentBuffer);
        if (same) {
            same = samePixels("workBuffer", refWorkBuffer, ws.workBuffer);
        }
        if (!same) {
            return ::testing::AssertionFailure() << name << ": " << same.message();
        }
        return ::testing::AssertionSuccess();
    }

    // The runs one after the other on fresh random images, by the reference
    // once and then by the module on every path, each from the same images
    // and random state; after every run both buffers, the result's place and
    // the random state must agree.
    ::testing::AssertionResult scenarioMatches(uint32_t w, uint32_t h,
                                               const std::vector<reference::Run>& runs) {
        struct Outcome {
            std::vector<uint32_t> document, work;
            RandomState random;
            bool inWork;
        };
        makeImages(w, h);
        const std::vector<uint32_t> initialWork = work.data;
        const RandomState start = randomState();
        std::vector<Outcome> expected;
        for (const reference::Run& r : runs) {
            PixelBuffer* result = referenceRun(r);
            expected.push_back(
                Outcome{refDocument.data, refWork.data, randomState(), result == &refWorkBuffer});
        }
        for (PassPath path : availablePaths()) {
            selectPassPath(path);
            document.data = backup.data;
            work.data = initialWork;
            ws.restore.forget();
            setRandomState(start);
            for (size_t i = 0; i < runs.size(); ++i) {
                const std::string name = describe(runs[i]) + " (" + pathName(path) + ")";
                PixelBuffer& result = runModule(runs[i]);
                const RandomState got = randomState();
                if (got.upper != expected[i].random.upper ||
                    got.lower != expected[i].random.lower) {
                    return ::testing::AssertionFailure() << name << ": random state differs";
                }
                if ((&result == &ws.workBuffer) != expected[i].inWork) {
                    return ::testing::AssertionFailure() << name << ": result in the wrong buffer";
                }
                refDocument.data = expected[i].document;
                refWork.data = expected[i].work;
                ::testing::AssertionResult same = bothBuffersMatch(name);
                if (!same) {
                    return same;
                }
            }
        }
        return ::testing::AssertionSuccess();
    }

    uint8_t red(const PixelBuffer& b, uint32_t x, uint32_t y) {
        return static_cast<uint8_t>(b.pixels[y * b.width + x] >> 16);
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
    const std::vector<reference::Run> runs = {full(1, 2, 2), preview(1, 1, 1, 0, 0)};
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
        // so later ones read rings that earlier ones left in workBuffer.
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

// A preview as large as its control at a higher display scale, and the
// scale changing while the dialog is open: each window's region, and the
// rings that a larger window left in workBuffer for a smaller one.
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

TEST_F(PassesTest, AFullRunRestoresTheWholeDocument) {
    makeImages(300, 250);
    ASSERT_TRUE(runBoth(preview(2, 2, 2, 10, 20)));
    // Whatever documentBuffer holds after previews does not matter.
    std::memset(document.data.data(), 0x5A, document.data.size() * 4);
    ASSERT_TRUE(runBoth(full(1, 1, 2)));
}

TEST_F(PassesTest, PreviewsAfterTheWorkspaceIsPreparedCopyOnlyWhatChanged) {
    makeImages(400, 300);
    // As the workspace leaves them: documentBuffer a copy of backupBuffer.
    ws.restore.noteMatches();
    ASSERT_TRUE(runBoth(preview(1, 1, 2, 100, 40)));
    ASSERT_TRUE(runBoth(preview(2, 1, 1, 3, 90)));
    ASSERT_TRUE(runBoth(preview(0, 2, 2, 208, 108)));
}

TEST_F(PassesTest, NoIterationsLeavesTheDocumentAndDrawsNothing) {
    makeImages(20, 20);
    std::fill(document.data.begin(), document.data.end(), 0u);
    const RandomState before = randomState();
    PixelBuffer& result = runModule(full(0, -3, 2));
    EXPECT_EQ(&result, &documentBuffer);
    EXPECT_EQ(document.data, backup.data);
    EXPECT_EQ(randomState().upper, before.upper);
    EXPECT_EQ(randomState().lower, before.lower);
}

TEST_F(PassesTest, EightValuesDrawnPerPixelAndIterationWithMethod2Only) {
    for (PassPath path : availablePaths()) {
        ASSERT_TRUE(selectPassPath(path));
        makeImages(200, 150);
        const RandomState before = randomState();
        runModule(full(2, 3, 1));
        EXPECT_EQ(randomState().upper, before.upper);
        EXPECT_EQ(randomState().lower, before.lower);
        runModule(full(2, 3, 2));
        const RandomState expected = jumpRandomState(before, 8ull * 198 * 148 * 5);
        EXPECT_EQ(randomState().upper, expected.upper) << pathName(path);
        EXPECT_EQ(randomState().lower, expected.lower) << pathName(path);
        runModule(preview(1, 1, 2, 5, 3));
        const RandomState afterPreview = jumpRandomState(expected, 8ull * 192 * 145 * 2);
        EXPECT_EQ(randomState().upper, afterPreview.upper) << pathName(path);
        EXPECT_EQ(randomState().lower, afterPreview.lower) << pathName(path);
    }
}

TEST_F(PassesTest, AStateOutsideTheJumpableRangeIsSteppedExactly) {
    makeImages(60, 50);
    for (RandomState odd :
         {RandomState{0xFFFFFFFFu, 0xFFFFFFFFu}, RandomState{0, 5}, RandomState{7, 0xFFFF0000u}}) {
        for (PassPath path : availablePaths()) {
            ASSERT_TRUE(selectPassPath(path));
            setRandomState(odd);
            ASSERT_TRUE(runBoth(full(1, 1, 2)));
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
            makeImages(5, 5);
            std::fill(backup.data.begin(), backup.data.end(), 0u);
            backup.data[2 * 5 + 2] = 10u << 16;
            work.data = backup.data;
            PixelBuffer& result = runModule(full(c.light, c.dark, 1));
            EXPECT_EQ(&result, &documentBuffer);
            for (uint32_t y = 0; y < 5; ++y) {
                for (uint32_t x = 0; x < 5; ++x) {
                    const bool border = x == 0 || y == 0 || x == 4 || y == 4;
                    const bool centre = x == 2 && y == 2;
                    const uint8_t expected = border ? 0 : centre ? c.centre : c.ring;
                    EXPECT_EQ(red(result, x, y), expected) << x << ", " << y;
                    EXPECT_EQ(result.pixels[y * 5 + x] & 0xFF00FFFFu, 0u);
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
                std::fill(backup.data.begin(), backup.data.end(), 0u);
                backup.data[y * 4 + x] = 200u << 16;
                setRandomState(RandomState{kUpperInitialState, kLowerInitialState});
                PixelBuffer& result = runModule(full(1, 0, 2));
                const bool firstRises = (x == 1 && y == 0) || (x == 2 && y == 1);
                const bool secondRises = (x == 3 && y == 0) || (x == 1 && y == 1);
                const uint8_t firstBefore = x == 1 && y == 1 ? 200 : 0;
                const uint8_t secondBefore = x == 2 && y == 1 ? 200 : 0;
                EXPECT_EQ(red(result, 1, 1), firstBefore + (firstRises ? 1 : 0))
                    << pathName(path) << " bright at " << x << ", " << y;
                EXPECT_EQ(red(result, 2, 1), secondBefore + (secondRises ? 1 : 0))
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
            std::fill(backup.data.begin(), backup.data.end(), 0x11806040u);
            work.data = backup.data;
            PixelBuffer& result = runModule(full(3, 2, method));
            for (uint32_t i = 0; i < 37 * 23; ++i) {
                ASSERT_EQ(result.pixels[i] & 0x00FFFFFFu, 0x806040u) << i;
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
// own, and nothing outside it changes.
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
        for (const reference::Run& r : {full(0, 8, 1), full(1, 4, 2), preview(2, 3, 2, 20, 10)}) {
            // The selection on its own: textured, no zeros.
            makeImages(sw, sh);
            for (uint32_t& p : backup.data) {
                p = (rng() & 0x00FFFFFFu) | 0x03030300u;
            }
            const std::vector<uint32_t> texture = backup.data;
            document.data = texture;
            work.data = texture;
            reference::Run alone = r;
            alone.preview = false;
            currentFilterRecord = nullptr;
            const RandomState start = randomState();
            PixelBuffer& aloneResult = runModule(alone);
            const std::vector<uint32_t> expectedInside =
                aloneResult.pixels == document.data.data() ? document.data : work.data;

            // The same texture inside a document of zeros, filter rectangle set.
            makeImages(w, h);
            std::fill(backup.data.begin(), backup.data.end(), 0u);
            for (uint32_t y = 0; y < sh; ++y) {
                for (uint32_t x = 0; x < sw; ++x) {
                    backup.data[(y + selection.top) * w + x + selection.left] = texture[y * sw + x];
                }
            }
            document.data = backup.data;
            work.data = backup.data;
            currentFilterRecord = &host.record();
            setRandomState(start);
            reference::Run inDocument = r;
            if (r.preview) {
                // The same region: the window one pixel up-left of the selection.
                inDocument.previewLeft = selection.left;
                inDocument.previewTop = selection.top;
            }
            PixelBuffer& result = runModule(inDocument);
            for (uint32_t y = 0; y < h; ++y) {
                for (uint32_t x = 0; x < w; ++x) {
                    const bool inside =
                        x >= uint32_t(selection.left) && x < uint32_t(selection.right) &&
                        y >= uint32_t(selection.top) && y < uint32_t(selection.bottom);
                    const uint32_t expected =
                        inside ? expectedInside[(y - selection.top) * sw + x - selection.left] : 0u;
                    ASSERT_EQ(result.pixels[y * w + x], expected)
                        << describe(r) << " " << pathName(path) << " at " << x << ", " << y;
                }
            }
            // And the reference, told the filter rectangle, agrees on both buffers.
            document.data = backup.data;
            work.data = backup.data;
            refDocument.data = backup.data;
            refWork.data = backup.data;
            reference::Run withRect = inDocument;
            withRect.hasFilterRect = true;
            withRect.filterLeft = selection.left;
            withRect.filterTop = selection.top;
            withRect.filterRight = selection.right;
            withRect.filterBottom = selection.bottom;
            ws.restore.forget();
            ASSERT_TRUE(runBoth(withRect));
        }
    }
}

}  // namespace
