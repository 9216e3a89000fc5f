#include "imaging/DocumentRestore.h"

#include <algorithm>
#include <cstring>

namespace {

struct RestoreRecord {
    bool known;
    const uint32_t* document;
    const uint32_t* backup;
    uint32_t width;
    uint32_t height;
    PassRegion written;  // where the document may differ from the backup
};

RestoreRecord record = {false, nullptr, nullptr, 0, 0, {0, 0, 0, 0}};

bool sameBuffers(const PixelBuffer& backup, const PixelBuffer& document) {
    return record.known && document.pixels == record.document && backup.pixels == record.backup &&
           document.width == record.width && document.height == record.height &&
           backup.width == record.width && backup.height == record.height;
}

}  // namespace

void restoreDocument(const PixelBuffer& backup, PixelBuffer& document) {
    if (sameBuffers(backup, document)) {
        const PassRegion& r = record.written;
        if (!r.empty()) {
            const size_t columns = r.width();
            for (uint32_t y = r.top; y < r.bottom; ++y) {
                const size_t at = size_t(y) * record.width + r.left;
                std::memcpy(document.pixels + at, backup.pixels + at, columns * 4u);
            }
        }
        record.written = PassRegion{0, 0, 0, 0};
        return;
    }
    // copyTo may raise a host-memory failure; until it is done nothing is known.
    record.known = false;
    backup.copyTo(document);
    if (document.pixels != nullptr && backup.pixels != nullptr) {
        record = RestoreRecord{true,         document.pixels, backup.pixels,
                               backup.width, backup.height,   PassRegion{0, 0, 0, 0}};
    }
}

void noteDocumentMatchesBackup(const PixelBuffer& backup, const PixelBuffer& document) {
    record.known = document.pixels != nullptr && backup.pixels != nullptr &&
                   document.width == backup.width && document.height == backup.height;
    record.document = document.pixels;
    record.backup = backup.pixels;
    record.width = backup.width;
    record.height = backup.height;
    record.written = PassRegion{0, 0, 0, 0};
}

void noteDocumentWritten(const PassRegion& region) {
    if (region.empty()) {
        return;
    }
    PassRegion& w = record.written;
    if (w.empty()) {
        w = region;
        return;
    }
    w.left = std::min(w.left, region.left);
    w.top = std::min(w.top, region.top);
    w.right = std::max(w.right, region.right);
    w.bottom = std::max(w.bottom, region.bottom);
}

void forgetDocumentRestore() {
    record.known = false;
}
