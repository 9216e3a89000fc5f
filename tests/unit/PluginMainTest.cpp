/*
 * Calls PluginMain through a simulated host and checks the result word, the document's pixels, the
 * number of blocks requested and still held, and the five globals that describe the current host
 * call. A test builds a Document and HostOptions, constructs a HostSimulator over them, then sends
 * one selector with call or a complete run with runFilter. The dialog is a stub: its behaviour is
 * a global function that a test may set to change the workspace, and its call count shows whether
 * the run got that far. These globals outlive a test, so the fixture resets them on both sides of
 * it.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "host/HostMemory.h"
#include "host/HostState.h"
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

struct PluginMainTest : ::testing::Test {
    testrun::SavedHostState saved;

    void SetUp() override {
        teststub::dialogBehaviour = nullptr;
        teststub::dialogCalls = 0;
    }
    void TearDown() override {
        teststub::dialogBehaviour = nullptr;
        teststub::dialogCalls = 0;
        // The simulators are gone: no later test may reach them.
        saved.restore();
    }
};

TEST_F(PluginMainTest, SelectorsThatDoNothingLeaveTheResultWord) {
    Document doc = testrun::patternDocument(8, 8);
    HostSimulator host(doc, HostOptions{});
    EXPECT_EQ(host.call(PluginMain, filterSelectorParameters), 0);
    // Seven is a marker value. A call that stored 0 for success would go unnoticed in a zeroed
    // word, but here it would replace the 7.
    int16 result = 7;
    intptr_t data = 0;
    SPBasicSuite suite{};
    // The about selector takes an AboutRecord where the other selectors take a FilterRecord, so
    // this call goes to PluginMain directly with a block of its own.
    AboutRecord about{nullptr, &suite};
    PluginMain(filterSelectorAbout, &about, &data, &result);
    EXPECT_EQ(result, 7);
    EXPECT_EQ(host.call(PluginMain, filterSelectorFinish), 0);
    EXPECT_EQ(host.allocationCalls + host.freeCalls, 0);
}

// A host state that stands for what a call finds on entry: that of an outer
// call, or null.
struct FoundState {
    int16 result = 0;
    intptr_t data = 0;
    FilterRecord record{};
    SPBasicSuite suite{};
    BufferProcs procs{};

    // The globals keep the addresses of these members, so the object has to stay alive until
    // clearHostState or the fixture's restore replaces them. The members' contents don't matter:
    // isBack compares addresses only.
    void install() {
        hostResult = &result;
        hostData = &data;
        currentFilterRecord = &record;
        basicSuite = &suite;
        bufferProcs = &procs;
    }
    bool isBack() const {
        return hostResult == &result && hostData == &data && currentFilterRecord == &record &&
               basicSuite == &suite && bufferProcs == &procs;
    }
};

// Provides the second state a call can find, and drops the pointers into a FoundState before that
// object leaves its scope.
void clearHostState() {
    hostResult = nullptr;
    hostData = nullptr;
    currentFilterRecord = nullptr;
    basicSuite = nullptr;
    bufferProcs = nullptr;
}

bool hostStateIsNull() {
    return hostResult == nullptr && hostData == nullptr && currentFilterRecord == nullptr &&
           basicSuite == nullptr && bufferProcs == nullptr;
}

// The host state is the call's own while the call runs, and on return every
// field of it is what the call found, whatever the selector or its outcome.
TEST_F(PluginMainTest, TheHostStateFoundOnEntryIsBackOnReturn) {
    // The default host offers a basic suite and the older-style one does not. The rule must hold
    // for both, including when basicSuite is null during the call.
    for (bool suite : {true, false}) {
        Document doc = testrun::patternDocument(8, 8);
        HostOptions options = suite ? HostOptions{} : hostsim::olderStyleHost();
        // The observer has to be in the options before the simulator is built from them, yet it
        // needs the simulator. It captures this pointer by reference, and the pointer is filled in
        // after construction and before the first call.
        HostSimulator* running = nullptr;
        // Counts the observer's runs. Without the check that it ends above 0, the expectations
        // inside the observer would also pass if it were never reached.
        int observed = 0;
        options.observeAdvance = [&](int) {
            ++observed;
            EXPECT_EQ(currentFilterRecord, &running->record());
            EXPECT_EQ(basicSuite, running->record().sSPBasic);
            EXPECT_EQ(bufferProcs, running->record().bufferProcs);
            EXPECT_NE(hostResult, nullptr);
            EXPECT_NE(hostData, nullptr);
        };
        HostSimulator host(doc, options);
        running = &host;
        // The last two values are not selectors, so the path that rejects a call is held to the
        // same rule as those that succeed.
        const int16 selectors[] = {filterSelectorAbout,
                                   filterSelectorParameters,
                                   filterSelectorPrepare,
                                   filterSelectorStart,
                                   filterSelectorContinue,
                                   filterSelectorFinish,
                                   6,
                                   -1};
        for (int16 selector : selectors) {
            // Each selector runs twice, first over a non-null state and then over null. A call
            // that simply nulled the globals on return would pass the second check but fail this
            // one.
            FoundState found;
            found.install();
            host.call(PluginMain, selector);
            EXPECT_TRUE(found.isBack()) << "selector " << selector << ", suite " << suite;
            clearHostState();
            host.call(PluginMain, selector);
            EXPECT_TRUE(hostStateIsNull()) << "selector " << selector << ", suite " << suite;
        }
        EXPECT_GT(observed, 0);
        // No record at all.
        FoundState found;
        // With no record there is nothing to take a suite or buffer procs from. The call must
        // still report through the result pointer and leave the found state in place.
        found.install();
        int16 result = 0;
        PluginMain(filterSelectorStart, nullptr, nullptr, &result);
        EXPECT_EQ(result, filterBadParameters);
        EXPECT_TRUE(found.isBack());
        clearHostState();
    }
    // A raised error ends the call the same way.
    HostOptions refusing;
    // The first block requested is the document's own, so the error is raised inside the start
    // call, after it has begun its work.
    refusing.refuseAllocationAt = 1;
    Document small = testrun::patternDocument(8, 8);
    HostSimulator refused(small, refusing);
    FoundState found;
    // Nothing clears the globals after this check. They point into this local object until
    // TearDown restores the saved state.
    found.install();
    EXPECT_EQ(refused.call(PluginMain, filterSelectorStart), memFullErr);
    EXPECT_TRUE(found.isBack());
}

// A call made while another runs (here from inside the outer call's
// advanceState) leaves the outer call's state as it was, and the outer run
// goes on to its end.
TEST_F(PluginMainTest, ANestedCallLeavesTheOuterCallsState) {
    for (bool suite : {true, false}) {
        const Document original = testrun::patternDocument(20, 12);
        Document doc = original;
        HostOptions options = suite ? HostOptions{} : hostsim::olderStyleHost();
        HostSimulator* running = nullptr;
        int nested = 0;
        // Acting on advance number 1 alone keeps the nested calls to one round of three selectors,
        // which is the count expected after the run.
        options.observeAdvance = [&](int call) {
            if (call != 1) {
                return;
            }
            // The simulator's record supplies the expected values of the other three globals.
            // These two pointers are read from the globals themselves before the first nested call
            // can disturb them.
            int16* outerResult = hostResult;
            intptr_t* outerData = hostData;
            for (int16 selector :
                 {int16(filterSelectorAbout), int16(filterSelectorPrepare), int16(6)}) {
                // A fresh, zeroed record at its own address: if a nested call left its state
                // behind, currentFilterRecord would point here and differ from the outer record.
                FilterRecord inner{};
                SPBasicSuite innerSuite{};
                AboutRecord about{nullptr, &innerSuite};
                int16 innerResult = 0;
                intptr_t innerData = 0;
                void* block = selector == filterSelectorAbout ? static_cast<void*>(&about)
                                                              : static_cast<void*>(&inner);
                PluginMain(selector, block, &innerData, &innerResult);
                ++nested;
                EXPECT_EQ(hostResult, outerResult) << selector;
                EXPECT_EQ(hostData, outerData) << selector;
                EXPECT_EQ(currentFilterRecord, &running->record()) << selector;
                EXPECT_EQ(basicSuite, running->record().sSPBasic) << selector;
                EXPECT_EQ(bufferProcs, running->record().bufferProcs) << selector;
            }
        };
        HostSimulator host(doc, options);
        running = &host;
        EXPECT_EQ(host.runFilter(PluginMain), 0) << suite;
        EXPECT_EQ(nested, 3);
        EXPECT_TRUE(doc == original) << suite;
        EXPECT_EQ(host.outstandingBlocks(), 0u);
        // Blocks obtained without a basic suite have this separate count, so both counts must be 0
        // to show that neither kind of host is left with a block.
        EXPECT_EQ(heldOlderStyleBlocks(), 0u);
        EXPECT_TRUE(hostStateIsNull());
    }
}

TEST_F(PluginMainTest, PrepareClearsTheSpaceFields) {
    Document doc = testrun::patternDocument(8, 8);
    HostSimulator host(doc, HostOptions{});
    EXPECT_EQ(host.call(PluginMain, filterSelectorPrepare), 0);
    EXPECT_EQ(host.record().maxSpace, 0);
    EXPECT_EQ(host.record().bufferSpace, 0);
}

TEST_F(PluginMainTest, UnknownSelectorsAreBadParameters) {
    // Besides two values next to the valid range, both ends of int16 are tried, so a negative or
    // very large selector must be rejected too.
    for (int16 selector : {int16(6), int16(-1), int16(32767), int16(-32768)}) {
        for (bool big : {false, true}) {
            Document doc = testrun::patternDocument(4, 4);
            HostOptions options;
            options.bigDocument = big;
            HostSimulator host(doc, options);
            EXPECT_EQ(host.call(PluginMain, selector), filterBadParameters) << selector;
            // The 32-bit coordinate flag is expected even though the selector is refused: the
            // answer to a big-document host does not depend on the call succeeding.
            EXPECT_EQ(host.bigDocument().PluginUsing32BitCoordinates, big ? 1 : 0);
        }
    }
    int16 result = 0;
    PluginMain(filterSelectorStart, nullptr, nullptr, &result);
    EXPECT_EQ(result, filterBadParameters);
}

TEST_F(PluginMainTest, ContinueEmptiesOnlyTheOutRectangleInUse) {
    for (bool big : {false, true}) {
        Document doc = testrun::patternDocument(4, 4);
        HostOptions options;
        options.bigDocument = big;
        HostSimulator host(doc, options);
        // Both rectangles start with distinct non-zero values, so that an emptied one can be told
        // from an untouched one.
        host.record().outRect = Rect16{1, 2, 3, 4};
        host.bigDocument().outRect32 = VRect{5, 6, 7, 8};
        EXPECT_EQ(host.call(PluginMain, filterSelectorContinue), 0);
        const Rect16 r16 = host.record().outRect;
        const VRect r32 = host.bigDocument().outRect32;
        // Each comparison covers both hosts. With big true, the 16-bit rectangle must still hold 1
        // and 4 and the 32-bit one must be all zero. With big false, both conditions must be
        // false, and the next line requires the 16-bit one to be all zero.
        EXPECT_EQ(big, r16.top == 1 && r16.right == 4) << "16-bit field touched";
        EXPECT_EQ(big, r32 == (VRect{0, 0, 0, 0})) << "32-bit field";
        EXPECT_EQ(!big, r16.top == 0 && r16.left == 0 && r16.bottom == 0 && r16.right == 0);
    }
}

TEST_F(PluginMainTest, CancelledDialogGivesTheDocumentBackUnchanged) {
    for (bool big : {false, true}) {
        const Document original = testrun::patternDocument(70, 45);
        Document doc = original;
        HostOptions options;
        options.bigDocument = big;
        // Seventy columns in tiles of 16 leave a last tile of 6, while 45 rows divide into exactly
        // five of 9, so partial and full tiles both occur.
        options.tileWidth = 16;
        options.tileHeight = 9;
        HostSimulator host(doc, options);
        EXPECT_EQ(host.runFilter(PluginMain), 0);
        EXPECT_TRUE(doc == original);
        EXPECT_EQ(teststub::dialogCalls, 1);
        EXPECT_EQ(host.outstandingBlocks(), 0u);
        EXPECT_EQ(host.paddingFaults, 0);
        // The document's block and the preview's buffer: nothing copied.
        EXPECT_EQ(host.allocationCalls, 2);
        // SetUp runs once for the test and not for each pass of this loop, so the count is reset
        // here for the next host.
        teststub::dialogCalls = 0;
    }
}

TEST_F(PluginMainTest, ConfirmedDialogWritesBackWhatTheWorkspaceLeaves) {
    Document doc = testrun::patternDocument(20, 10);
    HostSimulator host(doc, HostOptions{});
    teststub::dialogBehaviour = [](FilterWorkspace& ws) -> intptr_t {
        EXPECT_EQ(ws.light, 8);
        EXPECT_EQ(ws.dark, 8);
        EXPECT_EQ(ws.method, 1);
        // With both counts at 0 no iteration changes the pixels, so the pixel set by hand below is
        // the only difference that can reach the document.
        ws.light = 0;
        ws.dark = 0;
        // The write pass sends documentBuffer as the workspace leaves it.
        documentBuffer.pixels[0] = 0x00FF8040;
        return 0;
    };
    Document expected = doc;
    // The first index is the plane. 0x00FF8040 splits into 0xFF for plane 0, 0x80 for plane 1 and
    // 0x40 for plane 2, and the top byte has no plane here.
    expected.at(0, 0, 0) = 0xFF;
    expected.at(1, 0, 0) = 0x80;
    expected.at(2, 0, 0) = 0x40;
    EXPECT_EQ(host.runFilter(PluginMain), 0);
    EXPECT_TRUE(doc == expected);
}

TEST_F(PluginMainTest, EmptyDocumentShowsNoDialogAndAllocatesNothing) {
    // One zero dimension is enough to make a document empty. The dialog count is not reset between
    // sizes because it must stay 0 throughout.
    for (auto size : {std::pair<int, int>{0, 0}, {0, 10}, {10, 0}}) {
        Document doc(size.first, size.second, 3);
        HostSimulator host(doc, HostOptions{});
        EXPECT_EQ(host.runFilter(PluginMain), 0);
        EXPECT_EQ(host.allocationCalls, 0);
        EXPECT_EQ(teststub::dialogCalls, 0);
    }
}

// A document of 2^30 pixels needs a block of 2^32 bytes: the 64-bit module
// asks the host for exactly that (here a host that refuses it), the 32-bit
// one refuses before asking, since its address space cannot hold it. Either
// way memFullErr, nothing requested of the document.
TEST_F(PluginMainTest, HugeDocumentsAreAskedForOrRefusedUntouched) {
    Document doc(4, 4, 3);
    HostOptions options;
    options.allocationLimit = uint64_t(1) << 30;
    HostSimulator host(doc, options);
    // Only the size in the record is enlarged, to 32768 x 32768 pixels of 4 bytes each. The
    // simulated document stays 4 x 4, so the test itself needs no large memory.
    host.bigDocument().wholeSize32 = VPoint{32768, 32768};
    host.bigDocument().filterRect32 = VRect{0, 0, 32768, 32768};
    EXPECT_EQ(host.call(PluginMain, filterSelectorStart), memFullErr);
    const int asked = sizeof(size_t) > 4 ? 1 : 0;
    EXPECT_EQ(host.allocationCalls, asked);
    EXPECT_EQ(host.refusedAllocations, asked);
    EXPECT_EQ(host.advanceCalls, 0);
    // Cleared so that the final check counts the second call alone. A negative dimension must be
    // rejected as a bad parameter before any block is requested, not reported as a lack of memory.
    host.allocationCalls = 0;
    host.bigDocument().wholeSize32 = VPoint{-5, 10};
    EXPECT_EQ(host.call(PluginMain, filterSelectorStart), filterBadParameters);
    EXPECT_EQ(host.allocationCalls, 0);
}

TEST_F(PluginMainTest, RefusedAllocationsReturnEveryBlock) {
    // 1: documentBuffer, 2: the preview's buffer, 3: its scratch.
    teststub::dialogBehaviour = [](FilterWorkspace& ws) -> intptr_t {
        // The workspace keeps its non-zero iteration counts, so this preview needs scratch memory
        // and makes the third request.
        computePreview(ws);
        return 1;
    };
    for (int n = 1; n <= 3; ++n) {
        const Document original = testrun::patternDocument(30, 20);
        Document doc = original;
        HostOptions options;
        options.refuseAllocationAt = n;
        // The host refuses with its own code 1, but the run must report memFullErr in its place.
        options.refuseCode = 1;
        HostSimulator host(doc, options);
        EXPECT_EQ(host.runFilter(PluginMain), memFullErr) << n;
        EXPECT_EQ(host.outstandingBlocks(), 0u) << n;
        EXPECT_EQ(host.badFrees, 0);
        EXPECT_TRUE(doc == original);
        // Without a document block nothing is read; after a failure nothing is written.
        EXPECT_EQ(host.advanceCalls, n == 1 ? 0 : 3) << n;
    }
}

// Neither a basic suite nor a way to read the document: a clear error.
TEST_F(PluginMainTest, NoBasicSuiteAndNoAdvanceStateIsBadParameters) {
    Document doc = testrun::patternDocument(5, 5);
    const Document original = doc;
    HostOptions options = hostsim::olderStyleHost();
    // An older-style host that has advanceState completes a run, as the nested-call test shows.
    // Removing it as well leaves no way to read the document.
    options.advanceState = false;
    HostSimulator host(doc, options);
    EXPECT_EQ(host.call(PluginMain, filterSelectorStart), filterBadParameters);
    EXPECT_EQ(teststub::dialogCalls, 0);
    EXPECT_EQ(host.outstandingBlocks(), 0u);
    EXPECT_EQ(heldOlderStyleBlocks(), 0u);
    EXPECT_TRUE(doc == original);
}

TEST_F(PluginMainTest, ReadPassErrorsSkipDialogAndWritePass) {
    struct Case {
        const char* name;
        HostOptions options;
        int16 expected;
    };
    std::vector<Case> cases(3);
    cases[0] = {"cancel", {}, userCanceledErr};
    cases[0].options.cancelAtAbortTest = 1;
    cases[1] = {"advance fails", {}, -4321};
    // The first advance succeeds, so the failure comes partway through the read pass, while the
    // document's block is held.
    cases[1].options.failAdvanceAt = 2;
    // An arbitrary code that must come back unchanged as the result of the call.
    cases[1].options.failAdvanceCode = -4321;
    cases[2] = {"no advanceState", {}, filterBadParameters};
    cases[2].options.advanceState = false;
    for (const Case& c : cases) {
        Document doc = testrun::patternDocument(100, 70);
        HostSimulator host(doc, c.options);
        EXPECT_EQ(host.call(PluginMain, filterSelectorStart), c.expected) << c.name;
        EXPECT_EQ(teststub::dialogCalls, 0) << c.name;
        EXPECT_EQ(host.outstandingBlocks(), 0u) << c.name;
        // One request in every case: the document's block is taken before the pass fails, even
        // when advanceState is absent, and the preview's buffer is never reached.
        EXPECT_EQ(host.allocationCalls, 1) << c.name;
    }
}

}  // namespace
