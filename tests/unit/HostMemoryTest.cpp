#include <gtest/gtest.h>

#include "host/HostMemory.h"
#include "host/HostState.h"
#include "imaging/PixelBuffer.h"
#include "tools/hostsim/HostSimulator.h"

namespace {

struct HostMemoryTest : ::testing::Test {
    hostsim::Document document{4, 4, 3};
    hostsim::HostOptions options;
    void TearDown() override { basicSuite = nullptr; }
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
    basicSuite = host.record().sSPBasic;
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
}

TEST_F(HostMemoryTest, EveryRefusalRaisesMemFull) {
    for (int32 hostCode : {-1, 1, -108, 12345}) {
        options.refuseAllocationAt = 1;
        options.refuseCode = hostCode;
        hostsim::HostSimulator host(document, options);
        basicSuite = host.record().sSPBasic;
        EXPECT_EQ(raisedBy(16), memFullErr) << hostCode;
        EXPECT_EQ(host.outstandingBlocks(), 0u);
    }
}

TEST_F(HostMemoryTest, NoSuiteRaisesParamErrAndFreesNothing) {
    basicSuite = nullptr;
    EXPECT_EQ(raisedBy(16), paramErr);
    int dummy = 0;
    hostFree(&dummy);  // no host to call: nothing happens
}

}  // namespace
