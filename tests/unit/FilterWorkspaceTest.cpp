#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/HostMemory.h"
#include "host/HostState.h"
#include "imaging/LightDarkPasses.h"
#include "imaging/RandomSource.h"
#include "run/DocumentBuffer.h"
#include "run/FilterWorkspace.h"
#include "run/PreviewComputation.h"
#include "tests/support/DialogStub.h"
#include "tests/support/PluginRun.h"
#include "tests/support/SavedHostState.h"

namespace {

using hostsim::Document;
using hostsim::HostOptions;
using hostsim::HostSimulator;

struct FilterWorkspaceTest : ::testing::Test {
    void SetUp() override {
        teststub::dialogBehaviour = nullptr;
        teststub::dialogCalls = 0;
    }
    void TearDown() override {
        teststub::dialogBehaviour = nullptr;
        saved.restore();
    }
    const testrun::SavedHostState saved;
};

bool holdsNothing(const FilterWorkspace& ws) {
    return ws.previewBuffer.pixels == nullptr && ws.previewScratch.block == nullptr;
}

// documentBuffer's pixels.
std::vector<uint32_t> documentPixels() {
    return std::vector<uint32_t>(documentBuffer.pixels,
                                 documentBuffer.pixels + documentBuffer.pixelCount);
}

// A document's pixels as the module holds them: plane 0 (red) in byte 2,
// plane 1 in byte 1, plane 2 in byte 0.
std::vector<uint32_t> pixelsOf(const Document& doc) {
    std::vector<uint32_t> pixels(size_t(doc.width) * size_t(doc.height));
    for (int32_t y = 0; y < doc.height; ++y) {
        for (int32_t x = 0; x < doc.width; ++x) {
            const size_t at = size_t(y) * size_t(doc.width) + size_t(x);
            pixels[at] = uint32_t(doc.planes[0][at]) << 16 | uint32_t(doc.planes[1][at]) << 8 |
                         doc.planes[2][at];
        }
    }
    return pixels;
}

// The plain two-buffer run over copies of `pixels` from the random state
// `start`: what OK must leave.
std::vector<uint32_t> plainRun(std::vector<uint32_t> pixels, uint32_t width, uint32_t height,
                               int32_t light, int32_t dark, int32_t method,
                               const RandomState& start) {
    std::vector<uint32_t> second = pixels;
    PixelBuffer a{width, height, pixels.size(), pixels.data()};
    PixelBuffer b{width, height, second.size(), second.data()};
    RandomState random = start;
    const PixelBuffer& result = runLightDarkIterations(
        a, b, fullRunRegion(PassRegion{0, 0, width, height}), light, dark, method, random, nullptr);
    return result.pixels == pixels.data() ? pixels : second;
}

// Previews at a few settings and positions, each checked to leave
// documentBuffer as it was.
void previewsLeaveTheDocument(FilterWorkspace& ws) {
    const std::vector<uint32_t> before = documentPixels();
    const struct {
        int32_t light, dark, method;
        uint32_t left, top;
    } previews[] = {{8, 8, 1, 0, 0}, {3, 30, 2, 7, 5}, {1, 0, 2, 18, 0}, {0, 0, 1, 2, 3}};
    for (const auto& p : previews) {
        ws.light = p.light;
        ws.dark = p.dark;
        ws.method = p.method;
        ws.previewLeft = p.left;
        ws.previewTop = p.top;
        computePreview(ws);
        EXPECT_TRUE(documentPixels() == before) << p.light << "/" << p.dark << "/" << p.method;
    }
}

// Every result but 0 (Cancel) leaves the document as read: previews never
// write documentBuffer, so nothing is copied back (no block is asked for
// after the dialog, and at no time is there a second document-sized block),
// and every run starts again from the defaults.
TEST_F(FilterWorkspaceTest, CancelLeavesTheDocumentAsReadWithNoCopy) {
    for (intptr_t dialogResult : {intptr_t(1), intptr_t(2)}) {
        // Large enough that the previews' scratch stays well below its size.
        const Document original = testrun::patternDocument(1000, 800);
        Document doc = original;
        HostSimulator host(doc, HostOptions{});
        int allocationsAtReturn = -1;
        teststub::dialogBehaviour = [&](FilterWorkspace& ws) -> intptr_t {
            EXPECT_EQ(&ws, &filterWorkspace);
            EXPECT_EQ(ws.light, 8);
            EXPECT_EQ(ws.dark, 8);
            EXPECT_EQ(ws.method, 1);
            EXPECT_EQ(ws.previewLeft | ws.previewTop | ws.previewLeftMax | ws.previewTopMax, 0u);
            EXPECT_TRUE(documentPixels() == pixelsOf(original)) << "documentBuffer as read";
            EXPECT_EQ(ws.previewBuffer.width, 192u);
            EXPECT_EQ(ws.previewBuffer.height, 192u);
            size_t lit = 0;
            for (size_t i = 0; i < ws.previewBuffer.pixelCount; ++i) {
                lit += ws.previewBuffer.pixels[i] != 0 ? 1 : 0;
            }
            EXPECT_EQ(lit, 0u) << "the preview starts black";
            previewsLeaveTheDocument(ws);
            // The scratch is kept: the same previews again ask for nothing.
            const int allocations = host.allocationCalls;
            previewsLeaveTheDocument(ws);
            EXPECT_EQ(host.allocationCalls, allocations);
            ws.sizePreview(384, 339);
            previewsLeaveTheDocument(ws);
            allocationsAtReturn = host.allocationCalls;
            return dialogResult;
        };
        EXPECT_EQ(host.runFilter(PluginMain), 0) << dialogResult;
        EXPECT_EQ(teststub::dialogCalls, 1);
        teststub::dialogCalls = 0;
        EXPECT_TRUE(doc == original) << dialogResult;
        EXPECT_EQ(host.allocationCalls, allocationsAtReturn) << "nothing copied after Cancel";
        const uint64_t documentBytes = uint64_t(1000) * 800 * 4;
        EXPECT_LT(host.peakBytes, documentBytes * 2) << "one document-sized block";
        EXPECT_TRUE(holdsNothing(filterWorkspace)) << dialogResult;
        EXPECT_EQ(host.outstandingBlocks(), 0u);
    }
}

// A dialog that cannot be created is a failure the host reports, not a
// Cancel: no write pass, the document untouched, every block returned.
TEST_F(FilterWorkspaceTest, ADialogThatCannotBeCreatedFailsTheRun) {
    const Document original = testrun::patternDocument(50, 40);
    Document doc = original;
    HostSimulator host(doc, HostOptions{});
    teststub::dialogBehaviour = [](FilterWorkspace&) -> intptr_t { return -1; };
    EXPECT_EQ(host.runFilter(PluginMain), filterBadParameters);
    EXPECT_EQ(teststub::dialogCalls, 1);
    // 50 x 40 in one 64 x 64 tile: three planes read, none written.
    EXPECT_EQ(host.advanceCalls, 3);
    EXPECT_TRUE(doc == original);
    EXPECT_TRUE(holdsNothing(filterWorkspace));
    EXPECT_EQ(host.outstandingBlocks(), 0u);
}

// A host error raised while the dialog is open (the dialog hands it on after
// it has closed) leaves runDialog with every block returned.
TEST_F(FilterWorkspaceTest, HostErrorDuringTheDialogReturnsEveryBlock) {
    for (int16 code : {memFullErr, paramErr}) {
        const Document original = testrun::patternDocument(40, 30);
        Document doc = original;
        HostSimulator host(doc, HostOptions{});
        teststub::dialogBehaviour = [code](FilterWorkspace&) -> intptr_t { throw HostError(code); };
        EXPECT_EQ(host.runFilter(PluginMain), code);
        EXPECT_EQ(host.outstandingBlocks(), 0u);
        EXPECT_EQ(host.badFrees, 0);
        EXPECT_TRUE(doc == original);
        EXPECT_TRUE(holdsNothing(filterWorkspace));
    }
}

// The preview takes its control's size, never less than 192 either way; a
// new size starts black, and memory refused for it leaves the old buffer
// whole and every block returned.
TEST_F(FilterWorkspaceTest, ThePreviewTakesItsControlsSize) {
    const Document original = testrun::patternDocument(40, 30);
    Document doc = original;
    HostSimulator host(doc, HostOptions{});
    teststub::dialogBehaviour = [&host](FilterWorkspace& ws) -> intptr_t {
        const struct {
            uint32_t width, height, expectedWidth, expectedHeight;
        } sizes[] = {{192, 179, 192, 192}, {256, 221, 256, 221}, {0, 0, 192, 192},
                     {384, 339, 384, 339}, {384, 339, 384, 339}, {100, 500, 192, 500}};
        for (const auto& size : sizes) {
            const int allocations = host.allocationCalls;
            const uint32_t* before = ws.previewBuffer.pixels;
            const bool same = ws.previewBuffer.width == size.expectedWidth &&
                              ws.previewBuffer.height == size.expectedHeight;
            ws.previewBuffer.pixels[0] = 0x123456u;
            ws.sizePreview(size.width, size.height);
            EXPECT_EQ(ws.previewBuffer.width, size.expectedWidth);
            EXPECT_EQ(ws.previewBuffer.height, size.expectedHeight);
            EXPECT_EQ(ws.previewBuffer.pixelCount, size.expectedWidth * size.expectedHeight);
            if (same) {
                EXPECT_EQ(ws.previewBuffer.pixels, before) << "the same size keeps its block";
                EXPECT_EQ(host.allocationCalls, allocations);
            } else {
                EXPECT_EQ(ws.previewBuffer.pixels[0], 0u) << "a new size starts black";
            }
        }
        return 1;
    };
    EXPECT_EQ(host.runFilter(PluginMain), 0);
    EXPECT_EQ(host.outstandingBlocks(), 0u);
    EXPECT_TRUE(holdsNothing(filterWorkspace));

    // 40 x 30 and 192 x 192 fit the limit, 384 x 339 does not.
    HostOptions limited;
    limited.allocationLimit = 400000;
    Document second = original;
    HostSimulator refusing(second, limited);
    bool kept = false;
    teststub::dialogBehaviour = [&kept](FilterWorkspace& ws) -> intptr_t {
        try {
            ws.sizePreview(384, 339);
        } catch (...) {
            kept = ws.previewBuffer.pixels != nullptr && ws.previewBuffer.width == 192 &&
                   ws.previewBuffer.height == 192;
            throw;
        }
        return 1;
    };
    EXPECT_EQ(refusing.runFilter(PluginMain), memFullErr);
    EXPECT_TRUE(kept);
    EXPECT_EQ(refusing.outstandingBlocks(), 0u);
    EXPECT_EQ(refusing.badFrees, 0);
    EXPECT_TRUE(second == original);
    EXPECT_TRUE(holdsNothing(filterWorkspace));
}

// OK runs the passes in place over documentBuffer: the plain run's
// result, for both methods, whatever previews came before; with method 2
// from where the previews left the random source.
TEST_F(FilterWorkspaceTest, OkGivesThePlainRunsResult) {
    struct Case {
        int32_t light, dark;
        uint8_t ring, centre;
    } const cases[] = {{1, 0, 1, 10}, {2, 0, 2, 10}, {1, 1, 0, 9}, {0, 0, 0, 10}};
    for (const Case& c : cases) {
        Document doc(5, 5, 3);
        doc.at(0, 2, 2) = 10;  // red
        HostSimulator host(doc, HostOptions{});
        teststub::dialogBehaviour = [&c](FilterWorkspace& ws) -> intptr_t {
            ws.light = c.light;
            ws.dark = c.dark;
            return 0;
        };
        EXPECT_EQ(host.runFilter(PluginMain), 0);
        for (int32_t y = 0; y < 5; ++y) {
            for (int32_t x = 0; x < 5; ++x) {
                const bool border = x == 0 || y == 0 || x == 4 || y == 4;
                const uint8_t expected = x == 2 && y == 2 ? c.centre : border ? 0 : c.ring;
                EXPECT_EQ(doc.at(0, x, y), expected)
                    << c.light << "/" << c.dark << " at " << x << "," << y;
                EXPECT_EQ(doc.at(1, x, y) | doc.at(2, x, y), 0);
            }
        }
        EXPECT_TRUE(holdsNothing(filterWorkspace));
        EXPECT_EQ(host.outstandingBlocks(), 0u);
    }

    for (int32_t method : {1, 2}) {
        for (int32_t light : {3, 4}) {
            const Document original = testrun::patternDocument(300, 220);
            Document doc = original;
            HostSimulator host(doc, HostOptions{});
            std::vector<uint32_t> expected;
            teststub::dialogBehaviour = [&](FilterWorkspace& ws) -> intptr_t {
                previewsLeaveTheDocument(ws);
                ws.light = light;
                ws.dark = 2;
                ws.method = method;
                expected = plainRun(documentPixels(), 300, 220, light, 2, method, randomState());
                return 0;
            };
            EXPECT_EQ(host.runFilter(PluginMain), 0);
            EXPECT_TRUE(pixelsOf(doc) == expected) << "method " << method << ", light " << light;
            EXPECT_EQ(host.outstandingBlocks(), 0u);
        }
    }
}

// The last preview before OK shows the full run's result in its window,
// byte for byte, with either method: with method 2 the preview's draws come
// first and the window shows the run from the state after them, which is
// where the full run starts. Earlier previews elsewhere move the state too.
TEST_F(FilterWorkspaceTest, ThePreviewBeforeOkIsTheCropOfTheFullRun) {
    struct Case {
        const char* name;
        int32_t width, height;
        int32_t light, dark, method;
        uint32_t left, top;
        uint32_t previewWidth = 192, previewHeight = 192;
        VRect selection{0, 0, 0, 0};  // top, left, bottom, right; empty: none
    } const cases[] = {
        {"scrolled", 300, 220, 3, 2, 2, 40, 10},
        {"scrolled, method 1", 300, 220, 3, 2, 1, 40, 10},
        {"top left, one iteration", 300, 220, 1, 0, 2, 0, 0},
        {"far corner, dark only", 300, 220, 0, 3, 2, 108, 28},
        {"larger preview", 500, 400, 2, 3, 2, 50, 30, 384, 339},
        {"selection", 300, 220, 4, 1, 2, 30, 20, 192, 192, VRect{15, 25, 200, 260}},
        {"document smaller than the preview", 100, 60, 5, 4, 2, 0, 0},
    };
    for (const Case& c : cases) {
        const Document original = testrun::patternDocument(c.width, c.height);
        Document doc = original;
        HostOptions options;
        options.useFilterRect = c.selection.right > c.selection.left;
        options.filterRect = c.selection;
        HostSimulator host(doc, options);
        std::vector<uint32_t> shown;
        teststub::dialogBehaviour = [&](FilterWorkspace& ws) -> intptr_t {
            previewsLeaveTheDocument(ws);
            ws.sizePreview(c.previewWidth, c.previewHeight);
            ws.light = c.light;
            ws.dark = c.dark;
            ws.method = c.method;
            ws.previewLeft = c.left;
            ws.previewTop = c.top;
            computePreview(ws);
            shown.assign(ws.previewBuffer.pixels,
                         ws.previewBuffer.pixels + ws.previewBuffer.pixelCount);
            return 0;
        };
        ASSERT_EQ(host.runFilter(PluginMain), 0) << c.name;
        ASSERT_FALSE(pixelsOf(doc) == pixelsOf(original)) << c.name;
        const std::vector<uint32_t> result = pixelsOf(doc);
        size_t differing = 0;
        for (uint32_t y = 0; y < c.previewHeight && c.top + y < uint32_t(c.height); ++y) {
            for (uint32_t x = 0; x < c.previewWidth && c.left + x < uint32_t(c.width); ++x) {
                // The module reads only the filter rectangle of the document.
                if (options.useFilterRect &&
                    !testrun::contains(c.selection, int32_t(c.left + x), int32_t(c.top + y))) {
                    continue;
                }
                const uint32_t got = shown[size_t(y) * c.previewWidth + x] & 0x00FFFFFFu;
                differing += got != result[size_t(c.top + y) * uint32_t(c.width) + c.left + x];
            }
        }
        EXPECT_EQ(differing, 0u) << c.name;
    }
}

// A refused block at any request of a run that previews (both methods, two
// sizes) and then confirms: every block goes back, and the run either ends
// with memFullErr and the document untouched, or (a worker's scratch, which
// the full run does without) gives the full result. In hosts with the basic
// suite and in older-style ones with buffer procs.
TEST_F(FilterWorkspaceTest, EveryBlockGoesBackAfterARefusalAtEachRequest) {
    const Document original = testrun::patternDocument(260, 200);
    const RandomState start = randomState();
    struct Kind {
        const char* name;
        HostOptions options;
    };
    std::vector<Kind> kinds(3);
    kinds[0].name = "basic suite";
    kinds[1] = {"buffer procs", hostsim::olderStyleHost()};
    kinds[2] = {"buffer procs to spaceProc", hostsim::olderStyleHost()};
    kinds[2].options.bufferProcsCount = 5;
    for (const Kind& kind : kinds) {
        teststub::dialogBehaviour = [](FilterWorkspace& ws) -> intptr_t {
            ws.method = 2;
            computePreview(ws);
            ws.sizePreview(384, 339);
            ws.method = 1;
            ws.previewLeft = 10;
            computePreview(ws);
            ws.method = 2;
            ws.light = 5;
            return 0;
        };
        // Unrefused: the result, and how many requests there are.
        Document full = original;
        setRandomState(start);
        HostSimulator plain(full, kind.options);
        ASSERT_EQ(plain.runFilter(PluginMain), 0) << kind.name;
        const int requests = plain.allocationCalls;
        // The document, the preview's two buffers and its scratch (grown
        // for the larger preview), the full run's.
        ASSERT_GE(requests, 5) << kind.name;
        for (int refused = 1; refused <= requests; ++refused) {
            const std::string name =
                std::string(kind.name) + ", request " + std::to_string(refused);
            Document doc = original;
            HostOptions options = kind.options;
            options.refuseAllocationAt = refused;
            options.refuseCode = -108;
            setRandomState(start);
            HostSimulator host(doc, options);
            const int16 result = host.runFilter(PluginMain);
            if (result == 0) {
                EXPECT_TRUE(doc == full) << name;
            } else {
                EXPECT_EQ(result, memFullErr) << name;
                EXPECT_TRUE(doc == original) << name;
            }
            EXPECT_EQ(host.outstandingBlocks(), 0u) << name;
            EXPECT_EQ(heldOlderStyleBlocks(), 0u) << name;
            EXPECT_EQ(host.badFrees, 0) << name;
            EXPECT_EQ(host.lockFaults, 0) << name;
            EXPECT_TRUE(holdsNothing(filterWorkspace)) << name;
        }
    }
}

}  // namespace
