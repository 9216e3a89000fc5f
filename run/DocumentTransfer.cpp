#include "run/DocumentTransfer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "host/Coordinates.h"
#include "host/HostState.h"
#include "run/DocumentBuffer.h"
#include "run/InterleavedTransfer.h"

namespace {

// Byte of a pixel that holds plane p: red, green, blue; none for p >= 3.
int pixelByteOfPlane(int16 plane) {
    switch (plane) {
        case 0:
            return 2;
        case 1:
            return 1;
        case 2:
            return 0;
        default:
            return -1;
    }
}

// The part of a host rectangle that lies inside documentBuffer, with the
// offset of its first byte in the host's data.
struct TileSpan {
    uint32_t top, left, rows, columns;
    int64_t hostOffset;
};

bool clipToBuffer(const VRect& r, int32 rowBytes, TileSpan& span) {
    const int64_t top = std::max<int64_t>(r.top, 0);
    const int64_t left = std::max<int64_t>(r.left, 0);
    const int64_t bottom = std::min<int64_t>(r.bottom, documentBuffer.height);
    const int64_t right = std::min<int64_t>(r.right, documentBuffer.width);
    if (bottom <= top || right <= left || documentBuffer.pixels == nullptr) {
        return false;
    }
    span.top = static_cast<uint32_t>(top);
    span.left = static_cast<uint32_t>(left);
    span.rows = static_cast<uint32_t>(bottom - top);
    span.columns = static_cast<uint32_t>(right - left);
    span.hostOffset = (top - r.top) * int64_t(rowBytes) + (left - r.left);
    return true;
}

template <bool toBuffer>
void copyTile(uint8_t* host, const VRect& rect, int32 outRowBytes, int16 plane) {
    const int byteIndex = pixelByteOfPlane(plane);
    TileSpan span;
    if (byteIndex < 0 || host == nullptr || !clipToBuffer(rect, outRowBytes, span)) {
        return;
    }
    for (uint32_t i = 0; i < span.rows; ++i) {
        uint8_t* hostRow = host + span.hostOffset + int64_t(i) * outRowBytes;
        uint8_t* pixelRow =
            reinterpret_cast<uint8_t*>(documentBuffer.pixels +
                                       size_t(span.top + i) * documentBuffer.width + span.left) +
            byteIndex;
        for (uint32_t j = 0; j < span.columns; ++j) {
            if (toBuffer) {
                pixelRow[size_t(j) * 4] = hostRow[j];
            } else {
                hostRow[j] = pixelRow[size_t(j) * 4];
            }
        }
    }
}

// Whether the host left data for the part of rect inside the buffer.
bool hostDataMissing(const VRect& rect) {
    TileSpan span;
    return currentFilterRecord->outData == nullptr &&
           clipToBuffer(rect, currentFilterRecord->outRowBytes, span);
}

// A row shorter than the rectangle's would make rows overlap, and the last
// rows run past the host's buffer.
bool rowsOverlap(const VRect& rect) {
    const int64_t rows = int64_t(rect.bottom) - rect.top;
    const int64_t columns = int64_t(rect.right) - rect.left;
    return rows > 0 && columns > 0 && int64_t(currentFilterRecord->outRowBytes) < columns;
}

int32 clampToInt32(int64_t value) {
    return static_cast<int32>(std::min<int64_t>(std::max<int64_t>(value, INT32_MIN), INT32_MAX));
}

// Number of tiles of size `tile` over `size`, truncating toward zero; at
// least 0. Counted in 64 bits, so grids of any size are walked.
int64_t tileCount(int64_t size, int64_t tile) {
    return std::max<int64_t>((size + tile - 1) / tile, 0);
}

template <bool read>
void transferPass() {
    FilterRecord* record = currentFilterRecord;
    const int64_t th = record->outTileHeight;
    const int64_t tw = record->outTileWidth;
    // A tile size of 0 or below cannot cover the rectangle.
    if (th <= 0 || tw <= 0 || record->advanceState == nullptr) {
        setHostResult(filterBadParameters);
        return;
    }
    const VRect filter = getFilterRect();
    const int64_t tileRows = tileCount(int64_t(filter.bottom) - filter.top, th);
    const int64_t tileCols = tileCount(int64_t(filter.right) - filter.left, tw);
    const int16 planeCount = record->filterCase <= 2 ? record->planes : record->outLayerPlanes;
    const int32 total = clampToInt32(int64_t(planeCount) * tileRows);
    int64_t done = 0;

    for (int16 plane = 0; plane < planeCount; ++plane) {
        record->outLoPlane = plane;
        record->outHiPlane = plane;
        for (int64_t r = 0; r < tileRows; ++r) {
            const int64_t top = filter.top + r * th;
            const int64_t bottom = std::min<int64_t>(top + th, filter.bottom);
            for (int64_t k = 0; k < tileCols; ++k) {
                const int64_t left = filter.left + k * tw;
                const int64_t right = std::min<int64_t>(left + tw, filter.right);
                setOutRect(VRect{int32(top), int32(left), int32(bottom), int32(right)});
                const int16 code = record->advanceState();
                setHostResult(code);
                if (code != noErr) {
                    return;
                }
                const VRect granted = getOutRect();
                if (hostDataMissing(granted) || rowsOverlap(granted)) {
                    // The host reported success but handed over no data, or
                    // data whose rows do not fit their length.
                    setHostResult(filterBadParameters);
                    return;
                }
                if (read) {
                    copyTileToBuffer(record->outData, granted, record->outRowBytes, plane);
                } else {
                    copyTileToHost(record->outData, granted, record->outRowBytes, plane);
                }
            }
            ++done;
            if (record->progressProc != nullptr) {
                record->progressProc(clampToInt32(done), total);
            }
            if (record->abortProc != nullptr && record->abortProc()) {
                setHostResult(userCanceledErr);
                setOutRect(VRect{0, 0, 0, 0});
                return;
            }
        }
    }
    setOutRect(VRect{0, 0, 0, 0});
}

}  // namespace

void copyTileToBuffer(const void* outData, const VRect& rect, int32 outRowBytes, int16 plane) {
    copyTile<true>(static_cast<uint8_t*>(const_cast<void*>(outData)), rect, outRowBytes, plane);
}

void copyTileToHost(void* outData, const VRect& rect, int32 outRowBytes, int16 plane) {
    copyTile<false>(static_cast<uint8_t*>(outData), rect, outRowBytes, plane);
}

// Hosts without a basic suite take the interleaved transfer; the others get
// one plane per request.
void readDocument() {
    if (basicSuite == nullptr) {
        readInterleaved();
        return;
    }
    transferPass<true>();
}

void writeDocument() {
    if (basicSuite == nullptr) {
        writeInterleaved();
        return;
    }
    transferPass<false>();
}
