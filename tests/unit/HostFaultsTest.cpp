// Hosts that answer wrongly, found by the fuzzer of the entry point: each
// gets a clear result code and loses no block and no pixel.
#include <gtest/gtest.h>

#include "entry/PluginMain.h"
#include "host/HostMemory.h"
#include "host/HostState.h"
#include "run/FilterWorkspace.h"
#include "run/PreviewComputation.h"
#include "tests/support/DialogStub.h"
#include "tests/support/PluginRun.h"
#include "tests/support/SavedHostState.h"

namespace {

using hostsim::Document;
using hostsim::HostOptions;
using hostsim::HostSimulator;

struct HostFaultsTest : ::testing::Test {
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

// AllocateBlock returns 0 but stores no block: taken as a refusal, never
// written through.
TEST_F(HostFaultsTest, SuccessWithoutABlockIsMemFull) {
    Document doc(4, 4, 3);
    HostOptions options;
    options.refuseAllocationAt = 1;
    options.refuseCode = 0;
    HostSimulator host(doc, options);
    basicSuite = host.record().sSPBasic;
    int16 raised = 0;
    try {
        hostAllocate(64);
    } catch (HostError code) {
        raised = code;
    }
    EXPECT_EQ(raised, memFullErr);

    // 1: documentBuffer, 2: the preview's buffer, 3: its scratch.
    teststub::dialogBehaviour = [](FilterWorkspace& ws) -> intptr_t {
        computePreview(ws);
        return 1;
    };
    for (int n = 1; n <= 3; ++n) {
        const Document original = testrun::patternDocument(37, 40);
        Document document = original;
        options.refuseAllocationAt = n;
        HostSimulator run(document, options);
        EXPECT_EQ(run.runFilter(PluginMain), memFullErr) << n;
        EXPECT_EQ(run.outstandingBlocks(), 0u) << n;
        EXPECT_EQ(run.badFrees, 0) << n;
        EXPECT_TRUE(document == original) << n;
    }
}

}  // namespace
