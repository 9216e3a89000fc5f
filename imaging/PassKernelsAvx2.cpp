// The AVX2 version: eight four-byte pixels per vector, or ten three-byte
// ones by their codes; sixteen generator lanes per register. Compiled for
// AVX2 alone and called only after the run-time check (CpuFeatures.h).
#include "imaging/PassKernels.h"

#if KELVORIN_X86

#include <immintrin.h>

#include "imaging/PassKernelsVector.h"

namespace {

struct Avx2 {
    using V = __m256i;
    static constexpr uint32_t kBytes = 32;
    static constexpr bool kThreeBytes = true;
    // Three-byte pixels a by-code block computes: 30 of the vector's bytes.
    static constexpr uint32_t kThreeBytePixels = 10;
    static constexpr uint32_t kLanes16 = 16;
    static constexpr uint32_t kRegisters = 2;

    static V loadu(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
    static void storeu(uint8_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }
    static V load16(const uint16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
    static V zero() { return _mm256_setzero_si256(); }
    static V ones() { return _mm256_set1_epi32(-1); }
    static V set1_8(uint8_t v) { return _mm256_set1_epi8(static_cast<char>(v)); }
    static V set1_16(uint16_t v) { return _mm256_set1_epi16(static_cast<short>(v)); }
    static V set1_32(uint32_t v) { return _mm256_set1_epi32(static_cast<int>(v)); }
    static V maxu8(V a, V b) { return _mm256_max_epu8(a, b); }
    static V minu8(V a, V b) { return _mm256_min_epu8(a, b); }
    static V addsu8(V a, V b) { return _mm256_adds_epu8(a, b); }
    static V subsu8(V a, V b) { return _mm256_subs_epu8(a, b); }
    static V and_(V a, V b) { return _mm256_and_si256(a, b); }
    static V or_(V a, V b) { return _mm256_or_si256(a, b); }
    static V xor_(V a, V b) { return _mm256_xor_si256(a, b); }
    static V andnot(V a, V b) { return _mm256_andnot_si256(a, b); }
    static V cmpeq32(V a, V b) { return _mm256_cmpeq_epi32(a, b); }
    static V cmpgt32(V a, V b) { return _mm256_cmpgt_epi32(a, b); }
    static V cmpgt16(V a, V b) { return _mm256_cmpgt_epi16(a, b); }
    static V cmpgt8(V a, V b) { return _mm256_cmpgt_epi8(a, b); }
    static V mullo16(V a, V b) { return _mm256_mullo_epi16(a, b); }
    static V mulhiu16(V a, V b) { return _mm256_mulhi_epu16(a, b); }
    static V add16(V a, V b) { return _mm256_add_epi16(a, b); }
    static V sub16(V a, V b) { return _mm256_sub_epi16(a, b); }
    static V srli16by2(V a) { return _mm256_srli_epi16(a, 2); }
    // Bytes 0 to 2 of each pixel from computed, byte 3 as out holds it. One
    // blend: byte 3 of each pixel has its top bit set in the mask.
    static void storeFour(uint8_t* out, V computed) {
        storeu(out, _mm256_blendv_epi8(computed, loadu(out), set1_32(0x80000000u)));
    }

    // The block's 30 bytes; bytes 30 and 31 as out holds them.
    static void storeThree(uint8_t* out, V computed) {
        const V keep = _mm256_setr_epi64x(0, 0, 0, int64_t(0xFFFF000000000000u));
        storeu(out, _mm256_blendv_epi8(computed, loadu(out), keep));
    }

    // The 30 bytes from p + 3 on, read from p + 1 so that nothing past them
    // is: the block's right neighbours end there.
    static V loadThreeRight(const uint8_t* p) {
        const V bytes = loadu(p + 1);
        return _mm256_alignr_epi8(_mm256_permute2x128_si256(bytes, bytes, 0x81), bytes, 2);
    }

    // For each of the block's 30 bytes, the low and the high byte of its
    // pixel's code (pixel k / 3 for byte k), folded so that bit 2j is set
    // where bit 2j or 2j + 1 is. Codes 0 to 7 go into the low half and 2 to
    // 9 into the high one, whose bytes 16 to 29 belong to pixels 5 to 9.
    static void threeByteCodes(const uint16_t* code, V& low, V& high) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(code));
        const __m128i later = _mm_loadu_si128(reinterpret_cast<const __m128i*>(code + 2));
        V codes = _mm256_inserti128_si256(_mm256_castsi128_si256(first), later, 1);
        codes = _mm256_or_si256(codes, _mm256_srli_epi16(codes, 1));
        const V lowBytes =
            _mm256_setr_epi8(0, 0, 0, 2, 2, 2, 4, 4, 4, 6, 6, 6, 8, 8, 8, 10,  //
                             6, 6, 8, 8, 8, 10, 10, 10, 12, 12, 12, 14, 14, 14, -1, -1);
        low = _mm256_shuffle_epi8(codes, lowBytes);
        high = _mm256_shuffle_epi8(codes, _mm256_add_epi8(lowBytes, set1_8(1)));
    }

    // Eight 16-bit codes, one per 32-bit lane.
    static V loadCodes(const uint16_t* p) {
        return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    }

    // r[i] holds pixel i of every lane; lane k's eight pixels go to
    // base + k * stride. The unpacks work within each 128-bit half, so the
    // low half ends with lanes 0..7 and the high half with lanes 8..15.
    static void storeTransposed(const V r[8], uint16_t* base, size_t stride) {
        const V t0 = _mm256_unpacklo_epi16(r[0], r[1]);
        const V t1 = _mm256_unpackhi_epi16(r[0], r[1]);
        const V t2 = _mm256_unpacklo_epi16(r[2], r[3]);
        const V t3 = _mm256_unpackhi_epi16(r[2], r[3]);
        const V t4 = _mm256_unpacklo_epi16(r[4], r[5]);
        const V t5 = _mm256_unpackhi_epi16(r[4], r[5]);
        const V t6 = _mm256_unpacklo_epi16(r[6], r[7]);
        const V t7 = _mm256_unpackhi_epi16(r[6], r[7]);
        const V u0 = _mm256_unpacklo_epi32(t0, t2);
        const V u1 = _mm256_unpackhi_epi32(t0, t2);
        const V u2 = _mm256_unpacklo_epi32(t1, t3);
        const V u3 = _mm256_unpackhi_epi32(t1, t3);
        const V u4 = _mm256_unpacklo_epi32(t4, t6);
        const V u5 = _mm256_unpackhi_epi32(t4, t6);
        const V u6 = _mm256_unpacklo_epi32(t5, t7);
        const V u7 = _mm256_unpackhi_epi32(t5, t7);
        const V lanes[8] = {_mm256_unpacklo_epi64(u0, u4), _mm256_unpackhi_epi64(u0, u4),
                            _mm256_unpacklo_epi64(u1, u5), _mm256_unpackhi_epi64(u1, u5),
                            _mm256_unpacklo_epi64(u2, u6), _mm256_unpackhi_epi64(u2, u6),
                            _mm256_unpacklo_epi64(u3, u7), _mm256_unpackhi_epi64(u3, u7)};
        for (int k = 0; k < 8; ++k) {
            _mm_store_si128(reinterpret_cast<__m128i*>(base + k * stride),
                            _mm256_castsi256_si128(lanes[k]));
            _mm_store_si128(reinterpret_cast<__m128i*>(base + (k + 8) * stride),
                            _mm256_extracti128_si256(lanes[k], 1));
        }
    }
};

}  // namespace

void everyNeighbourAvx2(const PassJob& job) {
    VectorPasses<Avx2>::everyNeighbour(job);
}

uint32_t byChanceAvx2(const PassJob& job, uint32_t upperWord) {
    return VectorPasses<Avx2>::byChance(job, upperWord);
}

void byChanceRowsAvx2(const PassJob& job, const uint32_t* rowWords) {
    VectorPasses<Avx2>::byChanceRows(job, rowWords);
}

#endif
