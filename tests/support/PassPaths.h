// The implementations of the passes this processor offers, for tests that
// run each one against the plain reference.
#pragma once

#include <vector>

#include "imaging/PassPath.h"

namespace testpaths {

inline std::vector<PassPath> availablePaths() {
    std::vector<PassPath> paths;
    for (PassPath p : {PassPath::scalar, PassPath::sse2, PassPath::avx2}) {
        if (passPathAvailable(p)) {
            paths.push_back(p);
        }
    }
    return paths;
}

inline const char* pathName(PassPath p) {
    return p == PassPath::scalar ? "scalar" : p == PassPath::sse2 ? "sse2" : "avx2";
}

}  // namespace testpaths
