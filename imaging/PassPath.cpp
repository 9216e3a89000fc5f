/*
 * Chooses which implementation of an iteration runs and hands jobs to it. currentPassPath settles
 * on the best path at its first call and keeps it in one atomic number, which selectPassPath can
 * replace. The three dispatch functions take the path as an argument and neither read that number
 * nor test availability, so a caller first gets the path from currentPassPath or checks it with
 * passPathAvailable.
 */
#include "imaging/PassPath.h"

#include <atomic>

#include "imaging/CpuFeatures.h"

namespace {

// Tested from the widest down: a processor with AVX-512 normally has AVX2 too, so asking for AVX2
// first would hide the wider path.
PassPath bestPath() {
#if KELVORIN_X86
    if (cpuHasAvx512()) {
        return PassPath::avx512;
    }
    return cpuHasAvx2() ? PassPath::avx2 : PassPath::sse2;
#elif KELVORIN_WASM_SIMD
    return PassPath::wasmSimd;
#else
    return PassPath::scalar;
#endif
}

// The path in use: -1 until the first call chooses the best one. Atomic, so
// that runs on several threads may ask at once (all choose the same).
std::atomic<int> chosenPath{-1};

}  // namespace

bool passPathAvailable(PassPath path) {
    switch (path) {
        case PassPath::scalar:
            return true;
#if KELVORIN_X86
        case PassPath::sse2:
            return true;
        case PassPath::avx2:
            return cpuHasAvx2();
        case PassPath::avx512:
            return cpuHasAvx512();
#endif
#if KELVORIN_WASM_SIMD
        case PassPath::wasmSimd:
            return true;
#endif
        // A path whose case is not compiled in ends here: on an x86 build, wasmSimd gives false.
        default:
            return false;
    }
}

bool passPathTakesThreeBytes(PassPath path) {
    return path == PassPath::scalar || path == PassPath::avx2 || path == PassPath::avx512;
}

PassPath currentPassPath() {
    int path = chosenPath.load(std::memory_order_relaxed);
    // Relaxed order is enough: the number announces no other data, and a thread that still reads
    // -1 merely works out the choice again.
    if (path < 0) {
        path = static_cast<int>(bestPath());
        chosenPath.store(path, std::memory_order_relaxed);
    }
    return static_cast<PassPath>(path);
}

bool selectPassPath(PassPath path) {
    if (!passPathAvailable(path)) {
        return false;
    }
    // Also works before the first currentPassPath call, which then finds a number of 0 or more and
    // skips bestPath.
    chosenPath.store(static_cast<int>(path), std::memory_order_relaxed);
    return true;
}

void everyNeighbourOn(PassPath path, const PassJob& job) {
    switch (path) {
#if KELVORIN_X86
        case PassPath::avx512:
            everyNeighbourAvx512(job);
            return;
        case PassPath::avx2:
            everyNeighbourAvx2(job);
            return;
        case PassPath::sse2:
            everyNeighbourSse2(job);
            return;
#endif
#if KELVORIN_WASM_SIMD
        case PassPath::wasmSimd:
            everyNeighbourWasmSimd(job);
            return;
#endif
        // Besides scalar, this takes a path not compiled in, so the job still runs, on the plain
        // kernels.
        default:
            everyNeighbourScalar(job);
            return;
    }
}

uint32_t byChanceOn(PassPath path, const PassJob& job, uint32_t upperWord) {
    switch (path) {
#if KELVORIN_X86
        case PassPath::avx512:
            return byChanceAvx512(job, upperWord);
        case PassPath::avx2:
            return byChanceAvx2(job, upperWord);
        case PassPath::sse2:
            return byChanceSse2(job, upperWord);
#endif
#if KELVORIN_WASM_SIMD
        case PassPath::wasmSimd:
            return byChanceWasmSimd(job, upperWord);
#endif
        default:
            return byChanceScalar(job, upperWord);
    }
}

void byChanceRowsOn(PassPath path, const PassJob& job, const uint32_t* rowWords) {
    switch (path) {
#if KELVORIN_X86
        case PassPath::avx512:
            byChanceRowsAvx512(job, rowWords);
            return;
        case PassPath::avx2:
            byChanceRowsAvx2(job, rowWords);
            return;
        case PassPath::sse2:
            byChanceRowsSse2(job, rowWords);
            return;
#endif
#if KELVORIN_WASM_SIMD
        case PassPath::wasmSimd:
            byChanceRowsWasmSimd(job, rowWords);
            return;
#endif
        default:
            byChanceRowsScalar(job, rowWords);
            return;
    }
}
