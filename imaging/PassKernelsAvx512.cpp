// The AVX-512 version: sixteen four-byte pixels per vector with every
// neighbour, twenty-one three-byte ones by their codes; thirty-two
// generator lanes. Compiled for AVX-512 F, BW, VL and VBMI alone and called
// only after the run-time check (CpuFeatures.h). Two steps of the
// template's version are replaced for this instruction set, giving the
// same bytes: the generator's carry (an unsigned compare into a mask), and
// the three-byte pixels by their codes (the codes spread over the channel
// bytes by one permute, the neighbours taken under masks). Four-byte pixels
// by chance are the AVX2 version's (see byChanceAvx512).
#include "imaging/PassKernels.h"

#if KELVORIN_X86

// GCC 12 takes the undefined vectors that many of its AVX-512 intrinsics
// start from for uninitialized values, in optimised builds.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include "imaging/PassKernelsVector.h"

namespace {

// The colour bytes of sixteen four-byte pixels.
constexpr __mmask64 kFourByteColours = 0x7777777777777777ull;
// The bytes of twenty-one three-byte pixels.
constexpr __mmask64 kThreeByteBlock = (__mmask64(1) << 63) - 1;

struct Avx512 {
    using V = __m512i;
    static constexpr uint32_t kBytes = 64;
    static constexpr bool kThreeBytes = true;
    static constexpr uint32_t kThreeBytePixels = 21;
    static constexpr uint32_t kLanes16 = 32;
    // One generator register, 32 bands as the AVX2 version has: two took
    // longer here (measured on a 24 MP image and in cache), and 64 bands
    // would need a shorter chunk.
    static constexpr uint32_t kRegisters = 1;

    static V loadu(const uint8_t* p) { return _mm512_loadu_si512(p); }
    static void storeu(uint8_t* p, V v) { _mm512_storeu_si512(p, v); }
    static V load16(const uint16_t* p) { return _mm512_loadu_si512(p); }
    static V zero() { return _mm512_setzero_si512(); }
    static V ones() { return _mm512_set1_epi32(-1); }
    static V set1_8(uint8_t v) { return _mm512_set1_epi8(static_cast<char>(v)); }
    static V set1_16(uint16_t v) { return _mm512_set1_epi16(static_cast<short>(v)); }
    static V maxu8(V a, V b) { return _mm512_max_epu8(a, b); }
    static V minu8(V a, V b) { return _mm512_min_epu8(a, b); }
    static V addsu8(V a, V b) { return _mm512_adds_epu8(a, b); }
    static V subsu8(V a, V b) { return _mm512_subs_epu8(a, b); }
    static V and_(V a, V b) { return _mm512_and_si512(a, b); }
    static V or_(V a, V b) { return _mm512_or_si512(a, b); }
    static V mullo16(V a, V b) { return _mm512_mullo_epi16(a, b); }
    static V mulhiu16(V a, V b) { return _mm512_mulhi_epu16(a, b); }
    static V add16(V a, V b) { return _mm512_add_epi16(a, b); }
    static V srli16by2(V a) { return _mm512_srli_epi16(a, 2); }

    static void storeFour(uint8_t* out, V computed) {
        _mm512_mask_storeu_epi8(out, kFourByteColours, computed);
    }

    // r[i] holds pixel i of every lane; lane k's eight pixels go to
    // base + k * stride. The unpacks work within each 128-bit quarter, so
    // quarter q ends with lanes 8q to 8q + 7.
    static void storeTransposed(const V r[8], uint16_t* base, size_t stride) {
        const V t0 = _mm512_unpacklo_epi16(r[0], r[1]);
        const V t1 = _mm512_unpackhi_epi16(r[0], r[1]);
        const V t2 = _mm512_unpacklo_epi16(r[2], r[3]);
        const V t3 = _mm512_unpackhi_epi16(r[2], r[3]);
        const V t4 = _mm512_unpacklo_epi16(r[4], r[5]);
        const V t5 = _mm512_unpackhi_epi16(r[4], r[5]);
        const V t6 = _mm512_unpacklo_epi16(r[6], r[7]);
        const V t7 = _mm512_unpackhi_epi16(r[6], r[7]);
        const V u0 = _mm512_unpacklo_epi32(t0, t2);
        const V u1 = _mm512_unpackhi_epi32(t0, t2);
        const V u2 = _mm512_unpacklo_epi32(t1, t3);
        const V u3 = _mm512_unpackhi_epi32(t1, t3);
        const V u4 = _mm512_unpacklo_epi32(t4, t6);
        const V u5 = _mm512_unpackhi_epi32(t4, t6);
        const V u6 = _mm512_unpacklo_epi32(t5, t7);
        const V u7 = _mm512_unpackhi_epi32(t5, t7);
        const V lanes[8] = {_mm512_unpacklo_epi64(u0, u4), _mm512_unpackhi_epi64(u0, u4),
                            _mm512_unpacklo_epi64(u1, u5), _mm512_unpackhi_epi64(u1, u5),
                            _mm512_unpacklo_epi64(u2, u6), _mm512_unpackhi_epi64(u2, u6),
                            _mm512_unpacklo_epi64(u3, u7), _mm512_unpackhi_epi64(u3, u7)};
        for (int k = 0; k < 8; ++k) {
            _mm_store_si128(reinterpret_cast<__m128i*>(base + k * stride),
                            _mm512_extracti32x4_epi32(lanes[k], 0));
            _mm_store_si128(reinterpret_cast<__m128i*>(base + (k + 8) * stride),
                            _mm512_extracti32x4_epi32(lanes[k], 1));
            _mm_store_si128(reinterpret_cast<__m128i*>(base + (k + 16) * stride),
                            _mm512_extracti32x4_epi32(lanes[k], 2));
            _mm_store_si128(reinterpret_cast<__m128i*>(base + (k + 24) * stride),
                            _mm512_extracti32x4_epi32(lanes[k], 3));
        }
    }
};

using Passes = VectorPasses<Avx512>;

// The carry: high plus one where the addition wrapped, that is where the
// sum is below low (unsigned), as the template's compare of flipped values
// finds it.
template <>
void Passes::step(V& value, V& carry) {
    const V multiplier = Avx512::set1_16(static_cast<uint16_t>(kUpperMultiplier));
    const V low = _mm512_mullo_epi16(value, multiplier);
    const V high = _mm512_mulhi_epu16(value, multiplier);
    value = _mm512_add_epi16(low, carry);
    carry =
        _mm512_mask_add_epi16(high, _mm512_cmplt_epu16_mask(value, low), high, Avx512::set1_16(1));
}

// For each byte k of a block, the place of its pixel's code's low byte in a
// vector of the block's codes: 2 (k / 3).
struct CodeLowBytes {
    alignas(64) uint8_t index[64];
    constexpr CodeLowBytes() : index() {
        for (uint32_t k = 0; k < 64; ++k) {
            index[k] = static_cast<uint8_t>(2 * (k / 3));
        }
    }
};
constexpr CodeLowBytes kCodeLowBytes{};

// Twenty-one three-byte pixels by their codes: 63 bytes, and nothing past
// them, or past their neighbours, read or written. Each channel byte is
// given its pixel's code, folded so that bit 2j is clear where neighbour j
// takes part (bits 2j and 2j + 1 both clear): neighbours 0 to 3 from the
// code's low byte, 4 to 7 from its high byte; a neighbour joins the extreme
// under the mask of the bytes where it takes part.
template <bool light>
void byCodesMasked(const uint8_t* centre, uint8_t* out, ptrdiff_t stride, const uint16_t* code) {
    constexpr __mmask32 pixels = (__mmask32(1) << Avx512::kThreeBytePixels) - 1;
    __m512i codes = _mm512_maskz_loadu_epi16(pixels, code);
    codes = _mm512_or_si512(codes, _mm512_srli_epi16(codes, 1));
    const __m512i lowIndex = _mm512_load_si512(kCodeLowBytes.index);
    const __m512i low = _mm512_permutexvar_epi8(lowIndex, codes);
    const __m512i high =
        _mm512_permutexvar_epi8(_mm512_add_epi8(lowIndex, Avx512::set1_8(1)), codes);
    const ptrdiff_t offsets[8] = {-stride - 3, -stride,    -stride + 3, -3,
                                  3,           stride - 3, stride,      stride + 3};
    __m512i extreme = light ? Avx512::zero() : Avx512::ones();
    for (int j = 0; j < 8; ++j) {
        const __m512i neighbour = _mm512_maskz_loadu_epi8(kThreeByteBlock, centre + offsets[j]);
        const __mmask64 taking = _mm512_testn_epi8_mask(
            j < 4 ? low : high, Avx512::set1_8(static_cast<uint8_t>(1u << (2 * (j % 4)))));
        extreme = light ? _mm512_mask_max_epu8(extreme, taking, extreme, neighbour)
                        : _mm512_mask_min_epu8(extreme, taking, extreme, neighbour);
    }
    const __m512i result =
        Passes::stepTowards<light>(_mm512_maskz_loadu_epi8(kThreeByteBlock, centre), extreme);
    _mm512_mask_storeu_epi8(out, kThreeByteBlock, result);
}

template <>
template <>
void Passes::byCodeBlockThree<true>(const uint8_t* centre, uint8_t* out, ptrdiff_t stride,
                                    const uint16_t* code) {
    byCodesMasked<true>(centre, out, stride, code);
}

template <>
template <>
void Passes::byCodeBlockThree<false>(const uint8_t* centre, uint8_t* out, ptrdiff_t stride,
                                     const uint16_t* code) {
    byCodesMasked<false>(centre, out, stride, code);
}

}  // namespace

void everyNeighbourAvx512(const PassJob& job) {
    Passes::everyNeighbour(job);
}

// Four-byte pixels by chance take the AVX2 version: this one's gained
// nothing there (from 6 % slower to 6 % faster by case, measured), its
// generator's steps being no faster a lane.
uint32_t byChanceAvx512(const PassJob& job, uint32_t upperWord) {
    if (job.format == PixelFormat::fourBytes) {
        return byChanceAvx2(job, upperWord);
    }
    return Passes::byChanceOf<3>(job, upperWord);
}

void byChanceRowsAvx512(const PassJob& job, const uint32_t* rowWords) {
    if (job.format == PixelFormat::fourBytes) {
        byChanceRowsAvx2(job, rowWords);
        return;
    }
    Passes::byChanceRowsOf<3>(job, rowWords);
}

#endif
