/*
 * Reads CPUID and the XCR0 register to decide which vector instructions may run, and keeps each
 * answer in a function-local static, so detection runs once. The AVX-512 question goes through the
 * AVX2 one first and relies on the checks made there. Builds without a CPUID route answer false to
 * both.
 */
#include "imaging/CpuFeatures.h"

#include <cstdint>

#if defined(_MSC_VER)
#include <immintrin.h>
#include <intrin.h>
#elif defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace {

#if defined(_MSC_VER) && (defined(_M_IX86) || defined(_M_X64))
#define KELVORIN_HAVE_CPUID 1
void cpuid(uint32_t leaf, uint32_t sub, uint32_t regs[4]) {
    int r[4];
    __cpuidex(r, static_cast<int>(leaf), static_cast<int>(sub));
    for (int i = 0; i < 4; ++i) {
        regs[i] = static_cast<uint32_t>(r[i]);
    }
}
uint64_t xgetbv0() {
    return _xgetbv(0);
}
#elif defined(__i386__) || defined(__x86_64__)
#define KELVORIN_HAVE_CPUID 1
void cpuid(uint32_t leaf, uint32_t sub, uint32_t regs[4]) {
    unsigned a = 0, b = 0, c = 0, d = 0;
    __cpuid_count(leaf, sub, a, b, c, d);
    regs[0] = a;
    regs[1] = b;
    regs[2] = c;
    regs[3] = d;
}
// xgetbv by its encoding, so that no compiler option is needed for it.
uint64_t xgetbv0() {
    uint32_t eax = 0, edx = 0;
    __asm__ volatile(".byte 0x0f, 0x01, 0xd0" : "=a"(eax), "=d"(edx) : "c"(0));
    return (uint64_t(edx) << 32) | eax;
}
#else
#define KELVORIN_HAVE_CPUID 0
#endif

#if KELVORIN_HAVE_CPUID
// Bits of XCR0: the SSE and AVX register state, and the mask registers'
// and the upper halves and upper sixteen of the 512-bit registers'.
constexpr uint64_t kAvxState = 0x6u;
constexpr uint64_t kAvx512State = 0xE6u;
#endif

bool detectAvx2() {
#if KELVORIN_HAVE_CPUID
    uint32_t r[4];
    // Leaf 0 gives the highest basic leaf in EAX; below 7, the feature bits read from leaf 7 at
    // the end would be meaningless.
    cpuid(0, 0, r);
    if (r[0] < 7) {
        return false;
    }
    cpuid(1, 0, r);
    // OSXSAVE has to be tested before xgetbv0, because XGETBV faults as an invalid opcode where
    // the system has not enabled it.
    const bool osxsave = (r[2] >> 27) & 1u;
    const bool avx = (r[2] >> 28) & 1u;
    if (!osxsave || !avx) {
        return false;
    }
    // Both state bits are required: an XCR0 of 0x3 masks to 0x2, not 0x6, and is refused.
    if ((xgetbv0() & kAvxState) != kAvxState) {
        return false;
    }
    cpuid(7, 0, r);
    return (r[1] >> 5) & 1u;
#else
    return false;
#endif
}

bool detectAvx512() {
#if KELVORIN_HAVE_CPUID
    // The order matters: a true cpuHasAvx2 proves that XGETBV may be executed and that leaf 7
    // exists.
    if (!cpuHasAvx2() || (xgetbv0() & kAvx512State) != kAvx512State) {
        return false;
    }
    uint32_t r[4];
    cpuid(7, 0, r);
    const bool f = (r[1] >> 16) & 1u;
    const bool bw = (r[1] >> 30) & 1u;
    const bool vl = (r[1] >> 31) & 1u;
    // VBMI is reported in ECX, the other three in EBX.
    const bool vbmi = (r[2] >> 1) & 1u;
    return f && bw && vl && vbmi;
#else
    return false;
#endif
}

}  // namespace

bool cpuHasAvx2() {
    static const bool has = detectAvx2();
    return has;
}

bool cpuHasAvx512() {
    static const bool has = detectAvx512();
    return has;
}
