// The bytes a pixel of each layout of the C interface, for the library's
// tests.
#pragma once

#include "library/kelvorin.h"

namespace testlayouts {

inline unsigned channelsOf(kelvorin_layout layout) {
    switch (layout) {
        case KELVORIN_GRAY:
            return 1;
        case KELVORIN_GRAY_ALPHA:
            return 2;
        case KELVORIN_RGB:
            return 3;
        default:
            return 4;
    }
}

}  // namespace testlayouts
