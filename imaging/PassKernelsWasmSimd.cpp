// The WebAssembly SIMD version: four pixels per vector, eight generator
// lanes per register, as the SSE2 one; four-byte pixels alone. Built when the compiler targets
// WebAssembly with its 128-bit SIMD (-msimd128), which every engine that
// runs the module then has: no run-time check. Two steps of the template's
// by-chance version are replaced for this instruction set (the generator
// and the pixels by their codes), giving the same bytes: as written for
// x86 they took about 1.35 times as long in Chromium, and a generator
// stepping by a 32-bit product about 1.8 times as long as this one.
#include "imaging/PassKernels.h"

#if KELVORIN_WASM_SIMD

#include <wasm_simd128.h>

#include "imaging/PassKernelsVector.h"

namespace {

struct WasmSimd {
    using V = v128_t;
    static constexpr uint32_t kBytes = 16;
    static constexpr bool kThreeBytes = false;
    static constexpr uint32_t kLanes16 = 8;
    static constexpr uint32_t kRegisters = 2;

    static V loadu(const uint8_t* p) { return wasm_v128_load(p); }
    static void storeu(uint8_t* p, V v) { wasm_v128_store(p, v); }
    static V load16(const uint16_t* p) { return wasm_v128_load(p); }
    static V zero() { return wasm_i32x4_const(0, 0, 0, 0); }
    static V ones() { return wasm_i32x4_const(-1, -1, -1, -1); }
    static V set1_8(uint8_t v) { return wasm_u8x16_splat(v); }
    static V set1_16(uint16_t v) { return wasm_u16x8_splat(v); }
    static V set1_32(uint32_t v) { return wasm_u32x4_splat(v); }
    static V maxu8(V a, V b) { return wasm_u8x16_max(a, b); }
    static V minu8(V a, V b) { return wasm_u8x16_min(a, b); }
    static V addsu8(V a, V b) { return wasm_u8x16_add_sat(a, b); }
    static V subsu8(V a, V b) { return wasm_u8x16_sub_sat(a, b); }
    static V and_(V a, V b) { return wasm_v128_and(a, b); }
    static V or_(V a, V b) { return wasm_v128_or(a, b); }
    static V xor_(V a, V b) { return wasm_v128_xor(a, b); }
    static V cmpeq32(V a, V b) { return wasm_i32x4_eq(a, b); }
    static V cmpgt32(V a, V b) { return wasm_i32x4_gt(a, b); }
    static V cmpgt16(V a, V b) { return wasm_i16x8_gt(a, b); }
    static V mullo16(V a, V b) { return wasm_i16x8_mul(a, b); }
    // The high halves of the eight 32-bit products.
    static V mulhiu16(V a, V b) {
        const V low = wasm_u32x4_extmul_low_u16x8(a, b);
        const V high = wasm_u32x4_extmul_high_u16x8(a, b);
        return wasm_i16x8_shuffle(low, high, 1, 3, 5, 7, 9, 11, 13, 15);
    }
    static V add16(V a, V b) { return wasm_i16x8_add(a, b); }
    static V sub16(V a, V b) { return wasm_i16x8_sub(a, b); }
    static V srli16by2(V a) { return wasm_u16x8_shr(a, 2); }
    // Bytes 0 to 2 of each pixel from computed, byte 3 as out holds it.
    static void storeFour(uint8_t* out, V computed) {
        storeu(out, wasm_v128_bitselect(computed, loadu(out), set1_32(0x00FFFFFFu)));
    }

    // Four 16-bit codes, one per 32-bit lane.
    static V loadCodes(const uint16_t* p) { return wasm_u32x4_load16x4(p); }

    // r[i] holds pixel i of every lane; lane k's eight pixels go to
    // base + k * stride. The SSE2 version's unpacks, as shuffles.
    static void storeTransposed(const V r[8], uint16_t* base, size_t stride) {
        V t[8];
        for (int i = 0; i < 4; ++i) {
            t[2 * i] = wasm_i16x8_shuffle(r[2 * i], r[2 * i + 1], 0, 8, 1, 9, 2, 10, 3, 11);
            t[2 * i + 1] = wasm_i16x8_shuffle(r[2 * i], r[2 * i + 1], 4, 12, 5, 13, 6, 14, 7, 15);
        }
        const V u0 = wasm_i32x4_shuffle(t[0], t[2], 0, 4, 1, 5);
        const V u1 = wasm_i32x4_shuffle(t[0], t[2], 2, 6, 3, 7);
        const V u2 = wasm_i32x4_shuffle(t[1], t[3], 0, 4, 1, 5);
        const V u3 = wasm_i32x4_shuffle(t[1], t[3], 2, 6, 3, 7);
        const V u4 = wasm_i32x4_shuffle(t[4], t[6], 0, 4, 1, 5);
        const V u5 = wasm_i32x4_shuffle(t[4], t[6], 2, 6, 3, 7);
        const V u6 = wasm_i32x4_shuffle(t[5], t[7], 0, 4, 1, 5);
        const V u7 = wasm_i32x4_shuffle(t[5], t[7], 2, 6, 3, 7);
        const V lanes[8] = {wasm_i64x2_shuffle(u0, u4, 0, 2), wasm_i64x2_shuffle(u0, u4, 1, 3),
                            wasm_i64x2_shuffle(u1, u5, 0, 2), wasm_i64x2_shuffle(u1, u5, 1, 3),
                            wasm_i64x2_shuffle(u2, u6, 0, 2), wasm_i64x2_shuffle(u2, u6, 1, 3),
                            wasm_i64x2_shuffle(u3, u7, 0, 2), wasm_i64x2_shuffle(u3, u7, 1, 3)};
        for (int k = 0; k < 8; ++k) {
            wasm_v128_store(base + k * stride, lanes[k]);
        }
    }
};

// The generator in 32-bit lanes, each holding (carry << 16) | (value ^
// 0x8000). WebAssembly has no high half of a 16-bit product, but its dot
// product of 16-bit pairs, with the pair (multiplier, 1), gives multiplier x
// (value - 32768) + carry in one instruction: exact, since the flipped value
// read as signed is value - 32768 and the carry stays below the multiplier
// (< 32768) for every jumpable word. The whole step lacks multiplier x 32768,
// which has no low half (the multiplier is even); one addition in 16-bit
// halves puts it in the carry and flips bit 15 of the new value again; the
// code bits are taken before that flip.
// The same draws as the template's 16-bit step, lane for lane.
static_assert(kUpperMultiplier % 2 == 0 && kUpperMultiplier < 32768,
              "multiplier x 32768 has no low half, and the carry fits a signed 16-bit lane");
template <>
void VectorPasses<WasmSimd>::generate(V value[kRegisters], V carry[kRegisters], uint32_t count,
                                      uint16_t* codes) {
    const V flip = wasm_u16x8_splat(0x8000u);
    V state[kRegisters][2];
    for (uint32_t g = 0; g < kRegisters; ++g) {
        const V flipped = wasm_v128_xor(value[g], flip);
        state[g][0] = wasm_i16x8_shuffle(flipped, carry[g], 0, 8, 1, 9, 2, 10, 3, 11);
        state[g][1] = wasm_i16x8_shuffle(flipped, carry[g], 4, 12, 5, 13, 6, 14, 7, 15);
    }
    const V pair = wasm_u32x4_splat((1u << 16) | kUpperMultiplier);
    // Added in 16-bit halves: 0x8000 flips bit 15 of the value, and
    // multiplier x 32768, which has no low half, goes to the carry.
    const V offset = wasm_u32x4_splat(((kUpperMultiplier >> 1) << 16) | 0x8000u);
    const V topBits = wasm_u32x4_splat(0xC000u);
    for (uint32_t group = 0; group < count; group += 8) {
        V out[kRegisters][8];
        for (int pixel = 0; pixel < 8; ++pixel) {
            for (int j = 0; j < 8; ++j) {
                for (uint32_t g = 0; g < kRegisters; ++g) {
                    V bits[2];
                    for (int h = 0; h < 2; ++h) {
                        // The new value's own bits, before bit 15 is flipped.
                        const V step = wasm_i32x4_dot_i16x8(state[g][h], pair);
                        bits[h] = wasm_v128_and(step, topBits);
                        state[g][h] = wasm_i16x8_add(step, offset);
                    }
                    // Lanes 0..7 of the register in 16 bits (no value
                    // exceeds 0xC000: the narrowing is exact).
                    const V both = wasm_u16x8_narrow_i32x4(bits[0], bits[1]);
                    // Draw j ends at bits 2j, 2j + 1 after the later shifts.
                    V& code = out[g][pixel];
                    code = j == 0 ? both : wasm_v128_or(wasm_u16x8_shr(code, 2), both);
                }
            }
        }
        for (uint32_t g = 0; g < kRegisters; ++g) {
            WasmSimd::storeTransposed(out[g], codes + size_t(g) * kLanes * kChunk + group, kChunk);
        }
    }
    for (uint32_t g = 0; g < kRegisters; ++g) {
        const V flipped = wasm_i16x8_shuffle(state[g][0], state[g][1], 0, 2, 4, 6, 8, 10, 12, 14);
        value[g] = wasm_v128_xor(flipped, flip);
        carry[g] = wasm_i16x8_shuffle(state[g][0], state[g][1], 1, 3, 5, 7, 9, 11, 13, 15);
    }
}

// kPixels pixels by their codes, as the template's version computes them,
// with each neighbour's mask made by shifts of the codes rather than by a
// constant of its own: the engines build each vector constant afresh at
// every use, which cost more than the rest of this function.
template <bool light>
void byCodesWithShifts(const uint8_t* centre, uint8_t* out, ptrdiff_t stride,
                       const uint16_t* code) {
    const v128_t codes = WasmSimd::loadCodes(code);
    // Bit 2j set: neighbour j is left out (bit 2j or 2j + 1 of its code).
    const v128_t leftOut = wasm_v128_or(codes, wasm_u32x4_shr(codes, 1));
    const ptrdiff_t offsets[8] = {-stride - 4, -stride,    -stride + 4, -4,
                                  4,           stride - 4, stride,      stride + 4};
    v128_t extreme = light ? WasmSimd::zero() : WasmSimd::ones();
    for (int j = 0; j < 8; ++j) {
        const v128_t neighbour = WasmSimd::loadu(centre + offsets[j]);
        // All ones where neighbour j is left out.
        const v128_t mask = wasm_i32x4_shr(wasm_i32x4_shl(leftOut, 31 - 2 * j), 31);
        if (light) {
            // A neighbour left out counts as 0.
            extreme = wasm_u8x16_max(extreme, wasm_v128_andnot(neighbour, mask));
        } else {
            // A neighbour left out counts as 255.
            extreme = wasm_u8x16_min(extreme, wasm_v128_or(neighbour, mask));
        }
    }
    const v128_t result =
        VectorPasses<WasmSimd>::stepTowards<light>(WasmSimd::loadu(centre), extreme);
    WasmSimd::storeFour(out, result);
}

template <>
template <>
void VectorPasses<WasmSimd>::byCodeBlock<true>(const uint8_t* centre, uint8_t* out,
                                               ptrdiff_t stride, const uint16_t* code) {
    byCodesWithShifts<true>(centre, out, stride, code);
}

template <>
template <>
void VectorPasses<WasmSimd>::byCodeBlock<false>(const uint8_t* centre, uint8_t* out,
                                                ptrdiff_t stride, const uint16_t* code) {
    byCodesWithShifts<false>(centre, out, stride, code);
}

}  // namespace

void everyNeighbourWasmSimd(const PassJob& job) {
    VectorPasses<WasmSimd>::everyNeighbour(job);
}

uint32_t byChanceWasmSimd(const PassJob& job, uint32_t upperWord) {
    return VectorPasses<WasmSimd>::byChance(job, upperWord);
}

void byChanceRowsWasmSimd(const PassJob& job, const uint32_t* rowWords) {
    VectorPasses<WasmSimd>::byChanceRows(job, rowWords);
}

#endif
