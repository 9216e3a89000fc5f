// The walk over a grid of tiles that both transfers take: one request per
// tile through advanceState, the copy of what the host grants between its
// bytes and documentBuffer, progress and the cancel test once per tile row.
// Each kind of host hands the walk how a tile is asked for and where the
// host puts it.
#pragma once

#include <cstdint>

#include "host/HostAbi.h"

// One tile as the host handed it over: planes loPlane to hiPlane interleaved,
// the samples of a pixel `columnBytes` apart, rows `rowBytes` apart.
struct HostTile {
    uint8_t* data;
    VRect rect;
    int32 rowBytes;
    int32 columnBytes;
    int16 loPlane;
    int16 hiPlane;
};

// How one kind of host is asked for a tile and where it puts it.
struct TileExchange {
    // Sets the host's fields that ask for `rect`, planes loPlane to hiPlane.
    void (*ask)(const VRect& rect, int16 loPlane, int16 hiPlane);
    // The tile as the host holds it after advanceState (planes not set).
    HostTile (*granted)(int16 planeCount);
    int16 loPlane;
    int16 hiPlane;
    bool toBuffer;  // the read pass: the host's bytes into documentBuffer
};

struct TileGrid {
    VRect area;
    int64_t tileHeight;  // above 0
    int64_t tileWidth;   // above 0
};

// Progress of one pass, which may take several walks: tile rows done so far
// and in all.
struct TransferProgress {
    int64_t done;
    int64_t total;
};

enum class WalkEnd { completed, cancelled, failed };

int64_t tileRowCount(const TileGrid& grid);

// Requests every tile of the grid, rows top to bottom, tiles left to right.
// Only the part of a request inside documentBuffer is copied, and only when
// the host's grant covers it; a grant that does not, or data that cannot
// hold it, ends the walk with filterBadParameters before anything of that
// tile is copied. A host's error code ends it too (left in the result word);
// a cancel sets userCanceledErr.
WalkEnd walkTiles(const TileGrid& grid, const TileExchange& exchange, TransferProgress& progress);

// Copy `part` (inside tile.rect and inside documentBuffer) of planes 0 to 2
// between the host's tile and documentBuffer: plane 0 is a pixel's byte 2
// (red), plane 1 byte 1, plane 2 byte 0; planes 3 and above are left alone.
void copyTileToBuffer(const HostTile& tile, const VRect& part);
void copyTileToHost(const HostTile& tile, const VRect& part);
