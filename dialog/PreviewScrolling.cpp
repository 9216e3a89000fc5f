/*
 * Holds the arithmetic of preview scrolling and keeps no state: the caller stores the position and
 * passes it back with the maximum that previewRange gave. Results are clamped here, so callers can
 * store them directly.
 */
#include "dialog/PreviewScrolling.h"

PreviewRange previewRange(uint32_t documentExtent, uint32_t visibleExtent) {
    const uint32_t max = documentExtent > visibleExtent ? documentExtent - visibleExtent : 0;
    return PreviewRange{max, max / 2};
}

uint32_t visibleExtent(uint32_t controlExtent, uint32_t previewExtent) {
    const uint32_t visible = controlExtent < previewExtent ? controlExtent : previewExtent;
    return visible > 0 ? visible : 1;
}

uint32_t previewStep(uint32_t previewExtent) {
    const uint32_t step = previewExtent / 12;
    // A preview under 12 pixels would otherwise get a step of 0 and never scroll.
    return step > 0 ? step : 1;
}

uint32_t scrollTarget(uint32_t code, uint32_t old, uint32_t max, uint32_t thumb, uint32_t step) {
    switch (code) {
        case scrollLineBack:
        case scrollPageBack:
            return old <= step ? 0 : old - step;
        case scrollLineForward:
        case scrollPageForward:
            // Compared without forming old + step, so that nothing can wrap.
            return max > step && old < max - step ? old + step : max;
        case scrollThumbPosition:
            return thumb <= max ? thumb : max;
        default:
            return old;
    }
}

uint32_t thumbPosition(uint16_t word, int32_t trackPosition, uint32_t max) {
    uint32_t position = word;
    // At 70000 the word holds 4464, and a tracking position of 70000 has the same low bits, so it
    // wins. A negative one leaves 4464.
    if (trackPosition >= 0 && (uint32_t(trackPosition) & 0xFFFFu) == word) {
        position = uint32_t(trackPosition);
    }
    return position <= max ? position : max;
}

uint32_t resizedPosition(uint32_t old, uint32_t oldExtent, uint32_t newExtent, uint32_t newMax) {
    // In 64 bits, so that neither the sum nor the difference can wrap.
    const int64_t middle = int64_t(old) + oldExtent / 2;
    // Position 100 with the extent growing from 192 to 384 has its middle at 196 and moves to 4.
    const int64_t position = middle - int64_t(newExtent / 2);
    if (position <= 0) {
        return 0;
    }
    return position >= int64_t(newMax) ? newMax : uint32_t(position);
}
