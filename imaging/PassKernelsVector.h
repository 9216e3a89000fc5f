// The vector versions of one iteration, written once over a set of vector
// operations (Ops) and included by the file of each instruction set. Every
// name here has internal linkage, and no inline function of another header
// is called (the region's sizes are worked out here), so code compiled for
// one instruction set is never picked by the linker for another.
//
// Every neighbour: the centre may join the maximum (or minimum) without
// changing any result, so the new value is min(centre + 1, max of the 3 x 3
// block) for light and max(centre - 1, min of the block) for dark. Each
// byte depends only on the same byte of the neighbours, so a vector holds
// any run of bytes of a row: with four-byte pixels a whole number of them
// (byte 3 then kept), with three-byte pixels any bytes at all.
//
// By chance: the region's pixels, in raster order, are cut into bands of
// equal length, one per 16-bit lane of a few generator registers. Each lane
// starts at the state the sequence reaches at its band's first draw (a jump
// by a modular power), so all lanes step at once. Chunk by chunk, the lanes
// write one 16-bit code per pixel (PassKernels.h), then each band's pixels of
// that chunk are computed from their codes. A region whose rows are pieces
// of longer rows of the sequence (byChanceRows) is cut into runs instead,
// each a piece of one row, so that no lane crosses a gap of the sequence:
// the lanes take the runs kBands at a time, each starting at its row's word
// jumped ahead to its piece. Three-byte pixels take their codes byte by
// byte: each channel byte gets its pixel's code, spread by a shuffle (Ops
// with kThreeBytes alone; the others leave such jobs to the plain version).
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/PassKernels.h"
#include "imaging/RandomGenerator.h"

namespace {

template <class Ops>
struct VectorPasses {
    using V = typename Ops::V;
    static constexpr uint32_t kBytes = Ops::kBytes;          // bytes per vector
    static constexpr uint32_t kPixels = kBytes / 4;          // four-byte pixels per vector
    static constexpr uint32_t kLanes = Ops::kLanes16;        // 16-bit lanes per vector
    static constexpr uint32_t kRegisters = Ops::kRegisters;  // generator registers stepped together
    static constexpr uint32_t kBands = kLanes * kRegisters;
    // Pixels per band and chunk: long runs along each band's rows keep the
    // processor's prefetching going for all bands at once.
    static constexpr uint32_t kChunk = kByChanceChunk;
    static_assert(size_t(kBands) * kChunk <= kByChanceCodes, "room for the codes of a chunk");

    // Codes of one chunk when the job brings no room of its own: band b's
    // pixel i at codes[b * kChunk + i].
    alignas(32) static uint16_t ownCodes[kBands * kChunk];

    template <bool light>
    static V stepTowards(V centre, V extreme) {
        const V one = Ops::set1_8(1);
        if (light) {
            return Ops::maxu8(centre, Ops::minu8(extreme, Ops::addsu8(centre, one)));
        }
        return Ops::minu8(centre, Ops::maxu8(extreme, Ops::subsu8(centre, one)));
    }

    // Maximum (light) or minimum (dark) of two vectors.
    template <bool light>
    static V extreme(V a, V b) {
        return light ? Ops::maxu8(a, b) : Ops::minu8(a, b);
    }

    // The colour bytes of a vector's pixels: with four-byte pixels byte 3
    // keeps what out holds.
    template <uint32_t pixelBytes>
    static void storeColours(uint8_t* out, V computed) {
        if constexpr (pixelBytes == 4) {
            Ops::storeFour(out, computed);
        } else {
            Ops::storeu(out, computed);
        }
    }

    // Extreme of a row's bytes x - pixelBytes, x and x + pixelBytes for the
    // vector's bytes x; the row's own bytes are left in `middle`.
    template <bool light, uint32_t pixelBytes>
    static V across(const uint8_t* row, V& middle) {
        middle = Ops::loadu(row);
        return extreme<light>(extreme<light>(Ops::loadu(row - pixelBytes), middle),
                              Ops::loadu(row + pixelBytes));
    }

    // The new value from the centre and the extreme of its 3 x 3 block.
    template <bool light, uint32_t pixelBytes>
    static void storeEveryNeighbour(V here, uint8_t* out, V block) {
        const V one = Ops::set1_8(1);
        const V result = light ? Ops::minu8(Ops::addsu8(here, one), block)
                               : Ops::maxu8(Ops::subsu8(here, one), block);
        storeColours<pixelBytes>(out, result);
    }

    // A vector's bytes from `centre` on in each of `rows` rows downwards,
    // every neighbour taking part. Walking down the column, each row's
    // extreme across is computed once and serves the three rows around it,
    // and two rows in a row share the extreme of the pair between them.
    template <bool light, uint32_t pixelBytes>
    static void everyNeighbourColumn(const uint8_t* centre, uint8_t* out, ptrdiff_t stride,
                                     ptrdiff_t outStride, uint32_t rows) {
        V unused, here;
        V above = across<light, pixelBytes>(centre - stride, unused);
        V middle = across<light, pixelBytes>(centre, here);
        // In this order few values are live at once: a 32-bit build has
        // only eight vector registers.
        const uint8_t* const lastPair = centre + ptrdiff_t(rows & ~1u) * stride;
        for (; centre != lastPair; centre += 2 * stride, out += 2 * outStride) {
            V next, afterNext;
            const V below = across<light, pixelBytes>(centre + stride, next);
            const V shared = extreme<light>(middle, below);
            storeEveryNeighbour<light, pixelBytes>(here, out, extreme<light>(above, shared));
            const V belowNext = across<light, pixelBytes>(centre + 2 * stride, afterNext);
            storeEveryNeighbour<light, pixelBytes>(next, out + outStride,
                                                   extreme<light>(shared, belowNext));
            above = below;
            middle = belowNext;
            here = afterNext;
        }
        if ((rows & 1u) != 0) {
            const V below = across<light, pixelBytes>(centre + stride, unused);
            storeEveryNeighbour<light, pixelBytes>(
                here, out, extreme<light>(extreme<light>(above, middle), below));
        }
    }

    // Rows go in groups, each group column by column: a group's rows stay
    // in cache while its columns pass, and the processor's prefetching
    // follows one stream per row.
    static constexpr uint32_t kGroupRows = 8;

    template <bool light, uint32_t pixelBytes>
    static void everyNeighbourRows(const PassJob& job) {
        const ptrdiff_t stride = static_cast<ptrdiff_t>(job.sourceStride);
        const ptrdiff_t outStride = static_cast<ptrdiff_t>(job.destinationStride);
        const PassRegion& r = job.region;
        const size_t first = size_t(r.left) * pixelBytes;
        const size_t end = size_t(r.right) * pixelBytes;
        for (uint32_t y = r.top; y < r.bottom; y += kGroupRows) {
            const uint32_t rows = r.bottom - y < kGroupRows ? r.bottom - y : kGroupRows;
            const uint8_t* source = job.source + size_t(y - job.sourceRow) * job.sourceStride;
            uint8_t* destination =
                job.destination + size_t(y - job.destinationRow) * job.destinationStride;
            size_t x = first;
            for (; x + kBytes <= end; x += kBytes) {
                everyNeighbourColumn<light, pixelBytes>(source + x, destination + x, stride,
                                                        outStride, rows);
            }
            // The last block overlaps the one before: the same values again.
            if (x < end) {
                x = end - kBytes;
                everyNeighbourColumn<light, pixelBytes>(source + x, destination + x, stride,
                                                        outStride, rows);
            }
        }
    }

    template <uint32_t pixelBytes>
    static void everyNeighbourOf(const PassJob& job) {
        if (size_t(job.region.right - job.region.left) * pixelBytes < kBytes) {
            everyNeighbourScalar(job);
        } else if (job.light) {
            everyNeighbourRows<true, pixelBytes>(job);
        } else {
            everyNeighbourRows<false, pixelBytes>(job);
        }
    }

    static void everyNeighbour(const PassJob& job) {
        if (job.format == PixelFormat::fourBytes) {
            everyNeighbourOf<4>(job);
        } else if constexpr (Ops::kThreeBytes) {
            everyNeighbourOf<3>(job);
        } else {
            everyNeighbourScalar(job);
        }
    }

    // kPixels four-byte pixels from `centre` on, the neighbours taking part
    // by their codes.
    template <bool light>
    static void byCodeBlock(const uint8_t* centre, uint8_t* out, ptrdiff_t stride,
                            const uint16_t* code) {
        const V taking = Ops::loadCodes(code);
        const V zero = Ops::zero();
        const ptrdiff_t offsets[8] = {-stride - 4, -stride,    -stride + 4, -4,
                                      4,           stride - 4, stride,      stride + 4};
        V neighbourExtreme = light ? zero : Ops::ones();
        for (int j = 0; j < 8; ++j) {
            const V neighbour = Ops::loadu(centre + offsets[j]);
            const V bits = Ops::and_(taking, Ops::set1_32(3u << (2 * j)));
            if (light) {
                // A neighbour left out counts as 0.
                neighbourExtreme =
                    Ops::maxu8(neighbourExtreme, Ops::and_(neighbour, Ops::cmpeq32(bits, zero)));
            } else {
                // A neighbour left out counts as 255.
                neighbourExtreme =
                    Ops::minu8(neighbourExtreme, Ops::or_(neighbour, Ops::cmpgt32(bits, zero)));
            }
        }
        const V result = stepTowards<light>(Ops::loadu(centre), neighbourExtreme);
        storeColours<4>(out, result);
    }

    // Ops::kThreeBytePixels three-byte pixels from `centre` on, the
    // neighbours taking part by their codes; the vector's bytes past them
    // keep what out holds. Every channel byte is given its pixel's code,
    // folded so that bit 2j is set when neighbour j is left out (bit 2j or
    // 2j + 1): neighbours 0 to 3 from the code's low byte, 4 to 7 from its
    // high byte. Reads no byte past the right neighbour of the last pixel.
    template <bool light>
    static void byCodeBlockThree(const uint8_t* centre, uint8_t* out, ptrdiff_t stride,
                                 const uint16_t* code) {
        V low, high;
        Ops::threeByteCodes(code, low, high);
        const V zero = Ops::zero();
        V neighbourExtreme = light ? zero : Ops::ones();
        V here = zero;
        for (int r = 0; r < 3; ++r) {
            const uint8_t* row = centre + (r - 1) * stride;
            const V columns[3] = {Ops::loadu(row - 3), Ops::loadu(row), Ops::loadThreeRight(row)};
            for (int c = 0; c < 3; ++c) {
                // Neighbours in visiting order: the 3 x 3 block's places
                // but the centre's.
                const int place = 3 * r + c;
                if (place == 4) {
                    here = columns[c];
                    continue;
                }
                const int j = place < 4 ? place : place - 1;
                const V leftOut = Ops::cmpgt8(
                    Ops::and_(j < 4 ? low : high, Ops::set1_8(uint8_t(1u << (2 * (j % 4))))), zero);
                if (light) {
                    neighbourExtreme =
                        Ops::maxu8(neighbourExtreme, Ops::andnot(leftOut, columns[c]));
                } else {
                    neighbourExtreme = Ops::minu8(neighbourExtreme, Ops::or_(columns[c], leftOut));
                }
            }
        }
        Ops::storeThree(out, stepTowards<light>(here, neighbourExtreme));
    }

    // Pixels a by-code block computes.
    template <uint32_t pixelBytes>
    static constexpr uint32_t blockPixels() {
        if constexpr (pixelBytes == 4) {
            return kPixels;
        } else {
            return Ops::kThreeBytePixels;
        }
    }

    template <bool light, uint32_t pixelBytes>
    static void byCodes(const uint8_t* centre, uint8_t* out, ptrdiff_t stride,
                        const uint16_t* code) {
        if constexpr (pixelBytes == 4) {
            byCodeBlock<light>(centre, out, stride, code);
        } else {
            byCodeBlockThree<light>(centre, out, stride, code);
        }
    }

    // Pixels first .. first + count - 1 of the region (raster order), with
    // their codes.
    template <bool light, uint32_t pixelBytes>
    static void byCodeSpan(const PassJob& job, uint32_t first, uint32_t count,
                           const uint16_t* code) {
        constexpr uint32_t block = blockPixels<pixelBytes>();
        const PassRegion& r = job.region;
        const uint32_t width = r.right - r.left;
        const ptrdiff_t stride = static_cast<ptrdiff_t>(job.sourceStride);
        while (count > 0) {
            const uint32_t row = first / width;
            const uint32_t column = first - row * width;
            const uint32_t length = width - column < count ? width - column : count;
            const uint32_t y = r.top + row;
            const uint32_t x0 = r.left + column;
            if (length < block) {
                for (uint32_t i = 0; i < length; ++i) {
                    updatePixel(job, x0 + i, y, takingFromCode(code[i]));
                }
            } else {
                const uint8_t* source = job.source + size_t(y - job.sourceRow) * job.sourceStride +
                                        size_t(x0) * pixelBytes;
                uint8_t* destination = job.destination +
                                       size_t(y - job.destinationRow) * job.destinationStride +
                                       size_t(x0) * pixelBytes;
                uint32_t i = 0;
                for (; i + block <= length; i += block) {
                    byCodes<light, pixelBytes>(source + size_t(i) * pixelBytes,
                                               destination + size_t(i) * pixelBytes, stride,
                                               code + i);
                }
                // The last block overlaps the one before: the same values again.
                if (i < length) {
                    i = length - block;
                    byCodes<light, pixelBytes>(source + size_t(i) * pixelBytes,
                                               destination + size_t(i) * pixelBytes, stride,
                                               code + i);
                }
            }
            first += length;
            count -= length;
            code += length;
        }
    }

    // One draw in every lane: state = multiplier x value + carry, held as
    // 16-bit values and carries.
    static void step(V& value, V& carry) {
        const V multiplier = Ops::set1_16(static_cast<uint16_t>(kUpperMultiplier));
        const V sign = Ops::set1_16(0x8000);
        const V low = Ops::mullo16(value, multiplier);
        const V high = Ops::mulhiu16(value, multiplier);
        value = Ops::add16(low, carry);
        // The addition carried when the sum is below low (unsigned).
        const V carried = Ops::cmpgt16(Ops::xor_(low, sign), Ops::xor_(value, sign));
        carry = Ops::sub16(high, carried);
    }

    // Codes of `count` (a multiple of 8) pixels per band, into codes.
    static void generate(V value[kRegisters], V carry[kRegisters], uint32_t count,
                         uint16_t* codes) {
        const V topBits = Ops::set1_16(0xC000);
        for (uint32_t group = 0; group < count; group += 8) {
            V out[kRegisters][8];
            for (int pixel = 0; pixel < 8; ++pixel) {
                V code[kRegisters];
                for (int j = 0; j < 8; ++j) {
                    for (uint32_t g = 0; g < kRegisters; ++g) {
                        step(value[g], carry[g]);
                        const V bits = Ops::and_(value[g], topBits);
                        // Draw j ends at bits 2j, 2j + 1 after the later shifts.
                        code[g] = j == 0 ? bits : Ops::or_(Ops::srli16by2(code[g]), bits);
                    }
                }
                for (uint32_t g = 0; g < kRegisters; ++g) {
                    out[g][pixel] = code[g];
                }
            }
            for (uint32_t g = 0; g < kRegisters; ++g) {
                Ops::storeTransposed(out[g], codes + size_t(g) * kLanes * kChunk + group, kChunk);
            }
        }
    }

    // Each lane's generator at its word: the value in the low half, the
    // carry in the high half.
    static void startLanes(const uint32_t (&words)[kBands], V value[kRegisters],
                           V carry[kRegisters]) {
        alignas(32) uint16_t values[kBands];
        alignas(32) uint16_t carries[kBands];
        for (uint32_t b = 0; b < kBands; ++b) {
            values[b] = static_cast<uint16_t>(words[b] & 0xFFFFu);
            carries[b] = static_cast<uint16_t>(words[b] >> 16);
        }
        for (uint32_t g = 0; g < kRegisters; ++g) {
            value[g] = Ops::load16(values + g * kLanes);
            carry[g] = Ops::load16(carries + g * kLanes);
        }
    }

    template <bool light, uint32_t pixelBytes>
    static uint32_t byChanceRegion(const PassJob& job, uint32_t upperWord) {
        // The region is not empty and holds fewer than 2^30 pixels.
        const uint32_t pixels =
            (job.region.right - job.region.left) * (job.region.bottom - job.region.top);
        // Band length: a multiple of 8, so that codes go out in groups of 8.
        const uint32_t perBand = (pixels + kBands - 1) / kBands;
        const uint32_t bandLength = (perBand + 7u) & ~7u;
        constexpr uint32_t m = randomModulus(kUpperMultiplier);
        const uint32_t bandJump = randomJumpFactor(kUpperMultiplier, 8 * uint64_t(bandLength));

        uint32_t words[kBands];
        words[0] = upperWord;
        for (uint32_t b = 1; b < kBands; ++b) {
            words[b] = mulMod(words[b - 1], bandJump, m);
        }
        V value[kRegisters];
        V carry[kRegisters];
        startLanes(words, value, carry);

        uint16_t* codes = job.codes != nullptr ? job.codes : ownCodes;
        for (uint32_t start = 0; start < bandLength; start += kChunk) {
            const uint32_t count = bandLength - start < kChunk ? bandLength - start : kChunk;
            generate(value, carry, count, codes);
            for (uint32_t b = 0; b < kBands; ++b) {
                const uint32_t first = b * bandLength + start;
                if (first >= pixels) {
                    break;
                }
                const uint32_t n = pixels - first < count ? pixels - first : count;
                byCodeSpan<light, pixelBytes>(job, first, n, codes + size_t(b) * kChunk);
            }
        }
        return mulMod(upperWord, randomJumpFactor(kUpperMultiplier, 8 * uint64_t(pixels)), m);
    }

    template <uint32_t pixelBytes>
    static uint32_t byChanceOf(const PassJob& job, uint32_t upperWord) {
        return job.light ? byChanceRegion<true, pixelBytes>(job, upperWord)
                         : byChanceRegion<false, pixelBytes>(job, upperWord);
    }

    static uint32_t byChance(const PassJob& job, uint32_t upperWord) {
        if (job.format == PixelFormat::fourBytes) {
            return byChanceOf<4>(job, upperWord);
        }
        if constexpr (Ops::kThreeBytes) {
            return byChanceOf<3>(job, upperWord);
        } else {
            return byChanceScalar(job, upperWord);
        }
    }

    template <bool light, uint32_t pixelBytes>
    static void byChanceRowsRegion(const PassJob& job, const uint32_t* rowWords) {
        const uint32_t width = job.region.right - job.region.left;
        const uint32_t rows = job.region.bottom - job.region.top;
        // Few rows: each cut into pieces, so that every lane has a run.
        uint32_t pieces = rows >= kBands ? 1 : (kBands + rows - 1) / rows;
        // Run length: a multiple of 8, so that codes go out in groups of 8.
        const uint32_t perPiece = (width + pieces - 1) / pieces;
        const uint32_t runLength = (perPiece + 7u) & ~7u;
        pieces = (width + runLength - 1) / runLength;
        const uint32_t runs = rows * pieces;
        constexpr uint32_t m = randomModulus(kUpperMultiplier);
        const uint32_t pieceJump = randomJumpFactor(kUpperMultiplier, 8 * uint64_t(runLength));
        uint16_t* codes = job.codes != nullptr ? job.codes : ownCodes;

        uint32_t word = 0;
        for (uint32_t first = 0; first < runs; first += kBands) {
            uint32_t words[kBands];
            for (uint32_t b = 0; b < kBands; ++b) {
                const uint32_t run = first + b;
                if (run < runs) {
                    const uint32_t piece = run % pieces;
                    word = piece == 0 ? rowWords[run / pieces] : mulMod(word, pieceJump, m);
                }
                // Lanes past the last run step along on the last word, unused.
                words[b] = word;
            }
            V value[kRegisters];
            V carry[kRegisters];
            startLanes(words, value, carry);
            for (uint32_t start = 0; start < runLength; start += kChunk) {
                const uint32_t count = runLength - start < kChunk ? runLength - start : kChunk;
                generate(value, carry, count, codes);
                for (uint32_t b = 0; b < kBands && first + b < runs; ++b) {
                    const uint32_t run = first + b;
                    const uint32_t column = (run % pieces) * runLength + start;
                    if (column >= width) {
                        continue;
                    }
                    const uint32_t n = width - column < count ? width - column : count;
                    byCodeSpan<light, pixelBytes>(job, (run / pieces) * width + column, n,
                                                  codes + size_t(b) * kChunk);
                }
            }
        }
    }

    template <uint32_t pixelBytes>
    static void byChanceRowsOf(const PassJob& job, const uint32_t* rowWords) {
        if (job.light) {
            byChanceRowsRegion<true, pixelBytes>(job, rowWords);
        } else {
            byChanceRowsRegion<false, pixelBytes>(job, rowWords);
        }
    }

    static void byChanceRows(const PassJob& job, const uint32_t* rowWords) {
        if (job.format == PixelFormat::fourBytes) {
            byChanceRowsOf<4>(job, rowWords);
        } else if constexpr (Ops::kThreeBytes) {
            byChanceRowsOf<3>(job, rowWords);
        } else {
            byChanceRowsScalar(job, rowWords);
        }
    }
};

template <class Ops>
alignas(32) uint16_t
    VectorPasses<Ops>::ownCodes[VectorPasses<Ops>::kBands * VectorPasses<Ops>::kChunk];

}  // namespace
