// How the filter stage cuts a file's image into pieces, and the threads it
// takes for them.
//
// Tiles of 128 x 128, which libvips' threads take in turn, cost the least
// margin (Light 8 Dark 8, 24 MP: 1.6 times a tile's pixels read, where a
// strip of 16 rows reads three times its rows), so they are the fastest
// where the filter's work is the pace (an uncompressed TIFF) or the decoder
// is slow enough for any pieces (PNG). A JPEG's sequential decoder is the
// pace, and libvips' threads take turns at it for each tile: strips of 16
// rows, taken in the order the saver writes them on no more threads than
// keep pace with the decoder (stageThreads), run at the decoder's own pace
// (method 1: 1.0 times `vips copy` against 1.35 with tiles) in the same
// memory. A cache asking the stage for taller strips would compute each on
// one thread while the others wait for it. One thread: tall strips, whose
// margins cost least on one thread (the widest reach costs half what tiles
// do).
#pragma once

#include "library/kelvorin.h"

enum class StagePieces {
    tallStrips,  // one thread a file: strips of many rows, one at a time
    strips,      // strips of 16 rows on the threads that keep pace with a JPEG decoder
    tiles,       // tiles of 128 x 128 on every thread, whose margins cost least
};

// The threads a file needs so that its filter keeps pace with a JPEG
// decoder and the encoder, for these settings: more only hold scratch and
// take turns at the decoder.
unsigned stageThreads(const kelvorin_settings& filter);

// The pieces for a file on `threads` threads, decoded by libvips' JPEG
// loader or not.
StagePieces stagePieces(unsigned threads, bool jpeg, const kelvorin_settings& filter);

// The rows of a tall strip, which one thread computes at once.
int tallStripHeight(const kelvorin_settings& filter);
