#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/HostMemory.h"
#include "host/HostState.h"
#include "imaging/PixelBuffer.h"
#include "tools/hostsim/HostSimulator.h"

namespace {

struct HostMemoryTest : ::testing::Test {
    hostsim::Document document{4, 4, 3};
    hostsim::HostOptions options;
    void TearDown() override {
        basicSuite = nullptr;
        bufferProcs = nullptr;
    }
    // The memory sources of a call of this host.
    void enter(hostsim::HostSimulator& host) {
        basicSuite = host.record().sSPBasic;
        bufferProcs = host.record().bufferProcs;
    }
};

int16 raisedBy(uint32 size) {
    try {
        hostFree(hostAllocate(size));
    } catch (HostError code) {
        return code;
    }
    return 0;
}

TEST_F(HostMemoryTest, AllocatesAndFreesThroughTheSuite) {
    hostsim::HostSimulator host(document, options);
    enter(host);
    void* block = hostAllocate(100);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(host.outstandingBlocks(), 1u);
    hostFree(block);
    hostFree(nullptr);
    EXPECT_EQ(host.outstandingBlocks(), 0u);
    EXPECT_EQ(host.freeCalls, 1);
    // A request of zero bytes still goes to the host.
    hostFree(hostAllocate(0));
    EXPECT_EQ(host.allocationCalls, 2);
    // The buffer procs that the host also offers are not used.
    EXPECT_EQ(heldOlderStyleBlocks(), 0u);
}

// The same for the basic suite and for the buffer procs of a host without it.
TEST_F(HostMemoryTest, EveryRefusalRaisesMemFull) {
    for (bool suite : {true, false}) {
        for (int32 hostCode : {-1, 1, -108, 12345, 0}) {
            options.basicSuite = suite;
            options.refuseAllocationAt = 1;
            options.refuseCode = hostCode;
            hostsim::HostSimulator host(document, options);
            enter(host);
            EXPECT_EQ(raisedBy(16), memFullErr) << hostCode;
            EXPECT_EQ(host.refusedAllocations, 1);
            EXPECT_EQ(host.outstandingBlocks(), 0u);
            EXPECT_EQ(heldOlderStyleBlocks(), 0u);
        }
    }
}

// Without a basic suite: the buffer procs when their count covers allocate,
// lock, unlock and free (a table that ends at spaceProc included), else the
// process heap; never the handle procs.
TEST_F(HostMemoryTest, WithoutASuiteTheSourceFollowsTheBufferProcsCount) {
    struct Case {
        int16 count;  // -1: no table
        bool fromBuffers;
    };
    for (const Case c : {Case{8, true}, Case{5, true}, Case{4, true}, Case{3, false},
                         Case{0, false}, Case{-1, false}}) {
        options = hostsim::olderStyleHost();
        options.bufferProcsCount = c.count;
        hostsim::HostSimulator host(document, options);
        enter(host);
        std::vector<void*> blocks;
        for (uint32 size : {100u, 0u, 4096u}) {
            blocks.push_back(hostAllocate(size));
            std::memset(blocks.back(), 0x5A, size);
        }
        EXPECT_EQ(heldOlderStyleBlocks(), 3u);
        EXPECT_EQ(host.outstandingBlocks(), c.fromBuffers ? 3u : 0u) << c.count;
        EXPECT_EQ(host.allocationCalls, c.fromBuffers ? 3 : 0) << c.count;
        for (void* block : blocks) {
            hostFree(block);
        }
        EXPECT_EQ(heldOlderStyleBlocks(), 0u);
        EXPECT_EQ(host.outstandingBlocks(), 0u);
        EXPECT_EQ(host.badFrees, 0);
        EXPECT_EQ(host.lockFaults, 0);  // locked for the address, unlocked before the free
        EXPECT_EQ(host.handlesMade, 0);
        EXPECT_EQ(host.spaceCalls, 0);
    }
}

// A block goes back where it came from, whatever the source of a later call.
TEST_F(HostMemoryTest, BlocksGoBackToTheirOwnSource) {
    hostsim::HostSimulator host(document, hostsim::olderStyleHost());
    enter(host);
    void* fromBuffers = hostAllocate(64);
    bufferProcs = nullptr;  // a call whose record has no table
    void* fromHeap = hostAllocate(64);
    EXPECT_EQ(host.allocationCalls, 1);
    hostFree(fromHeap);
    hostFree(fromBuffers);
    EXPECT_EQ(host.outstandingBlocks(), 0u);
    EXPECT_EQ(host.lockFaults, 0);
    EXPECT_EQ(host.badFrees, 0);
    EXPECT_EQ(heldOlderStyleBlocks(), 0u);
    // A block of the basic suite goes back to it, not to the buffer procs.
    hostsim::HostSimulator suiteHost(document, options);
    enter(suiteHost);
    hostFree(hostAllocate(64));
    EXPECT_EQ(suiteHost.outstandingBlocks(), 0u);
    EXPECT_EQ(suiteHost.freeCalls, 1);
    EXPECT_EQ(suiteHost.badFrees, 0);
}

// The table of held blocks is fixed: past it, a refusal, and nothing lost.
TEST_F(HostMemoryTest, PastTheTableOfHeldBlocksIsARefusal) {
    hostsim::HostSimulator host(document, hostsim::olderStyleHost());
    enter(host);
    std::vector<void*> blocks;
    int16 raised = 0;
    try {
        for (int i = 0; i < 10000; ++i) {
            blocks.push_back(hostAllocate(8));
        }
    } catch (HostError code) {
        raised = code;
    }
    EXPECT_EQ(raised, memFullErr);
    EXPECT_EQ(host.outstandingBlocks(), blocks.size());
    for (void* block : blocks) {
        hostFree(block);
    }
    EXPECT_EQ(host.outstandingBlocks(), 0u);
    EXPECT_EQ(heldOlderStyleBlocks(), 0u);
}

}  // namespace
