/*
 * Works out which pixels a run processes, as half-open rectangles cut to given limits. Both run
 * functions end in clipToImage, which clips columns and rows independently through clipSpan. A
 * preview region starts from the full run's interior, so it can never reach a pixel the full run
 * would leave alone.
 */
#include "imaging/PassRegion.h"

#include <algorithm>

namespace {

// [start, end) clipped to [0, limit), as unsigned bounds; empty as (0, 0).
void clipSpan(int64_t start, int64_t end, uint32_t limit, uint32_t& outStart, uint32_t& outEnd) {
    start = std::max<int64_t>(start, 0);
    end = std::min<int64_t>(end, limit);
    // Also catches spans that lie wholly outside: [250, 300) with limit 200 becomes [250, 200),
    // which is stored as (0, 0) so that the unsigned bounds never cross.
    if (end <= start) {
        outStart = 0;
        outEnd = 0;
        return;
    }
    outStart = static_cast<uint32_t>(start);
    outEnd = static_cast<uint32_t>(end);
}

}  // namespace

PassRegion clipToImage(int64_t left, int64_t top, int64_t right, int64_t bottom, uint32_t width,
                       uint32_t height) {
    PassRegion r;
    clipSpan(left, right, width, r.left, r.right);
    clipSpan(top, bottom, height, r.top, r.bottom);
    return r;
}

// Columns [0, 10) give [1, 9). A span of one or two pixels has no interior: [4, 6) shrinks to [5,
// 5) and comes out as (0, 0).
PassRegion fullRunRegion(const PassRegion& filterArea) {
    if (filterArea.empty()) {
        return PassRegion{0, 0, 0, 0};
    }
    // Computed in 64 bits: the interior of a span [a, b) is [a + 1, b - 1).
    return clipToImage(int64_t(filterArea.left) + 1, int64_t(filterArea.top) + 1,
                       int64_t(filterArea.right) - 1, int64_t(filterArea.bottom) - 1,
                       filterArea.right, filterArea.bottom);
}

PassRegion previewRunRegion(const PassRegion& filterArea, uint32_t windowLeft, uint32_t windowTop,
                            uint32_t windowWidth, uint32_t windowHeight) {
    const PassRegion interior = fullRunRegion(filterArea);
    if (interior.empty()) {
        return interior;
    }
    const int64_t left = std::max<int64_t>(int64_t(windowLeft) + 1, interior.left);
    const int64_t top = std::max<int64_t>(int64_t(windowTop) + 1, interior.top);
    const int64_t right = std::min<int64_t>(int64_t(windowLeft) + 1 + windowWidth, interior.right);
    const int64_t bottom =
        std::min<int64_t>(int64_t(windowTop) + 1 + windowHeight, interior.bottom);
    // With interior columns [1, 99), a window at 90 that is 20 wide gives [91, 99). One at 120
    // gives the crossed bounds 121 and 99, which this call turns into an empty span.
    return clipToImage(left, top, right, bottom, interior.right, interior.bottom);
}
