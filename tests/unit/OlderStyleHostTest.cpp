// Hosts without a basic suite, played by the simulator's older-style
// personality: memory from their buffer procs or the process heap, the
// document read through inRect/inData and written through outRect/outData
// with planes 0 to 2 in one interleaved request.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/HostMemory.h"
#include "host/HostState.h"
#include "run/FilterWorkspace.h"
#include "run/InterleavedTransfer.h"
#include "tests/support/DialogStub.h"
#include "tests/support/PluginRun.h"
#include "tests/support/SavedHostState.h"

namespace {

using hostsim::Document;
using hostsim::HostOptions;
using hostsim::HostSimulator;
using hostsim::TileKind;

struct OlderStyleHostTest : ::testing::Test {
    testrun::SavedHostState saved;

    void SetUp() override { confirm(8, 8); }
    void TearDown() override {
        teststub::dialogBehaviour = nullptr;
        teststub::dialogCalls = 0;
        saved.restore();
    }
    // The dialog is confirmed with these settings (method 1, so that runs
    // can be compared: method 2 draws from the module's random source).
    static void confirm(int32_t light, int32_t dark) {
        teststub::dialogCalls = 0;
        teststub::dialogBehaviour = [light, dark](FilterWorkspace& w) -> intptr_t {
            w.light = light;
            w.dark = dark;
            w.method = 1;
            return 0;
        };
    }
};

// What a host relies on after a run: every block back, nothing written past
// a row, no buffer freed while locked, no handle made (this host never frees
// them), spaceProc never needed.
void expectClean(const HostSimulator& host, const std::string& label) {
    EXPECT_EQ(host.outstandingBlocks(), 0u) << label;
    EXPECT_EQ(heldOlderStyleBlocks(), 0u) << label;
    EXPECT_EQ(host.badFrees, 0) << label;
    EXPECT_EQ(host.paddingFaults, 0) << label;
    EXPECT_EQ(host.lockFaults, 0) << label;
    EXPECT_EQ(host.handlesMade, 0) << label;
    EXPECT_EQ(host.spaceCalls, 0) << label;
}

// The same run in a host with the basic suite, whose transfer and passes are
// tested against the reference elsewhere.
Document resultWithBasicSuite(const Document& original, const HostOptions& older) {
    Document doc = original;
    HostOptions options;
    options.planes = older.planes;
    options.filterCase = older.filterCase;
    options.outLayerPlanes = older.outLayerPlanes;
    options.useFilterRect = older.useFilterRect;
    options.filterRect = older.filterRect;
    HostSimulator host(doc, options);
    EXPECT_EQ(host.runFilter(PluginMain), 0);
    return doc;
}

TEST_F(OlderStyleHostTest, OkGivesTheSameDocumentAsAHostWithTheSuite) {
    struct Case {
        const char* name;
        TileKind tiles;
        int16 bufferProcs;  // -1: none, so the process heap
        bool bgra;
        int16 planes, filterCase, layerPlanes;
        bool selection;
        int32_t light, dark;
    };
    const Case cases[] = {
        {"whole image, buffers", TileKind::whole, 8, false, 3, 1, 3, false, 8, 8},
        {"square, table to spaceProc", TileKind::square, 5, false, 3, 1, 3, false, 3, 12},
        {"swapped, heap", TileKind::swapped, -1, false, 3, 1, 3, false, 12, 0},
        {"zero, short table: heap", TileKind::zero, 3, false, 3, 1, 3, false, 0, 5},
        {"BGRA, 4 planes", TileKind::whole, 8, true, 4, 1, 4, false, 8, 8},
        {"protected transparency", TileKind::square, 8, true, 4, 4, 4, false, 2, 2},
        {"selection", TileKind::zero, 8, false, 3, 1, 3, true, 8, 8},
        {"selection, BGRA, swapped", TileKind::swapped, -1, true, 4, 2, 4, true, 4, 1},
    };
    for (const Case& c : cases) {
        // Taller than wide, so that swapped tiles differ from square ones.
        const Document original = testrun::patternDocument(53, 71, c.planes);
        HostOptions options = hostsim::olderStyleHost();
        options.tileKind = c.tiles;
        options.bufferProcsCount = c.bufferProcs;
        options.bgra = c.bgra;
        options.planes = c.planes;
        options.filterCase = c.filterCase;
        options.outLayerPlanes = c.layerPlanes;
        // The protected-transparency case keeps outColumnBytes at 3.
        options.outColumnBytesValue = c.filterCase == 4 ? 3 : 0;
        options.useFilterRect = c.selection;
        options.filterRect = VRect{9, 4, 60, 41};
        confirm(c.light, c.dark);
        const Document expected = resultWithBasicSuite(original, options);
        Document doc = original;
        HostSimulator host(doc, options);
        EXPECT_EQ(host.runFilter(PluginMain), 0) << c.name;
        EXPECT_EQ(teststub::dialogCalls, 2) << c.name;
        EXPECT_TRUE(doc == expected) << c.name;
        EXPECT_FALSE(doc == original) << c.name;
        expectClean(host, c.name);
        EXPECT_EQ(host.allocationCalls > 0, c.bufferProcs >= 4) << c.name;
        for (const hostsim::Request& r : host.requests) {
            EXPECT_EQ(r.plane, 0) << c.name;
            EXPECT_EQ(r.hiPlane, 2) << c.name;
            EXPECT_TRUE(r.rect.top >= 0 && r.rect.left >= 0 && r.rect.bottom <= 71 &&
                        r.rect.right <= 53)
                << c.name;
        }
    }
}

// Rectangles below are written (top, left, bottom, right).
TEST_F(OlderStyleHostTest, ReadsThroughInRectAndWritesThroughOutRectOneRequestPerTile) {
    Document doc = testrun::patternDocument(100, 70);
    HostOptions options = hostsim::olderStyleHost();
    options.tileKind = TileKind::given;
    options.tileWidth = 64;
    options.tileHeight = 64;
    confirm(0, 0);
    HostSimulator host(doc, options);
    EXPECT_EQ(host.call(PluginMain, filterSelectorStart), 0);
    const std::vector<VRect> tiles = {
        {0, 0, 64, 64}, {0, 64, 64, 100}, {64, 0, 70, 64}, {64, 64, 70, 100}};
    ASSERT_EQ(host.requests.size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(host.requests[i].rect, tiles[i % 4]) << i;
        EXPECT_EQ(host.requests[i].input, i < 4) << i;
    }
    // Four tiles each way and, at the end, one request for nothing that
    // makes the host take the last tile back.
    EXPECT_EQ(host.advanceCalls, 9);
    ASSERT_EQ(host.progressCalls.size(), 4u);
    EXPECT_EQ(host.progressCalls[0].done, 1);
    EXPECT_EQ(host.progressCalls[0].total, 2);
    EXPECT_EQ(host.progressCalls[3].done, 2);
    EXPECT_EQ(host.abortTests, 4);
    const Rect16 in = host.record().inRect;
    const Rect16 out = host.record().outRect;
    EXPECT_EQ(in.bottom | in.right | out.bottom | out.right, 0);
    expectClean(host, "grid");
}

TEST_F(OlderStyleHostTest, TileSizeZeroMeansTheFilterRectangleUpTo1024) {
    Document doc = testrun::patternDocument(1030, 1025);
    HostOptions options = hostsim::olderStyleHost();
    options.tileKind = TileKind::zero;
    confirm(0, 0);
    HostSimulator host(doc, options);
    EXPECT_EQ(host.call(PluginMain, filterSelectorStart), 0);
    ASSERT_EQ(host.requests.size(), 8u);
    EXPECT_EQ(host.requests[0].rect, (VRect{0, 0, kOwnTileSide, kOwnTileSide}));
    EXPECT_EQ(host.requests[3].rect, (VRect{kOwnTileSide, kOwnTileSide, 1025, 1030}));
}

// A host that copies outData back only at the next request: the last tile
// still reaches the document.
TEST_F(OlderStyleHostTest, TheLastTileReachesAHostThatCopiesBackOnlyAtTheNextRequest) {
    const Document original = testrun::patternDocument(90, 40);
    HostOptions options = hostsim::olderStyleHost();
    options.copyBackOnReturn = false;
    options.tileKind = TileKind::given;
    options.tileWidth = 50;
    options.tileHeight = 50;
    confirm(6, 2);
    const Document expected = resultWithBasicSuite(original, options);
    Document doc = original;
    HostSimulator host(doc, options);
    EXPECT_EQ(host.runFilter(PluginMain), 0);
    EXPECT_TRUE(doc == expected);
}

// The filter rectangle reaches past the image: requests stay inside it, and
// so does the result.
TEST_F(OlderStyleHostTest, RequestsStayInsideTheImage) {
    for (bool clip : {false, true}) {
        Document doc = testrun::patternDocument(60, 50);
        HostOptions options = hostsim::olderStyleHost();
        options.clipRequests = clip;
        options.useFilterRect = true;
        options.filterRect = VRect{-5, 10, 80, 70};
        HostSimulator host(doc, options);
        EXPECT_EQ(host.runFilter(PluginMain), 0);
        ASSERT_EQ(host.requests.size(), 2u);
        EXPECT_EQ(host.requests[0].rect, (VRect{0, 10, 50, 60}));
        expectClean(host, "past the edge");
    }
}

// Row bytes shorter than the rectangle's row, in any host: -30100, and
// nothing written outside the host's buffer (which has exactly those rows).
TEST_F(OlderStyleHostTest, ShortRowBytesAreBadParameters) {
    for (bool suite : {true, false}) {
        for (int32_t padding : {-1, -3, -40}) {
            const Document original = testrun::patternDocument(30, 20);
            Document doc = original;
            HostOptions options = suite ? HostOptions{} : hostsim::olderStyleHost();
            options.rowPadding = padding;
            HostSimulator host(doc, options);
            EXPECT_EQ(host.runFilter(PluginMain), filterBadParameters) << suite << padding;
            EXPECT_EQ(teststub::dialogCalls, 0);
            EXPECT_TRUE(doc == original);
            expectClean(host, "short rows");
        }
    }
}

// Cancel, a cancel during the read and a host error leave the document as it
// was; so does every refused allocation, with memFullErr.
TEST_F(OlderStyleHostTest, CancelsErrorsAndRefusalsLeaveTheDocument) {
    const Document original = testrun::patternDocument(70, 45);
    struct Case {
        const char* name;
        int cancelAt, failAt, refuseAt;
        bool dialogOk;
        int16 expected;
    };
    const Case cases[] = {
        {"dialog cancelled", 0, 0, 0, false, 0},
        {"cancel in the read", 1, 0, 0, true, userCanceledErr},
        {"host error in the read", 0, 2, 0, true, -25},
        {"document refused", 0, 0, 1, true, memFullErr},
        {"preview refused", 0, 0, 2, true, memFullErr},
    };
    for (const Case& c : cases) {
        for (int16 count : {int16(8), int16(5)}) {
            Document doc = original;
            HostOptions options = hostsim::olderStyleHost();
            options.bufferProcsCount = count;
            options.tileKind = TileKind::given;
            options.tileWidth = 32;
            options.tileHeight = 16;
            options.cancelAtAbortTest = c.cancelAt;
            options.failAdvanceAt = c.failAt;
            options.failAdvanceCode = -25;
            options.refuseAllocationAt = c.refuseAt;
            options.refuseCode = -108;
            if (c.dialogOk) {
                confirm(8, 8);
            } else {
                teststub::dialogBehaviour = nullptr;  // Cancel
            }
            HostSimulator host(doc, options);
            EXPECT_EQ(host.runFilter(PluginMain), c.expected) << c.name;
            EXPECT_TRUE(doc == original) << c.name;
            expectClean(host, c.name);
        }
    }
}

}  // namespace
