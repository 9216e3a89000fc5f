// The vector kernels over pieces of rows against the plain one: regions of
// one row to many more rows than the kernels have lanes, widths below, at and
// past a vector's pixels and a run's multiple of 8, light and dark, with the
// job's own codes room and without, each row from a word of its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "imaging/PassKernels.h"
#include "imaging/PassPath.h"
#include "imaging/RandomGenerator.h"
#include "tests/support/PassPaths.h"

namespace {

using testpaths::availablePaths;
using testpaths::pathName;

TEST(PassKernelsTest, PiecesOfRowsMatchThePlainKernelOnEveryPath) {
    struct Shape {
        uint32_t width, rows;
    } const shapes[] = {{1, 1},   {7, 1},   {9, 2},   {8, 5},  {63, 31},
                        {17, 33}, {200, 3}, {31, 70}, {1, 40}, {130, 64}};
    std::mt19937 rng(7);
    std::vector<uint16_t> room(kByChanceCodes + 8);
    uint16_t* const codes = reinterpret_cast<uint16_t*>(
        (reinterpret_cast<uintptr_t>(room.data()) + 15) & ~uintptr_t(15));
    for (const Shape& shape : shapes) {
        // The region with a one-pixel ring, in an image two pixels wider.
        const uint32_t stride = shape.width + 5;
        const uint32_t height = shape.rows + 2;
        std::vector<uint32_t> source(size_t(stride) * height);
        for (uint32_t& p : source) {
            p = static_cast<uint32_t>(rng()) & 0xFF3F3F3Fu;
        }
        std::vector<uint32_t> words(shape.rows);
        for (uint32_t& w : words) {
            w = 1 + static_cast<uint32_t>(rng()) % (randomModulus(kUpperMultiplier) - 1);
        }
        for (bool light : {true, false}) {
            const PassRegion region{2, 1, 2 + shape.width, 1 + shape.rows};
            std::vector<uint32_t> expected(source.size(), 0x11111111u);
            PassJob job{source.data(), expected.data(), stride, stride, region, light, nullptr};
            byChanceRowsScalar(job, words.data());
            for (PassPath path : availablePaths()) {
                for (bool ownRoom : {false, true}) {
                    std::vector<uint32_t> out(source.size(), 0x11111111u);
                    job.destination = out.data();
                    job.codes = ownRoom ? codes : nullptr;
                    byChanceRowsOn(path, job, words.data());
                    EXPECT_TRUE(out == expected)
                        << pathName(path) << ", " << shape.width << " x " << shape.rows
                        << (light ? ", light" : ", dark") << (ownRoom ? ", job's room" : "");
                }
            }
        }
    }
}

}  // namespace
