// One iteration of the light or dark pass over a region, in several
// implementations that give identical bytes: a plain scalar one and vector
// ones (SSE2, and AVX2 and AVX-512 where the processor has them;
// WebAssembly SIMD in a WebAssembly build). PassPath picks one.
//
// Contract shared by all of them: for each pixel (x, y) of the region, its
// colour bytes (0 to 2) in the destination become the source centre's
// channel moved one step towards the maximum (light) or minimum (dark) of
// that channel over the neighbours that take part; a four-byte pixel's byte
// 3 keeps what the destination held, and nothing outside the region is
// written. Neighbours are visited in the order up-left, up, up-right, left,
// right, down-left, down, down-right. Every version takes four-byte pixels;
// the plain, AVX2 and AVX-512 ones take three-byte pixels too.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/PassRegion.h"
#include "imaging/PixelFormat.h"

// Whether the x86 versions are built: a compiler that targets x86, with SSE2
// as the baseline. Asked of the target rather than of __SSE2__ alone, which
// compilers for other targets may define when they emulate SSE2 (emcc with
// -msse2), where the AVX2 version cannot build.
#if (defined(__i386__) || defined(__x86_64__)) && defined(__SSE2__)
#define KELVORIN_X86 1
#elif defined(_M_X64) || (defined(_M_IX86) && defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define KELVORIN_X86 1
#else
#define KELVORIN_X86 0
#endif

// Whether the WebAssembly SIMD version is built: a WebAssembly target with
// its 128-bit SIMD.
#if defined(__wasm_simd128__)
#define KELVORIN_WASM_SIMD 1
#else
#define KELVORIN_WASM_SIMD 0
#endif

// Pixel (x, y) of the source starts at byte source + (y - sourceRow) x
// sourceStride + x x bytesPerPixel(format), and likewise for the
// destination: a block may hold only some rows of an image (0: the whole
// image from its first row), in rows of its own length.
struct PassJob {
    const uint8_t* source;          // column 0 of row sourceRow of the source image
    uint8_t* destination;           // column 0 of row destinationRow of the destination
    std::size_t sourceStride;       // bytes from one row of the source to the next
    std::size_t destinationStride;  // the same for the destination
    PassRegion region;              // not empty; every pixel has its eight neighbours in the image
    bool light;                     // light: towards the maximum; dark: towards the minimum
    // Room for the vector by-chance versions' codes: kByChanceCodes of them,
    // 16-byte aligned, used by this job alone. Null: their own static room,
    // for one thread at a time.
    uint16_t* codes;
    // The rows the blocks start at; the source's holds rows region.top - 1
    // to region.bottom, the destination's rows region.top to
    // region.bottom - 1, at least.
    uint32_t sourceRow = 0;
    uint32_t destinationRow = 0;
    PixelFormat format = PixelFormat::fourBytes;
};

// Codes per band and chunk of the vector by-chance versions, and the room
// they need for their widest set of bands.
constexpr uint32_t kByChanceChunk = 4096;
constexpr std::size_t kByChanceCodes = 32 * std::size_t(kByChanceChunk);

// Every neighbour takes part.
void everyNeighbourScalar(const PassJob& job);

// Each neighbour takes part by chance: pixels in raster order within the
// region, eight values drawn per pixel in neighbour order, and a neighbour
// takes part when the drawn value is below 2^30. Only the upper word of the
// random source decides (bits 14 and 15 of its new low half), so these take
// the upper word, and return it as it stands after 8 x (region pixels)
// steps. The vector versions need a jumpable upper word (RandomSource.h).
uint32_t byChanceScalar(const PassJob& job, uint32_t upperWord);

// The same for a region whose rows are pieces of longer rows of the
// sequence (a window of the full run): row top + r of the region starts its
// draws at rowWords[r], and within a row the draws run on as above. The
// vector versions need jumpable words.
void byChanceRowsScalar(const PassJob& job, const uint32_t* rowWords);

#if KELVORIN_X86
void everyNeighbourSse2(const PassJob& job);
uint32_t byChanceSse2(const PassJob& job, uint32_t upperWord);
void byChanceRowsSse2(const PassJob& job, const uint32_t* rowWords);
void everyNeighbourAvx2(const PassJob& job);
uint32_t byChanceAvx2(const PassJob& job, uint32_t upperWord);
void byChanceRowsAvx2(const PassJob& job, const uint32_t* rowWords);
void everyNeighbourAvx512(const PassJob& job);
uint32_t byChanceAvx512(const PassJob& job, uint32_t upperWord);
void byChanceRowsAvx512(const PassJob& job, const uint32_t* rowWords);
#endif

#if KELVORIN_WASM_SIMD
void everyNeighbourWasmSimd(const PassJob& job);
uint32_t byChanceWasmSimd(const PassJob& job, uint32_t upperWord);
void byChanceRowsWasmSimd(const PassJob& job, const uint32_t* rowWords);
#endif

// One pixel (x, y) of the job with the neighbours whose bit is set in
// `taking` (bit j for neighbour j). For the edges of the vector versions.
void updatePixel(const PassJob& job, uint32_t x, uint32_t y, unsigned taking);

// The vector versions record each pixel's draws as a 16-bit code: bits 2j
// and 2j + 1 are bits 14 and 15 of the upper word after draw j, so neighbour
// j takes part when both are 0.
unsigned takingFromCode(unsigned code);
