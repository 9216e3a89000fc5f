// The implementations of the passes, and those this processor offers, for
// tests that run each one against the plain reference.
#pragma once

#include <ostream>
#include <vector>

#include "imaging/PassPath.h"

namespace testpaths {

inline std::vector<PassPath> allPaths() {
    return {PassPath::scalar, PassPath::sse2, PassPath::avx2, PassPath::avx512, PassPath::wasmSimd};
}

inline std::vector<PassPath> availablePaths() {
    std::vector<PassPath> paths;
    for (PassPath p : allPaths()) {
        if (passPathAvailable(p)) {
            paths.push_back(p);
        }
    }
    return paths;
}

// Also a test's name: letters and digits alone.
inline const char* pathName(PassPath p) {
    switch (p) {
        case PassPath::sse2:
            return "sse2";
        case PassPath::avx2:
            return "avx2";
        case PassPath::avx512:
            return "avx512";
        case PassPath::wasmSimd:
            return "wasmSimd";
        default:
            return "scalar";
    }
}

}  // namespace testpaths

// The path's name in GoogleTest's messages.
inline void PrintTo(PassPath p, std::ostream* out) {
    *out << testpaths::pathName(p);
}
