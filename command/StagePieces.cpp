#include "command/StagePieces.h"

#include <algorithm>

unsigned stageThreads(const kelvorin_settings& filter) {
    // Measured on a 24 MP JPEG with AVX2 (15 processors): at Light 8 Dark 8
    // method 1 keeps pace with the decoder on 4 threads and method 2, some
    // four times the work, on 8; the work follows light + dark. Two threads
    // beside the filter's are the decoder's and the encoder's.
    const int cost = (filter.light + filter.dark) * (filter.method == 2 ? 3 : 1);
    return 2 + static_cast<unsigned>((cost + 7) / 8);
}

StagePieces stagePieces(unsigned threads, bool jpeg, const kelvorin_settings& filter) {
    if (threads <= 1) {
        return StagePieces::tallStrips;
    }
    return jpeg && threads >= stageThreads(filter) ? StagePieces::strips : StagePieces::tiles;
}

int tallStripHeight(const kelvorin_settings& filter) {
    // Tall, so that the rows above and below it that the iterations reach
    // (light + dark + 1 each side) are a small share of the work, and no
    // taller, so that the rows of its iterations stay in cache (measured on
    // 6000-pixel rows: 128 rows for a reach of 17, some 400 for 65). A
    // multiple of libvips' strips of 16.
    const int reach = filter.light + filter.dark + 1;
    return std::max(128, (6 * reach + 15) / 16 * 16);
}
