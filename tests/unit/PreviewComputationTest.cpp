#include <gtest/gtest.h>

#include "run/DocumentBuffer.h"
#include "run/FilterWorkspace.h"
#include "run/PreviewComputation.h"
#include "tests/support/DialogStub.h"
#include "tests/support/PluginRun.h"

namespace {

using hostsim::Document;
using hostsim::HostOptions;
using hostsim::HostSimulator;

struct Window {
    uint32_t left, top;
};

// With no iteration the preview is the document's block of the preview's
// size at the window position, cut at the document's edges and black beyond
// them.
void expectWindowOfDocument(const FilterWorkspace& ws) {
    const PixelBuffer& doc = documentBuffer;
    const uint32_t width = ws.previewBuffer.width;
    for (uint32_t y = 0; y < ws.previewBuffer.height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t dx = ws.previewLeft + x;
            const uint32_t dy = ws.previewTop + y;
            const uint32_t expected =
                dx < doc.width && dy < doc.height ? doc.pixels[dy * doc.width + dx] : 0u;
            ASSERT_EQ(ws.previewBuffer.pixels[y * width + x], expected)
                << "at " << x << "," << y << " of window " << ws.previewLeft << ","
                << ws.previewTop;
        }
    }
}

struct PreviewComputationTest : ::testing::Test {
    void SetUp() override { teststub::dialogCalls = 0; }
    void TearDown() override { teststub::dialogBehaviour = nullptr; }
};

TEST_F(PreviewComputationTest, CopiesTheWindowAtItsPositionAndLeavesBlackBeyondTheEdges) {
    struct Case {
        int32_t width, height;
        Window window;
        uint32_t previewWidth = 192, previewHeight = 192;
    } const cases[] = {
        {100, 50, {0, 0}},      // smaller than the preview both ways
        {400, 300, {104, 54}},  // where a 400 x 300 document opens
        {400, 300, {208, 0}},   // the right end of the range
        {193, 600, {1, 408}},
        // Larger previews: the whole of each, black past the document.
        {400, 300, {72, 40}, 256, 221},
        {400, 300, {16, 0}, 384, 339},
        {300, 500, {0, 161}, 288, 251},
    };
    for (const Case& c : cases) {
        Document doc = testrun::patternDocument(c.width, c.height);
        HostSimulator host(doc, HostOptions{});
        teststub::dialogBehaviour = [&c](FilterWorkspace& ws) -> intptr_t {
            ws.light = 0;
            ws.dark = 0;
            ws.sizePreview(c.previewWidth, c.previewHeight);
            ws.previewLeft = c.window.left;
            ws.previewTop = c.window.top;
            computePreview(ws);
            expectWindowOfDocument(ws);
            return 1;
        };
        EXPECT_EQ(host.runFilter(PluginMain), 0);
        EXPECT_EQ(teststub::dialogCalls, 1);
        teststub::dialogCalls = 0;
    }
}

}  // namespace
