#include "run/DocumentTransfer.h"

#include <cstdint>

#include "host/Coordinates.h"
#include "host/HostState.h"
#include "run/InterleavedTransfer.h"
#include "run/TileWalk.h"

namespace {

void askOutRect(const VRect& rect, int16 loPlane, int16 hiPlane) {
    FilterRecord* record = currentFilterRecord;
    record->outLoPlane = loPlane;
    record->outHiPlane = hiPlane;
    setOutRect(rect);
}

// One plane per request, one byte per pixel.
HostTile outTile(int16 /*planeCount*/) {
    const FilterRecord* record = currentFilterRecord;
    return HostTile{
        static_cast<uint8_t*>(record->outData), getOutRect(), record->outRowBytes, 1, 0, 0};
}

// Each plane in a walk of its own over the filter rectangle, with the host's
// output tile size; progress runs on across the planes.
void transferPass(bool read) {
    FilterRecord* record = currentFilterRecord;
    const int64_t th = record->outTileHeight;
    const int64_t tw = record->outTileWidth;
    // A tile size of 0 or below cannot cover the rectangle.
    if (th <= 0 || tw <= 0 || record->advanceState == nullptr) {
        setHostResult(filterBadParameters);
        return;
    }
    const TileGrid grid{getFilterRect(), th, tw};
    const int16 planeCount = record->filterCase <= 2 ? record->planes : record->outLayerPlanes;
    TransferProgress progress{0, int64_t(planeCount) * tileRowCount(grid)};
    for (int16 plane = 0; plane < planeCount; ++plane) {
        const TileExchange exchange{askOutRect, outTile, plane, plane, read};
        const WalkEnd end = walkTiles(grid, exchange, progress);
        if (end == WalkEnd::failed) {
            return;
        }
        if (end == WalkEnd::cancelled) {
            break;
        }
    }
    setOutRect(VRect{0, 0, 0, 0});
}

}  // namespace

// Hosts without a basic suite take the interleaved transfer; the others get
// one plane per request.
void readDocument() {
    if (basicSuite == nullptr) {
        readInterleaved();
        return;
    }
    transferPass(true);
}

void writeDocument() {
    if (basicSuite == nullptr) {
        writeInterleaved();
        return;
    }
    transferPass(false);
}
