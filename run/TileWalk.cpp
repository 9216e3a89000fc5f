#include "run/TileWalk.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "host/HostState.h"
#include "run/DocumentBuffer.h"

namespace {

int32 clampToInt32(int64_t value) {
    return static_cast<int32>(std::min<int64_t>(std::max<int64_t>(value, INT32_MIN), INT32_MAX));
}

// Number of tiles of size `tile` (above 0) over `size`; 0 for sizes of 0 or
// below. Counted in 64 bits, so grids of any size are walked.
int64_t tileCount(int64_t size, int64_t tile) {
    return std::max<int64_t>((size + tile - 1) / tile, 0);
}

// The part of a request that lies inside documentBuffer; false when there is
// none.
bool partInBuffer(const VRect& request, VRect& part) {
    const int64_t top = std::max<int64_t>(request.top, 0);
    const int64_t left = std::max<int64_t>(request.left, 0);
    const int64_t bottom = std::min<int64_t>(request.bottom, documentBuffer.height);
    const int64_t right = std::min<int64_t>(request.right, documentBuffer.width);
    if (bottom <= top || right <= left || documentBuffer.pixels == nullptr) {
        return false;
    }
    part = VRect{int32(top), int32(left), int32(bottom), int32(right)};
    return true;
}

bool covers(const VRect& outer, const VRect& inner) {
    return outer.top <= inner.top && outer.left <= inner.left && outer.bottom >= inner.bottom &&
           outer.right >= inner.right;
}

// Whether the host's tile holds `part`: a grant that covers it, with data,
// pixels and rows that do not overlap (a row shorter than the granted
// rectangle's would make the last rows run past the host's buffer), and the
// farthest byte of `part` within the process's address space (the products
// of the host's sizes are made in 64 bits, where they cannot wrap, and
// checked against what a pointer offset can hold).
bool tileHolds(const HostTile& tile, const VRect& part) {
    const int64_t planeCount = int64_t(tile.hiPlane) - tile.loPlane + 1;
    const int64_t columns = int64_t(tile.rect.right) - tile.rect.left;
    if (!covers(tile.rect, part) || tile.data == nullptr || tile.columnBytes < planeCount ||
        int64_t(tile.rowBytes) < columns * tile.columnBytes) {
        return false;
    }
    const int64_t lastRow = (int64_t(part.bottom) - 1 - tile.rect.top) * tile.rowBytes;
    const int64_t rowEnd = (int64_t(part.right) - tile.rect.left) * tile.columnBytes;
    return uint64_t(lastRow) + uint64_t(rowEnd) <= uint64_t(PTRDIFF_MAX);
}

template <bool toBuffer>
void copyTile(const HostTile& tile, const VRect& part) {
    const int16 lastPlane = std::min<int16>(tile.hiPlane, 2);
    // Within the address space: tileHolds has checked the farthest byte.
    const std::ptrdiff_t columnOffset =
        std::ptrdiff_t((int64_t(part.left) - tile.rect.left) * tile.columnBytes);
    for (int64_t y = part.top; y < part.bottom; ++y) {
        uint8_t* hostPixel =
            tile.data + std::ptrdiff_t((y - tile.rect.top) * int64_t(tile.rowBytes)) + columnOffset;
        uint8_t* pixel = reinterpret_cast<uint8_t*>(documentBuffer.pixels +
                                                    size_t(y) * documentBuffer.width + part.left);
        for (int64_t x = part.left; x < part.right; ++x) {
            for (int16 plane = tile.loPlane; plane <= lastPlane; ++plane) {
                uint8_t& hostByte = hostPixel[plane - tile.loPlane];
                uint8_t& pixelByte = pixel[2 - plane];
                if (toBuffer) {
                    pixelByte = hostByte;
                } else {
                    hostByte = pixelByte;
                }
            }
            hostPixel += tile.columnBytes;
            pixel += 4;
        }
    }
}

}  // namespace

int64_t tileRowCount(const TileGrid& grid) {
    return tileCount(int64_t(grid.area.bottom) - grid.area.top, grid.tileHeight);
}

void copyTileToBuffer(const HostTile& tile, const VRect& part) {
    copyTile<true>(tile, part);
}

void copyTileToHost(const HostTile& tile, const VRect& part) {
    copyTile<false>(tile, part);
}

WalkEnd walkTiles(const TileGrid& grid, const TileExchange& exchange, TransferProgress& progress) {
    FilterRecord* record = currentFilterRecord;
    const VRect& area = grid.area;
    const int64_t tileRows = tileRowCount(grid);
    const int64_t tileCols = tileCount(int64_t(area.right) - area.left, grid.tileWidth);
    const int16 planeCount = int16(exchange.hiPlane - exchange.loPlane + 1);

    for (int64_t r = 0; r < tileRows; ++r) {
        const int64_t top = area.top + r * grid.tileHeight;
        const int64_t bottom = std::min<int64_t>(top + grid.tileHeight, area.bottom);
        for (int64_t k = 0; k < tileCols; ++k) {
            const int64_t left = area.left + k * grid.tileWidth;
            const int64_t right = std::min<int64_t>(left + grid.tileWidth, area.right);
            const VRect request{int32(top), int32(left), int32(bottom), int32(right)};
            exchange.ask(request, exchange.loPlane, exchange.hiPlane);
            const int16 code = record->advanceState();
            setHostResult(code);
            if (code != noErr) {
                return WalkEnd::failed;
            }
            HostTile tile = exchange.granted(planeCount);
            tile.loPlane = exchange.loPlane;
            tile.hiPlane = exchange.hiPlane;
            // What the host grants beyond the request is neither read nor
            // written: outside a selection the document stays the host's.
            VRect part{0, 0, 0, 0};
            if (!partInBuffer(request, part)) {
                continue;
            }
            if (!tileHolds(tile, part)) {
                setHostResult(filterBadParameters);
                return WalkEnd::failed;
            }
            if (exchange.toBuffer) {
                copyTileToBuffer(tile, part);
            } else {
                copyTileToHost(tile, part);
            }
        }
        ++progress.done;
        if (record->progressProc != nullptr) {
            record->progressProc(clampToInt32(progress.done), clampToInt32(progress.total));
        }
        if (record->abortProc != nullptr && record->abortProc()) {
            setHostResult(userCanceledErr);
            return WalkEnd::cancelled;
        }
    }
    return WalkEnd::completed;
}
