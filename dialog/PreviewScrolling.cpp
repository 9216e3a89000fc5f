#include "dialog/PreviewScrolling.h"

PreviewRange previewRange(uint32_t documentExtent) {
    const uint32_t max = documentExtent > kPreviewExtent ? documentExtent - kPreviewExtent : 0;
    return PreviewRange{max, max / 2};
}

uint32_t scrollTarget(uint32_t code, uint32_t old, uint32_t max, uint32_t thumb) {
    switch (code) {
        case scrollLineBack:
        case scrollPageBack:
            return old <= kPreviewScrollStep ? 0 : old - kPreviewScrollStep;
        case scrollLineForward:
        case scrollPageForward:
            // Compared without forming old + 16, which cannot wrap anyway
            // below 2^30 but keeps the clamp obvious.
            return max > kPreviewScrollStep && old < max - kPreviewScrollStep
                       ? old + kPreviewScrollStep
                       : max;
        case scrollThumbPosition:
            return thumb <= max ? thumb : max;
        default:
            return old;
    }
}

uint32_t thumbPosition(uint16_t word, int32_t trackPosition, uint32_t max) {
    uint32_t position = word;
    if (trackPosition >= 0 && (uint32_t(trackPosition) & 0xFFFFu) == word) {
        position = uint32_t(trackPosition);
    }
    return position <= max ? position : max;
}
