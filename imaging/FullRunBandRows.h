// Where a band of a full run keeps its rows: the layout of the one block of
// scratch each band has. The plan (FullRunPlan.h) holds one of these a band.
#pragma once

#include <cstddef>
#include <cstdint>

// Where a band keeps the rows of the odd levels of a batch (level j of a
// batch is the image after j of its iterations; even levels are in the
// image itself). Each block holds columns region.left - 1 to region.right
// (the plan's 0 to rowPixels - 1) of its rows, one after the other.
struct FullRunBandRows {
    // The rows of the band's sweep: row y in slot y % ringRows, at row
    // 1 + slot of the block; block row 0 repeats slot ringRows - 1 and
    // block row ringRows + 1 repeats slot 0, so that any ringRows
    // consecutive rows, and the row on each side of them, lie one after the
    // other. After the sweep it still holds the band's last rows, for the
    // boundary below.
    uint8_t* ring;
    // Bands after the first: rows bandTop - 1 to bandTop + depth - 1 (depth
    // + 1 rows), the band's first rows as its sweep left them, for the
    // boundary above. Null for the first band.
    uint8_t* edge;
    // The by-chance codes' room of the vector paths (kByChanceCodes,
    // 16-byte aligned); null where none is needed.
    uint16_t* codes;
    std::size_t bytes;  // of the whole block, which starts at ring
};
