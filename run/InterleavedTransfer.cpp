#include "run/InterleavedTransfer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "host/Coordinates.h"
#include "host/HostState.h"
#include "run/DocumentBuffer.h"

namespace {

constexpr VRect kEmpty{0, 0, 0, 0};

// Byte of a pixel that holds plane k of a request starting at plane 0.
constexpr int kPixelByte[3] = {2, 1, 0};

// One tile as the host handed it over: `planes` interleaved samples per
// pixel, `columnBytes` apart, rows `rowBytes` apart.
struct HostTile {
    uint8_t* data;
    VRect rect;
    int32 rowBytes;
    int32 columnBytes;
    int16 planes;
};

template <bool toBuffer>
void copyTile(const HostTile& tile) {
    const int64_t top = std::max<int64_t>(tile.rect.top, 0);
    const int64_t left = std::max<int64_t>(tile.rect.left, 0);
    const int64_t bottom = std::min<int64_t>(tile.rect.bottom, documentBuffer.height);
    const int64_t right = std::min<int64_t>(tile.rect.right, documentBuffer.width);
    if (bottom <= top || right <= left || documentBuffer.pixels == nullptr) {
        return;
    }
    const int64_t firstByte =
        (top - tile.rect.top) * tile.rowBytes + (left - tile.rect.left) * tile.columnBytes;
    for (int64_t y = top; y < bottom; ++y) {
        uint8_t* hostPixel = tile.data + firstByte + (y - top) * tile.rowBytes;
        uint8_t* pixel = reinterpret_cast<uint8_t*>(documentBuffer.pixels +
                                                    size_t(y) * documentBuffer.width + left);
        for (int64_t x = left; x < right; ++x) {
            for (int16 k = 0; k < tile.planes; ++k) {
                if (toBuffer) {
                    pixel[kPixelByte[k]] = hostPixel[k];
                } else {
                    hostPixel[k] = pixel[kPixelByte[k]];
                }
            }
            hostPixel += tile.columnBytes;
            pixel += 4;
        }
    }
}

// A side of the grid's tiles: the host's hint, or the rectangle's own extent
// up to kOwnTileSide when the hint is 0.
int64_t tileSide(int16 hint, int64_t extent) {
    if (hint != 0) {
        return hint;
    }
    return std::max<int64_t>(std::min<int64_t>(extent, kOwnTileSide), 1);
}

int32 clampToInt32(int64_t value) {
    return static_cast<int32>(std::min<int64_t>(std::max<int64_t>(value, INT32_MIN), INT32_MAX));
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

// Whether the tile the host handed over can be copied; the result word says
// why not. A row shorter than the rectangle's row would make rows overlap.
bool describeTile(bool read, int16 planes, HostTile& tile) {
    FilterRecord* record = currentFilterRecord;
    tile.rect = read ? getInRect() : getOutRect();
    tile.data = read ? static_cast<uint8_t*>(const_cast<void*>(record->inData))
                     : static_cast<uint8_t*>(record->outData);
    tile.rowBytes = read ? record->inRowBytes : record->outRowBytes;
    const int32 columnBytes = read ? record->inColumnBytes : record->outColumnBytes;
    // Some hosts leave the column bytes 0: the step is then the number of
    // planes asked for.
    tile.columnBytes = columnBytes != 0 ? columnBytes : planes;
    tile.planes = planes;
    const int64_t rows = int64_t(tile.rect.bottom) - tile.rect.top;
    const int64_t columns = int64_t(tile.rect.right) - tile.rect.left;
    if (rows <= 0 || columns <= 0) {
        return true;
    }
    if (tile.data == nullptr || tile.columnBytes < planes ||
        int64_t(tile.rowBytes) < columns * tile.columnBytes) {
        setHostResult(filterBadParameters);
        return false;
    }
    return true;
}

template <bool read>
void interleavedPass() {
    FilterRecord* record = currentFilterRecord;
    const int16 hintHeight = read ? record->inTileHeight : record->outTileHeight;
    const int16 hintWidth = read ? record->inTileWidth : record->outTileWidth;
    if (hintHeight < 0 || hintWidth < 0 || record->advanceState == nullptr) {
        setHostResult(filterBadParameters);
        return;
    }
    const VRect area = requestArea();
    const int64_t height = int64_t(area.bottom) - area.top;
    const int64_t width = int64_t(area.right) - area.left;
    const int64_t th = tileSide(hintHeight, height);
    const int64_t tw = tileSide(hintWidth, width);
    const int16 planeCount = record->filterCase <= 2 ? record->planes : record->outLayerPlanes;
    const int16 planes = std::min<int16>(planeCount, 3);
    const int64_t tileRows = planes > 0 ? (height + th - 1) / th : 0;
    const int64_t tileCols = (width + tw - 1) / tw;
    const int32 total = clampToInt32(tileRows);
    bool requested = false;
    bool cancelled = false;

    for (int64_t r = 0; r < tileRows && !cancelled; ++r) {
        const int64_t top = area.top + r * th;
        const int64_t bottom = std::min<int64_t>(top + th, area.bottom);
        for (int64_t k = 0; k < tileCols; ++k) {
            const int64_t left = area.left + k * tw;
            const int64_t right = std::min<int64_t>(left + tw, area.right);
            const VRect rect{int32(top), int32(left), int32(bottom), int32(right)};
            if (read) {
                setOutRect(kEmpty);
                setInRect(rect);
                record->inLoPlane = 0;
                record->inHiPlane = int16(planes - 1);
            } else {
                setInRect(kEmpty);
                setOutRect(rect);
                record->outLoPlane = 0;
                record->outHiPlane = int16(planes - 1);
            }
            requested = true;
            const int16 code = record->advanceState();
            setHostResult(code);
            if (code != noErr) {
                return;
            }
            HostTile tile;
            if (!describeTile(read, planes, tile)) {
                return;
            }
            copyTile<read>(tile);
        }
        if (record->progressProc != nullptr) {
            record->progressProc(clampToInt32(r + 1), total);
        }
        if (record->abortProc != nullptr && record->abortProc()) {
            setHostResult(userCanceledErr);
            cancelled = true;
        }
    }
    if (read) {
        setInRect(kEmpty);
        return;
    }
    setOutRect(kEmpty);
    // Some hosts copy a tile back only at the next request: one more, for
    // nothing, so that the last tile reaches the document.
    if (requested) {
        const int16 code = record->advanceState();
        if (code != noErr && !cancelled) {
            setHostResult(code);
        }
    }
}

}  // namespace

void readInterleaved() {
    interleavedPass<true>();
}

void writeInterleaved() {
    interleavedPass<false>();
}
