// The implementations of the passes this processor offers, for tests that
// run each one against the plain reference.
#pragma once

#include <vector>

#include "imaging/PassPath.h"

namespace testpaths {

inline std::vector<PassPath> availablePaths() {
    std::vector<PassPath> paths;
    for (PassPath p : {PassPath::scalar, PassPath::sse2, PassPath::avx2, PassPath::wasmSimd}) {
        if (passPathAvailable(p)) {
            paths.push_back(p);
        }
    }
    return paths;
}

inline const char* pathName(PassPath p) {
    switch (p) {
        case PassPath::sse2:
            return "sse2";
        case PassPath::avx2:
            return "avx2";
        case PassPath::wasmSimd:
            return "wasm-simd";
        default:
            return "scalar";
    }
}

}  // namespace testpaths
