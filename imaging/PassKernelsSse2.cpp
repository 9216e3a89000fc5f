// The SSE2 version: four pixels per vector, eight generator lanes per
// register; four-byte pixels alone.
#include "imaging/PassKernels.h"

#if KELVORIN_X86

#include <emmintrin.h>

#include "imaging/PassKernelsVector.h"

namespace {

// Supplies the 16-byte vector operations that VectorPasses builds its passes from, and exposes the
// three resulting passes as plain functions. Pixel work uses the byte operations and 32-bit masks,
// while the random generator steps sixteen 16-bit lanes held in two registers. Its codes pass
// through storeTransposed into memory and come back through loadCodes, four pixels at a time. Jobs
// with three-byte pixels end up in the scalar functions.
struct Sse2 {
    using V = __m128i;
    static constexpr uint32_t kBytes = 16;
    static constexpr bool kThreeBytes = false;
    static constexpr uint32_t kLanes16 = 8;
    static constexpr uint32_t kRegisters = 2;

    static V loadu(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
    static void storeu(uint8_t* p, V v) { _mm_storeu_si128(reinterpret_cast<V*>(p), v); }
    // An aligned load: the address must be a multiple of 16, which startLanes ensures with its
    // aligned arrays.
    static V load16(const uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
    static V zero() { return _mm_setzero_si128(); }
    static V ones() { return _mm_set1_epi32(-1); }
    static V set1_8(uint8_t v) { return _mm_set1_epi8(static_cast<char>(v)); }
    static V set1_16(uint16_t v) { return _mm_set1_epi16(static_cast<short>(v)); }
    static V set1_32(uint32_t v) { return _mm_set1_epi32(static_cast<int>(v)); }
    static V maxu8(V a, V b) { return _mm_max_epu8(a, b); }
    static V minu8(V a, V b) { return _mm_min_epu8(a, b); }
    // Saturating, so 255 + 1 stays 255 and stepping a full channel cannot wrap to 0.
    static V addsu8(V a, V b) { return _mm_adds_epu8(a, b); }
    static V subsu8(V a, V b) { return _mm_subs_epu8(a, b); }
    static V and_(V a, V b) { return _mm_and_si128(a, b); }
    static V or_(V a, V b) { return _mm_or_si128(a, b); }
    static V xor_(V a, V b) { return _mm_xor_si128(a, b); }
    // The first operand is the one inverted: (~a) & b.
    static V andnot(V a, V b) { return _mm_andnot_si128(a, b); }
    static V cmpeq32(V a, V b) { return _mm_cmpeq_epi32(a, b); }
    static V cmpgt32(V a, V b) { return _mm_cmpgt_epi32(a, b); }
    // Compares as signed; the generator's step flips the top bit of both sides first to get an
    // unsigned order.
    static V cmpgt16(V a, V b) { return _mm_cmpgt_epi16(a, b); }
    static V mullo16(V a, V b) { return _mm_mullo_epi16(a, b); }
    static V mulhiu16(V a, V b) { return _mm_mulhi_epu16(a, b); }
    static V add16(V a, V b) { return _mm_add_epi16(a, b); }
    // Subtracting a comparison mask adds one where it is set, since the mask is -1; this is how
    // step adds its carry.
    static V sub16(V a, V b) { return _mm_sub_epi16(a, b); }
    static V srli16by2(V a) { return _mm_srli_epi16(a, 2); }
    // Bytes 0 to 2 of each pixel from computed, byte 3 as out holds it.
    static void storeFour(uint8_t* out, V computed) {
        const V low = set1_32(0x00FFFFFFu);
        // Reads `out` before writing it, so the destination must already hold the byte 3 values to
        // be kept.
        storeu(out, or_(and_(computed, low), andnot(low, loadu(out))));
    }

    // Four 16-bit codes, one per 32-bit lane.
    static V loadCodes(const uint16_t* p) {
        // Interleaving with zero widens without sign, so even code 0xFFFF stays positive for the
        // signed cmpgt32.
        return _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const V*>(p)), zero());
    }

    // r[i] holds pixel i of every lane; lane k's eight pixels go to
    // base + k * stride.
    static void storeTransposed(const V r[8], uint16_t* base, size_t stride) {
        // An 8 x 8 transpose in three rounds, doubling the run of pixels per lane each time: t0
        // holds lanes 0 to 3 of pixels 0 and 1, u0 lanes 0 and 1 of pixels 0 to 3, and lanes[0]
        // lane 0 of pixels 0 to 7.
        const V t0 = _mm_unpacklo_epi16(r[0], r[1]);
        const V t1 = _mm_unpackhi_epi16(r[0], r[1]);
        const V t2 = _mm_unpacklo_epi16(r[2], r[3]);
        const V t3 = _mm_unpackhi_epi16(r[2], r[3]);
        const V t4 = _mm_unpacklo_epi16(r[4], r[5]);
        const V t5 = _mm_unpackhi_epi16(r[4], r[5]);
        const V t6 = _mm_unpacklo_epi16(r[6], r[7]);
        const V t7 = _mm_unpackhi_epi16(r[6], r[7]);
        const V u0 = _mm_unpacklo_epi32(t0, t2);
        const V u1 = _mm_unpackhi_epi32(t0, t2);
        const V u2 = _mm_unpacklo_epi32(t1, t3);
        const V u3 = _mm_unpackhi_epi32(t1, t3);
        const V u4 = _mm_unpacklo_epi32(t4, t6);
        const V u5 = _mm_unpackhi_epi32(t4, t6);
        const V u6 = _mm_unpacklo_epi32(t5, t7);
        const V u7 = _mm_unpackhi_epi32(t5, t7);
        const V lanes[8] = {_mm_unpacklo_epi64(u0, u4), _mm_unpackhi_epi64(u0, u4),
                            _mm_unpacklo_epi64(u1, u5), _mm_unpackhi_epi64(u1, u5),
                            _mm_unpacklo_epi64(u2, u6), _mm_unpackhi_epi64(u2, u6),
                            _mm_unpacklo_epi64(u3, u7), _mm_unpackhi_epi64(u3, u7)};
        for (int k = 0; k < 8; ++k) {
            // `stride` counts 16-bit codes, not bytes. The store is aligned, so every base + k *
            // stride must be a multiple of 16 bytes, including in a code buffer the job brings.
            _mm_store_si128(reinterpret_cast<V*>(base + k * stride), lanes[k]);
        }
    }
};

}  // namespace

void everyNeighbourSse2(const PassJob& job) {
    VectorPasses<Sse2>::everyNeighbour(job);
}

// Returns the word after eight draws per pixel, reached by a jump rather than from the lanes,
// which may run past the region's end.
uint32_t byChanceSse2(const PassJob& job, uint32_t upperWord) {
    return VectorPasses<Sse2>::byChance(job, upperWord);
}

void byChanceRowsSse2(const PassJob& job, const uint32_t* rowWords) {
    VectorPasses<Sse2>::byChanceRows(job, rowWords);
}

#endif
