/*
 * Tracks one bounding rectangle of changes so that restore can copy rows of that rectangle instead
 * of the whole buffer. Each restore that completes leaves the record known and the rectangle
 * empty, ready for the next run's noteWritten.
 */
#include "imaging/DocumentRestore.h"

#include <algorithm>
#include <cstring>

void DocumentRestore::restore(const PixelBuffer& backup, PixelBuffer& document) {
    const bool sameSize = backup.pixels != nullptr && document.pixels != nullptr &&
                          document.width == backup.width && document.height == backup.height;
    if (known && sameSize) {
        const PassRegion& r = written;
        if (!r.empty()) {
            const size_t columns = r.width();
            for (uint32_t y = r.top; y < r.bottom; ++y) {
                const size_t at = size_t(y) * backup.width + r.left;
                std::memcpy(document.pixels + at, backup.pixels + at, columns * 4u);
            }
        }
        written = PassRegion{0, 0, 0, 0};
        return;
    }
    // copyTo may raise a host-memory failure; until it is done nothing is known.
    forget();
    backup.copyTo(document);
    noteMatches();
}

void DocumentRestore::noteMatches() {
    known = true;
    written = PassRegion{0, 0, 0, 0};
}

void DocumentRestore::noteWritten(const PassRegion& region) {
    if (region.empty()) {
        return;
    }
    PassRegion& w = written;
    // An empty record is replaced, not merged: its zero left and top would win the minimum and
    // stretch the rectangle to the origin.
    if (w.empty()) {
        w = region;
        return;
    }
    // Columns 2 to 5 joined with 10 to 12 become 2 to 12; the gap is copied too.
    w.left = std::min(w.left, region.left);
    w.top = std::min(w.top, region.top);
    w.right = std::max(w.right, region.right);
    w.bottom = std::max(w.bottom, region.bottom);
}

void DocumentRestore::forget() {
    known = false;
    written = PassRegion{0, 0, 0, 0};
}
