#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <new>
#include <utility>

#include "host/HostMemory.h"
#include "host/HostState.h"
#include "imaging/PixelBuffer.h"
#include "imaging/SizeArithmetic.h"
#include "tests/support/RecordingMemory.h"
#include "tools/hostsim/HostSimulator.h"

namespace {

// Buffers get their blocks from a counted host suite.
struct PixelBufferTest : ::testing::Test {
    hostsim::Document document{1, 1, 3};
    hostsim::HostSimulator host{document, hostsim::HostOptions{}};
    PixelBuffer a{}, b{};

    void SetUp() override {
        basicSuite = host.record().sSPBasic;
        a.init();
        b.init();
    }
    void TearDown() override {
        a.destroy();
        b.destroy();
        EXPECT_EQ(host.outstandingBlocks(), 0u);
        basicSuite = nullptr;
    }
    static void make(PixelBuffer& buffer, uint32_t w, uint32_t h, uint32_t seed) {
        buffer.width = w;
        buffer.height = h;
        buffer.allocate();
        for (uint32_t i = 0; i < buffer.pixelCount; ++i) {
            buffer.pixels[i] = seed + i * 2654435761u;
        }
    }
};

TEST_F(PixelBufferTest, AllocateZeroSizeRequestsNothing) {
    for (auto size : {std::pair<uint32_t, uint32_t>{0, 5}, {5, 0}, {0, 0}}) {
        a.width = size.first;
        a.height = size.second;
        a.allocate();
        EXPECT_EQ(a.pixels, nullptr);
        EXPECT_EQ(a.pixelCount, 0u);
    }
    EXPECT_EQ(host.allocationCalls, 0);
}

TEST_F(PixelBufferTest, AllocateGivesBackTheOldBlockAndZeroFills) {
    make(a, 3, 2, 7);
    a.allocate();
    EXPECT_EQ(host.allocationCalls, 2);
    EXPECT_EQ(host.outstandingBlocks(), 1u);
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(a.pixels[i], 0u);
    a.release();
    EXPECT_EQ(a.pixels, nullptr);
    EXPECT_EQ(a.width, 3u);
    EXPECT_EQ(a.pixelCount, 6u);
    a.release();  // nothing held: no host call
    EXPECT_EQ(host.freeCalls, 2);
}

// Byte counts past 2^32: a 64-bit build asks its memory for exactly
// width x height x 4 bytes (here a memory that records the request and
// refuses it, standing in for a block too large for the test machine); a
// 32-bit build, and any build for a count that does not fit size_t, refuses
// before asking. The buffer then holds nothing.
TEST_F(PixelBufferTest, AllocateAsksForEveryByteCountThatFitsSizeT) {
    const bool wide = sizeof(size_t) == 8;
    const struct {
        uint32_t width, height;
        uint64_t bytes;  // 0: does not fit 64 bits
    } cases[] = {
        {32768, 32768, uint64_t(1) << 32},            // 2^30 pixels
        {33000, 33000, uint64_t(33000) * 33000 * 4},  // a 1.09-gigapixel panorama
        {2000000, 2000000, uint64_t(16) * 1000000000000},
        {0xFFFFFFFFu, 0xFFFFFFFFu, 0},
        {0x80000000u, 0x80000000u, 0},  // exactly 2^64 bytes
    };
    for (const auto& c : cases) {
        testmemory::RecordingMemory memory;
        memory.limit = size_t(1) << 20;
        const testmemory::UsingMemory using_(memory.source);
        PixelBuffer big{};
        big.width = c.width;
        big.height = c.height;
        EXPECT_THROW(big.allocate(), std::bad_alloc) << c.width << " x " << c.height;
        EXPECT_EQ(big.pixels, nullptr);
        EXPECT_EQ(big.pixelCount, 0u);
        EXPECT_EQ(memory.held, 0);
        if (wide && c.bytes != 0) {
            ASSERT_EQ(memory.asked.size(), 1u) << c.width << " x " << c.height;
            EXPECT_EQ(uint64_t(memory.asked[0]), c.bytes);
        } else {
            EXPECT_TRUE(memory.asked.empty()) << c.width << " x " << c.height;
        }
    }
    EXPECT_EQ(host.allocationCalls, 0);
}

TEST(SizeArithmeticTest, ProductsThatDoNotFitSizeTRaise) {
    const uint64_t most = SIZE_MAX;
    EXPECT_EQ(checkedProduct(0, most), 0u);
    EXPECT_EQ(checkedProduct(most, 1), size_t(most));
    EXPECT_EQ(checkedProduct(most / 3, 3), size_t(most / 3 * 3));
    EXPECT_THROW(checkedProduct(most / 2 + 1, 2), std::bad_alloc);
    if (most < UINT64_MAX) {
        // A factor that does not fit size_t itself (a 32-bit build).
        EXPECT_THROW(checkedProduct(most + 1, 1), std::bad_alloc);
    }
    EXPECT_EQ(pixelBytes(3, 5), 60u);
    EXPECT_THROW(pixelBytes(most / 4 + 1, 1), std::bad_alloc);
    EXPECT_THROW(pixelBytes(uint64_t(1) << 32, uint64_t(1) << 32), std::bad_alloc);
}

TEST_F(PixelBufferTest, CopyToSameSizeOverwritesInPlace) {
    make(a, 4, 3, 1);
    make(b, 4, 3, 99);
    uint32_t* block = b.pixels;
    a.copyTo(b);
    EXPECT_EQ(b.pixels, block);
    EXPECT_EQ(0, std::memcmp(a.pixels, b.pixels, 48));
}

TEST_F(PixelBufferTest, CopyToOtherSizeReallocates) {
    make(a, 4, 3, 1);
    make(b, 2, 2, 99);
    a.copyTo(b);
    EXPECT_EQ(b.width, 4u);
    EXPECT_EQ(b.height, 3u);
    EXPECT_EQ(0, std::memcmp(a.pixels, b.pixels, 48));
    EXPECT_EQ(host.outstandingBlocks(), 2u);
}

TEST_F(PixelBufferTest, CopyToFromReleasedSource) {
    make(a, 4, 3, 1);
    a.release();
    make(b, 2, 2, 99);  // other size: gets a zeroed block of the source's size
    a.copyTo(b);
    ASSERT_NE(b.pixels, nullptr);
    EXPECT_EQ(b.pixelCount, 12u);
    for (uint32_t i = 0; i < 12; ++i)
        EXPECT_EQ(b.pixels[i], 0u);
    b.pixels[0] = 5;  // same size and holding: left as it is
    a.copyTo(b);
    EXPECT_EQ(b.pixels[0], 5u);
}

TEST_F(PixelBufferTest, CopyRectToStopsAtTheSourceEdges) {
    make(a, 100, 3, 1);
    b.width = 192;
    b.height = 192;
    b.allocate();
    a.copyRectTo(0, 1, 192, 192, b);
    for (uint32_t x = 0; x < 192; ++x) {
        EXPECT_EQ(b.pixels[x], x < 100 ? a.pixels[100 + x] : 0u) << x;
        EXPECT_EQ(b.pixels[192 + x], x < 100 ? a.pixels[200 + x] : 0u) << x;
        EXPECT_EQ(b.pixels[2 * 192 + x], 0u);
    }
}

TEST_F(PixelBufferTest, CopyRectToEmptyWritesNothing) {
    make(a, 10, 10, 1);
    make(b, 10, 10, 50);
    const uint32_t first = b.pixels[0];
    for (auto r : {std::array<uint32_t, 4>{0, 0, 0, 5},
                   {0, 0, 5, 0},
                   {10, 0, 5, 5},
                   {0, 10, 5, 5},
                   {0xFFFFFFF0u, 0, 0x20, 5}}) {
        if (r[0] > a.width)
            continue;  // outside what a caller may pass
        a.copyRectTo(r[0], r[1], r[2], r[3], b);
        EXPECT_EQ(b.pixels[0], first);
    }
}

}  // namespace
