// Each path's kernels against the plain kernel over four-byte pixels: every
// neighbour, by chance over a region and over pieces of rows (each row from
// a word of its own), light and dark, on four-byte pixels and, where the
// path takes them, on three-byte pixels holding the same colour bytes.
// Regions of one row to many more rows than the kernels have lanes, widths
// below, at and past a vector's pixels, a by-code block's and a run's
// multiple of 8; rows longer than the region and of any byte count, blocks
// that start at the region's rows or the row above; with the job's own codes
// room and without. Every byte of the destination is compared: nothing
// outside the region is written, and a four-byte pixel's byte 3 is kept.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "imaging/PassKernels.h"
#include "imaging/PassPath.h"
#include "imaging/RandomGenerator.h"
#include "tests/support/PassPaths.h"

namespace {

using testpaths::pathName;

enum class Kernel { everyNeighbour, byChance, byChanceRows };

const char* kernelName(Kernel k) {
    switch (k) {
        case Kernel::everyNeighbour:
            return "every neighbour";
        case Kernel::byChance:
            return "by chance";
        default:
            return "by chance, pieces of rows";
    }
}

// An image in one format, `stride` bytes a row.
struct Block {
    std::vector<uint8_t> bytes;
    size_t stride;
};

// The job over source and destination blocks of one format; the random
// words a by-chance kernel starts from, one per row for pieces of rows.
// Returns the word a by-chance kernel over the region leaves.
uint32_t runKernel(PassPath path, Kernel kernel, PassJob job, const std::vector<uint32_t>& words) {
    switch (kernel) {
        case Kernel::everyNeighbour:
            everyNeighbourOn(path, job);
            return 0;
        case Kernel::byChance:
            return byChanceOn(path, job, words[0]);
        default:
            byChanceRowsOn(path, job, words.data());
            return 0;
    }
}

// Colour bytes of four-byte pixels, three a pixel, in rows of `stride`
// bytes; `fill` elsewhere.
Block threeBytesOf(const Block& four, uint32_t width, uint32_t rows, size_t stride, uint8_t fill) {
    Block three{std::vector<uint8_t>(stride * (rows - 1) + size_t(width) * 3, fill), stride};
    for (uint32_t y = 0; y < rows; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            std::memcpy(&three.bytes[y * stride + size_t(x) * 3],
                        &four.bytes[y * four.stride + x * 4], 3);
        }
    }
    return three;
}

// The path's kernels over the table of shapes; skipped, saying so, on a
// processor without the path's instructions.
void expectMatchesThePlainKernel(PassPath path) {
    if (!passPathAvailable(path)) {
        GTEST_SKIP() << "this processor lacks the " << pathName(path)
                     << " instructions: its kernels are not tested here";
    }
    struct Shape {
        uint32_t width, rows;
    } const shapes[] = {{1, 1},   {7, 1},   {9, 2},   {8, 5},   {10, 3}, {11, 4},   {15, 2},
                        {16, 3},  {20, 2},  {21, 3},  {22, 2},  {23, 9}, {42, 2},   {43, 1},
                        {63, 31}, {17, 33}, {200, 3}, {31, 70}, {1, 40}, {130, 64}, {67, 66}};
    std::mt19937 rng(7);
    std::vector<uint16_t> room(kByChanceCodes + 8);
    uint16_t* const codes = reinterpret_cast<uint16_t*>(
        (reinterpret_cast<uintptr_t>(room.data()) + 15) & ~uintptr_t(15));
    for (const Shape& shape : shapes) {
        // The region with its one-pixel ring, in an image that has a column
        // or two more on some sides, its rows some bytes longer for three
        // bytes a pixel; the last row ends where the blocks end, so that a
        // read past the ring is seen (AddressSanitizer).
        const uint32_t left = 1 + shape.rows % 2;
        const uint32_t width = left + shape.width + 1 + (shape.width % 3 == 0 ? 0 : 2);
        const uint32_t height = shape.rows + 2;
        const size_t stride3 = size_t(width) * 3 + shape.rows % 5;
        const PassRegion region{left, 1, left + shape.width, 1 + shape.rows};
        Block source4{std::vector<uint8_t>(size_t(width) * 4 * height), size_t(width) * 4};
        for (uint8_t& b : source4.bytes) {
            // Few levels, so that the passes change many pixels.
            b = static_cast<uint8_t>(rng() & 0x3Fu);
        }
        std::vector<uint32_t> words(shape.rows);
        for (uint32_t& w : words) {
            w = 1 + static_cast<uint32_t>(rng()) % (randomModulus(kUpperMultiplier) - 1);
        }
        // The blocks from the row above the region, or from its first row
        // for the destination.
        const bool offsetRows = shape.rows % 2 == 0;
        for (Kernel kernel : {Kernel::everyNeighbour, Kernel::byChance, Kernel::byChanceRows}) {
            for (bool light : {true, false}) {
                Block destination4{std::vector<uint8_t>(source4.bytes.size(), 0xA5),
                                   source4.stride};
                PassJob job{source4.bytes.data(),
                            destination4.bytes.data(),
                            source4.stride,
                            destination4.stride,
                            region,
                            light,
                            nullptr};
                if (offsetRows) {
                    job.source += source4.stride * (region.top - 1);
                    job.sourceRow = region.top - 1;
                    job.destination += destination4.stride * region.top;
                    job.destinationRow = region.top;
                }
                const uint32_t word = runKernel(PassPath::scalar, kernel, job, words);
                const std::vector<uint8_t> expected4 = destination4.bytes;
                const Block source3 = threeBytesOf(source4, width, height, stride3, 0x5A);
                const Block expected3 = threeBytesOf(destination4, width, height, stride3, 0xA5);

                for (bool threeBytes : {false, true}) {
                    if (threeBytes && !passPathTakesThreeBytes(path)) {
                        continue;
                    }
                    const size_t stride = threeBytes ? stride3 : source4.stride;
                    const uint8_t* from = threeBytes ? source3.bytes.data() : source4.bytes.data();
                    for (bool ownRoom : {false, true}) {
                        std::vector<uint8_t> out(
                            threeBytes ? expected3.bytes.size() : expected4.size(), 0xA5);
                        PassJob pathJob{from,
                                        out.data(),
                                        stride,
                                        stride,
                                        region,
                                        light,
                                        ownRoom ? codes : nullptr};
                        pathJob.format =
                            threeBytes ? PixelFormat::threeBytes : PixelFormat::fourBytes;
                        if (offsetRows) {
                            pathJob.source += stride * (region.top - 1);
                            pathJob.sourceRow = region.top - 1;
                            pathJob.destination += stride * region.top;
                            pathJob.destinationRow = region.top;
                        }
                        EXPECT_EQ(runKernel(path, kernel, pathJob, words), word);
                        EXPECT_TRUE(out == (threeBytes ? expected3.bytes : expected4))
                            << pathName(path) << ", " << kernelName(kernel) << ", "
                            << (threeBytes ? "three" : "four") << " bytes, " << shape.width << " x "
                            << shape.rows << (light ? ", light" : ", dark")
                            << (ownRoom ? ", job's room" : "")
                            << (offsetRows ? ", blocks from their rows" : "");
                    }
                }
            }
        }
    }
}

// The plain kernel over three-byte pixels against itself over four-byte
// ones, and each vector path against the plain kernel.
TEST(PassKernelsTest, ThePlainKernelTakesThreeBytePixels) {
    expectMatchesThePlainKernel(PassPath::scalar);
}

TEST(PassKernelsTest, Sse2MatchesThePlainKernel) {
    expectMatchesThePlainKernel(PassPath::sse2);
}

TEST(PassKernelsTest, Avx2MatchesThePlainKernel) {
    expectMatchesThePlainKernel(PassPath::avx2);
}

TEST(PassKernelsTest, Avx512MatchesThePlainKernel) {
    expectMatchesThePlainKernel(PassPath::avx512);
}

TEST(PassKernelsTest, WasmSimdMatchesThePlainKernel) {
    expectMatchesThePlainKernel(PassPath::wasmSimd);
}

}  // namespace
