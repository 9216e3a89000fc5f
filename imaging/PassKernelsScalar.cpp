// The plain version: one pixel and one channel at a time.
#include "imaging/PassKernels.h"

#include <cstddef>

#include "imaging/RandomGenerator.h"

namespace {

// Offsets in bytes of the eight neighbours in visiting order, for a row
// stride and a pixel's bytes.
void neighbourOffsets(std::size_t stride, uint32_t pixel, intptr_t offsets[8]) {
    // The strides go signed before negation, since an unsigned minus would wrap to a huge offset.
    // With stride 400 and 4-byte pixels the table is -404, -400, -396, -4, 4, 396, 400, 404.
    const intptr_t s = static_cast<intptr_t>(stride);
    const intptr_t p = static_cast<intptr_t>(pixel);
    const intptr_t table[8] = {-s - p, -s, -s + p, -p, p, s - p, s, s + p};
    for (int j = 0; j < 8; ++j) {
        offsets[j] = table[j];
    }
}

// Writes bytes 0..2 of *out from the centre and the neighbours whose bit is
// set in `taking` (bit j for neighbour j).
void updatePixel(const uint8_t* centre, const intptr_t offsets[8], unsigned taking, bool light,
                 uint8_t* out) {
    unsigned extreme[3];
    // Each extreme starts at the value no neighbour can be beyond, so with `taking` 0 neither test
    // below succeeds and the centre is copied unchanged.
    for (unsigned& e : extreme) {
        e = light ? 0u : 255u;
    }
    for (int j = 0; j < 8; ++j) {
        if ((taking & (1u << j)) == 0) {
            continue;
        }
        const uint8_t* neighbour = centre + offsets[j];
        for (int channel = 0; channel < 3; ++channel) {
            const unsigned v = neighbour[channel];
            if (light ? v > extreme[channel] : v < extreme[channel]) {
                extreme[channel] = v;
            }
        }
    }
    // A channel moves by one at most: for light, centre 100 and extreme 180 give 101. The strict
    // comparisons also keep the byte from wrapping, as 255 is never below an extreme and 0 never
    // above one.
    for (int channel = 0; channel < 3; ++channel) {
        const unsigned c = centre[channel];
        if (light && c < extreme[channel]) {
            out[channel] = static_cast<uint8_t>(c + 1);
        } else if (!light && extreme[channel] < c) {
            out[channel] = static_cast<uint8_t>(c - 1);
        } else {
            out[channel] = static_cast<uint8_t>(c);
        }
    }
}

// `job.source` points at row `sourceRow`, not row 0, while x counts from the start of the row.
const uint8_t* sourcePixel(const PassJob& job, uint32_t x, uint32_t y) {
    return job.source + size_t(y - job.sourceRow) * job.sourceStride +
           size_t(x) * bytesPerPixel(job.format);
}

uint8_t* destinationPixel(const PassJob& job, uint32_t x, uint32_t y) {
    return job.destination + size_t(y - job.destinationRow) * job.destinationStride +
           size_t(x) * bytesPerPixel(job.format);
}

// Calls `decide` exactly once per pixel in raster order, which byChanceScalar relies on to keep
// its draws in sequence.
template <typename Decide>
void forEachPixel(const PassJob& job, Decide decide) {
    intptr_t offsets[8];
    neighbourOffsets(job.sourceStride, bytesPerPixel(job.format), offsets);
    for (uint32_t y = job.region.top; y < job.region.bottom; ++y) {
        for (uint32_t x = job.region.left; x < job.region.right; ++x) {
            updatePixel(sourcePixel(job, x, y), offsets, decide(), job.light,
                        destinationPixel(job, x, y));
        }
    }
}

}  // namespace

// One pixel with a ready mask; the vector code's byCodeSpan uses it for row pieces shorter than a
// block.
void updatePixel(const PassJob& job, uint32_t x, uint32_t y, unsigned taking) {
    intptr_t offsets[8];
    neighbourOffsets(job.sourceStride, bytesPerPixel(job.format), offsets);
    updatePixel(sourcePixel(job, x, y), offsets, taking, job.light, destinationPixel(job, x, y));
}

void everyNeighbourScalar(const PassJob& job) {
    forEachPixel(job, [] { return 0xFFu; });
}

uint32_t byChanceScalar(const PassJob& job, uint32_t upperWord) {
    // Captured by reference, so the state runs on from pixel to pixel and the word returned is the
    // one after eight draws per pixel.
    forEachPixel(job, [&upperWord] {
        unsigned taking = 0;
        for (int j = 0; j < 8; ++j) {
            upperWord = stepRandomWord(upperWord, kUpperMultiplier);
            // The drawn value's bits 30 and 31 are bits 14 and 15 of the word.
            if ((upperWord & 0xC000u) == 0) {
                taking |= 1u << j;
            }
        }
        return taking;
    });
    return upperWord;
}

void byChanceRowsScalar(const PassJob& job, const uint32_t* rowWords) {
    PassJob row = job;
    for (uint32_t y = job.region.top; y < job.region.bottom; ++y) {
        // Only the region narrows; `sourceRow` and `destinationRow` stay, so addresses still come
        // out right. Each row restarts from its own word, and the word returned is dropped.
        row.region.top = y;
        row.region.bottom = y + 1;
        byChanceScalar(row, rowWords[y - job.region.top]);
    }
}

unsigned takingFromCode(unsigned code) {
    unsigned taking = 0;
    for (int j = 0; j < 8; ++j) {
        // A neighbour takes part when both its bits are 0: code 0xFFFC gives mask 0x01, code 0
        // gives 0xFF.
        if (((code >> (2 * j)) & 3u) == 0) {
            taking |= 1u << j;
        }
    }
    return taking;
}
