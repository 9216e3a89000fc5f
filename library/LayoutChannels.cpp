// kelvorin_layout_channels: the one table from layout to bytes a pixel,
// which every front takes from here.
#include "library/kelvorin.h"

extern "C" unsigned kelvorin_layout_channels(int layout) {
    switch (layout) {
        case KELVORIN_GRAY:
            return 1;
        case KELVORIN_GRAY_ALPHA:
            return 2;
        case KELVORIN_RGB:
            return 3;
        case KELVORIN_RGBA:
        case KELVORIN_BGRA:
            return 4;
        default:
            return 0;
    }
}
