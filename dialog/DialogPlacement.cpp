/*
 * Computes the dialog's top-left corner from plain numbers, without calling the platform. Each
 * axis takes a share of the free space inside the reference, then is pulled back if the far edge
 * would leave the screen.
 */
#include "dialog/DialogPlacement.h"

#include <algorithm>

namespace {

// Screen coordinates are far from the 32-bit limits, but a strange owner
// rectangle must not overflow: the sums are made in 64 bits.
int32_t clampTo32(int64_t value) {
    return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(value, INT32_MIN), INT32_MAX));
}

}  // namespace

DialogPosition dialogPosition(const ScreenRect& reference, int32_t dialogWidth,
                              int32_t dialogHeight, int32_t captionButtonWidth, bool hasSystemMenu,
                              int32_t screenWidth, int32_t screenHeight) {
    int64_t caption = captionButtonWidth;
    if (!hasSystemMenu) {
        // A width of 30 becomes 20.
        caption -= caption / 3;
    }
    const int64_t freeWidth = int64_t(reference.right) - reference.left - dialogWidth;
    const int64_t freeHeight = int64_t(reference.bottom) - reference.top - dialogHeight;

    int64_t x = reference.left + std::max<int64_t>(freeWidth, 0) / 2 - caption;
    // A dialog wider than the screen starts at 0, so its left edge stays visible.
    if (x + dialogWidth > screenWidth) {
        x = std::max<int64_t>(int64_t(screenWidth) - dialogWidth, 0);
    }
    // A dialog taller than the reference has no free height and starts at its top.
    int64_t y = reference.top + std::max<int64_t>(freeHeight, 0) / 3;
    if (y + dialogHeight > screenHeight) {
        y = std::max<int64_t>(int64_t(screenHeight) - dialogHeight, 0);
    }
    return DialogPosition{clampTo32(x), clampTo32(y)};
}
