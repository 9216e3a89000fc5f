#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/HostMemory.h"
#include "run/DocumentBuffer.h"
#include "run/FilterWorkspace.h"
#include "run/PreviewComputation.h"
#include "tests/support/DialogStub.h"
#include "tests/support/PluginRun.h"
#include "tests/support/ReferencePasses.h"

namespace {

using hostsim::Document;
using hostsim::HostOptions;
using hostsim::HostSimulator;

struct FilterWorkspaceTest : ::testing::Test {
    void SetUp() override {
        teststub::dialogBehaviour = nullptr;
        teststub::dialogCalls = 0;
    }
    void TearDown() override { teststub::dialogBehaviour = nullptr; }
};

bool holdsNothing(const FilterWorkspace& ws) {
    return ws.previewBuffer.pixels == nullptr && ws.workBuffer.pixels == nullptr &&
           ws.backupBuffer.pixels == nullptr;
}

bool samePixels(const PixelBuffer& a, const PixelBuffer& b) {
    return a.width == b.width && a.height == b.height && a.pixels != nullptr &&
           b.pixels != nullptr && std::memcmp(a.pixels, b.pixels, size_t(a.pixelCount) * 4) == 0;
}

// Whatever the previews did, every result but 0 gives back the document as
// read, and every run starts again from the defaults with fresh buffers.
TEST_F(FilterWorkspaceTest, NonZeroResultsRestoreTheDocumentAndRunsStartAfresh) {
    for (intptr_t dialogResult : {intptr_t(1), intptr_t(2)}) {
        const Document original = testrun::patternDocument(210, 7);
        Document doc = original;
        HostSimulator host(doc, HostOptions{});
        teststub::dialogBehaviour = [dialogResult](FilterWorkspace& ws) -> intptr_t {
            EXPECT_EQ(&ws, &filterWorkspace);
            EXPECT_EQ(ws.light, 8);
            EXPECT_EQ(ws.dark, 8);
            EXPECT_EQ(ws.method, 1);
            EXPECT_EQ(ws.previewLeft | ws.previewTop | ws.previewLeftMax | ws.previewTopMax, 0u);
            EXPECT_TRUE(samePixels(ws.backupBuffer, documentBuffer));
            EXPECT_TRUE(samePixels(ws.workBuffer, documentBuffer));
            EXPECT_EQ(ws.previewBuffer.width, 192u);
            EXPECT_EQ(ws.previewBuffer.height, 192u);
            uint32_t lit = 0;
            for (uint32_t i = 0; i < ws.previewBuffer.pixelCount; ++i) {
                lit += ws.previewBuffer.pixels[i] != 0 ? 1 : 0;
            }
            EXPECT_EQ(lit, 0u) << "the preview starts black";
            // What previews leave behind, spare bytes included.
            std::memset(documentBuffer.pixels, 0x5A, size_t(documentBuffer.pixelCount) * 4);
            std::memset(ws.workBuffer.pixels, 0xC3, size_t(ws.workBuffer.pixelCount) * 4);
            ws.light = 3;
            ws.dark = 30;
            ws.method = 2;
            return dialogResult;
        };
        EXPECT_EQ(host.runFilter(PluginMain), 0) << dialogResult;
        EXPECT_EQ(teststub::dialogCalls, 1);
        teststub::dialogCalls = 0;
        EXPECT_TRUE(doc == original) << dialogResult;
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

// OK applies the passes to the whole document; with an odd number of
// iterations the result lies in the work buffer and is copied back.
TEST_F(FilterWorkspaceTest, OkWritesBackTheResultWhereverItLies) {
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
}

// A host whose allocator hands blocks out again at the same addresses: each
// run takes them from the start of one arena, in the same order.
struct ArenaSuite {
    static std::vector<uint8_t>& arena() {
        static std::vector<uint8_t> bytes(size_t(4) << 20);
        return bytes;
    }
    static size_t used;
    static int32 HOST_CALL allocate(size_t size, void** block) {
        const size_t rounded = (size + 15) & ~size_t(15);
        if (used + rounded > arena().size()) {
            return memFullErr;
        }
        *block = arena().data() + used;
        used += rounded;
        return 0;
    }
    static int32 HOST_CALL release(void*) { return 0; }
};
size_t ArenaSuite::used = 0;

// Previews start from each run's own document, also when a second run gets
// its blocks at the addresses the first one had and the first ended with
// Cancel after previews: the restore record lives and dies with the
// workspace's buffers.
TEST_F(FilterWorkspaceTest, ASecondRunAtTheSameAddressesPreviewsItsOwnDocument) {
    SPBasicSuite suite{};
    suite.AllocateBlock = ArenaSuite::allocate;
    suite.FreeBlock = ArenaSuite::release;
    const int32_t w = 300, h = 260;
    std::vector<const uint32_t*> addresses;
    for (int run = 0; run < 2; ++run) {
        Document doc = testrun::patternDocument(w, h);
        if (run == 1) {
            for (auto& plane : doc.planes) {
                for (uint8_t& v : plane) {
                    v = uint8_t(v * 5 + 17);
                }
            }
        }
        const Document original = doc;
        HostSimulator host(doc, HostOptions{});
        host.record().sSPBasic = &suite;
        ArenaSuite::used = 0;
        std::vector<uint32_t> preview, expected;
        teststub::dialogBehaviour = [&](FilterWorkspace& ws) -> intptr_t {
            addresses.push_back(ws.backupBuffer.pixels);
            ws.light = 3;
            ws.dark = 1;
            ws.method = 1;
            ws.previewLeft = run == 0 ? 10u : 60u;
            ws.previewTop = run == 0 ? 5u : 40u;
            computePreview(ws);
            preview.assign(ws.previewBuffer.pixels,
                           ws.previewBuffer.pixels + ws.previewBuffer.pixelCount);
            // The same preview from the document as read, done plainly.
            std::vector<uint32_t> document(ws.backupBuffer.pixels,
                                           ws.backupBuffer.pixels + ws.backupBuffer.pixelCount);
            std::vector<uint32_t> work = document;
            PixelBuffer refDocument{ws.backupBuffer.width, ws.backupBuffer.height,
                                    ws.backupBuffer.pixelCount, document.data()};
            PixelBuffer refWork{ws.backupBuffer.width, ws.backupBuffer.height,
                                ws.backupBuffer.pixelCount, work.data()};
            reference::Run r;
            r.light = 3;
            r.dark = 1;
            r.preview = true;
            r.previewLeft = ws.previewLeft;
            r.previewTop = ws.previewTop;
            const PixelBuffer* result =
                reference::runPasses(r, ws.backupBuffer, refDocument, refWork);
            expected.assign(size_t(kPreviewSize) * kPreviewSize, 0u);
            for (uint32_t y = 0; y < kPreviewSize; ++y) {
                for (uint32_t x = 0; x < kPreviewSize; ++x) {
                    expected[size_t(y) * kPreviewSize + x] =
                        result->pixels[size_t(ws.previewTop + y) * result->width + ws.previewLeft +
                                       x];
                }
            }
            return run == 0 ? 1 : 0;
        };
        EXPECT_EQ(host.runFilter(PluginMain), 0);
        EXPECT_EQ(preview, expected) << "run " << run;
        if (run == 0) {
            EXPECT_TRUE(doc == original);
        } else {
            // Method 1: the result depends on the document alone.
            Document reference = original;
            HostSimulator plain(reference, HostOptions{});
            teststub::dialogBehaviour = [](FilterWorkspace& ws) -> intptr_t {
                ws.light = 3;
                ws.dark = 1;
                return 0;
            };
            EXPECT_EQ(plain.runFilter(PluginMain), 0);
            EXPECT_TRUE(doc == reference);
            EXPECT_FALSE(doc == original);
        }
    }
    ASSERT_EQ(addresses.size(), 2u);
    EXPECT_EQ(addresses[0], addresses[1]);
}

}  // namespace
