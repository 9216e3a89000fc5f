#include "run/InterleavedTransfer.h"

#include <algorithm>
#include <cstdint>

#include "host/Coordinates.h"
#include "host/HostState.h"
#include "run/TileWalk.h"

namespace {

constexpr VRect kEmpty{0, 0, 0, 0};

// A side of the grid's tiles: the host's hint, or the rectangle's own extent
// up to kOwnTileSide when the hint is 0.
int64_t tileSide(int16 hint, int64_t extent) {
    if (hint != 0) {
        return hint;
    }
    return std::max<int64_t>(std::min<int64_t>(extent, kOwnTileSide), 1);
}

// The filter rectangle cut to the image: no request leaves the image.
VRect requestArea() {
    const VRect filter = getFilterRect();
    const VPoint size = getDocumentSize();
    VRect area{std::max(filter.top, 0), std::max(filter.left, 0), std::min(filter.bottom, size.v),
               std::min(filter.right, size.h)};
    area.bottom = std::max(area.bottom, area.top);
    area.right = std::max(area.right, area.left);
    return area;
}

// The read asks through inRect, the write through outRect; the other
// rectangle is emptied, so that the host serves only the one asked for.
template <bool read>
void ask(const VRect& rect, int16 loPlane, int16 hiPlane) {
    FilterRecord* record = currentFilterRecord;
    (read ? setOutRect : setInRect)(kEmpty);
    (read ? setInRect : setOutRect)(rect);
    (read ? record->inLoPlane : record->outLoPlane) = loPlane;
    (read ? record->inHiPlane : record->outHiPlane) = hiPlane;
}

// Some hosts leave the column bytes 0: the step is then the number of
// planes asked for.
template <bool read>
HostTile granted(int16 planeCount) {
    const FilterRecord* record = currentFilterRecord;
    const int32 columnBytes = read ? record->inColumnBytes : record->outColumnBytes;
    return HostTile{
        static_cast<uint8_t*>(read ? const_cast<void*>(record->inData) : record->outData),
        read ? getInRect() : getOutRect(),
        read ? record->inRowBytes : record->outRowBytes,
        columnBytes != 0 ? columnBytes : planeCount,
        0,
        0};
}

void interleavedPass(bool read) {
    FilterRecord* record = currentFilterRecord;
    const int16 hintHeight = read ? record->inTileHeight : record->outTileHeight;
    const int16 hintWidth = read ? record->inTileWidth : record->outTileWidth;
    if (hintHeight < 0 || hintWidth < 0 || record->advanceState == nullptr) {
        setHostResult(filterBadParameters);
        return;
    }
    const VRect area = requestArea();
    const TileGrid grid{area, tileSide(hintHeight, int64_t(area.bottom) - area.top),
                        tileSide(hintWidth, int64_t(area.right) - area.left)};
    const int16 planeCount = record->filterCase <= 2 ? record->planes : record->outLayerPlanes;
    const int16 planes = std::min<int16>(planeCount, 3);
    const bool requests = planes > 0 && tileRowCount(grid) > 0 && area.right > area.left;
    WalkEnd end = WalkEnd::completed;
    if (planes > 0) {
        TransferProgress progress{0, tileRowCount(grid)};
        const TileExchange exchange{read ? ask<true> : ask<false>,
                                    read ? granted<true> : granted<false>, 0, int16(planes - 1),
                                    read};
        end = walkTiles(grid, exchange, progress);
        if (end == WalkEnd::failed) {
            return;
        }
    }
    if (read) {
        setInRect(kEmpty);
        return;
    }
    setOutRect(kEmpty);
    // Some hosts copy a tile back only at the next request: one more, for
    // nothing, so that the last tile reaches the document.
    if (requests) {
        const int16 code = record->advanceState();
        if (code != noErr && end != WalkEnd::cancelled) {
            setHostResult(code);
        }
    }
}

}  // namespace

void readInterleaved() {
    interleavedPass(true);
}

void writeInterleaved() {
    interleavedPass(false);
}
