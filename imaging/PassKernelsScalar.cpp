// The plain version: one pixel and one channel at a time.
#include "imaging/PassKernels.h"

#include <cstddef>

#include "imaging/RandomGenerator.h"

namespace {

// Offsets of the eight neighbours in visiting order, for a row stride.
void neighbourOffsets(uint32_t stride, intptr_t offsets[8]) {
    const intptr_t s = static_cast<intptr_t>(stride);
    const intptr_t table[8] = {-s - 1, -s, -s + 1, -1, 1, s - 1, s, s + 1};
    for (int j = 0; j < 8; ++j) {
        offsets[j] = table[j];
    }
}

// Writes bytes 0..2 of *out from the centre and the neighbours whose bit is
// set in `taking` (bit j for neighbour j).
void updatePixel(const uint8_t* centre, const intptr_t offsets[8], unsigned taking, bool light,
                 uint8_t* out) {
    unsigned extreme[3];
    for (unsigned& e : extreme) {
        e = light ? 0u : 255u;
    }
    for (int j = 0; j < 8; ++j) {
        if ((taking & (1u << j)) == 0) {
            continue;
        }
        const uint8_t* neighbour = centre + offsets[j] * 4;
        for (int channel = 0; channel < 3; ++channel) {
            const unsigned v = neighbour[channel];
            if (light ? v > extreme[channel] : v < extreme[channel]) {
                extreme[channel] = v;
            }
        }
    }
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

template <typename Decide>
void forEachPixel(const PassJob& job, Decide decide) {
    intptr_t offsets[8];
    neighbourOffsets(job.sourceStride, offsets);
    const uint8_t* source = reinterpret_cast<const uint8_t*>(job.source);
    uint8_t* destination = reinterpret_cast<uint8_t*>(job.destination);
    for (uint32_t y = job.region.top; y < job.region.bottom; ++y) {
        for (uint32_t x = job.region.left; x < job.region.right; ++x) {
            const size_t from = (size_t(y - job.sourceRow) * job.sourceStride + x) * 4;
            const size_t to = (size_t(y - job.destinationRow) * job.destinationStride + x) * 4;
            updatePixel(source + from, offsets, decide(), job.light, destination + to);
        }
    }
}

}  // namespace

void updatePixel(const PassJob& job, uint32_t x, uint32_t y, unsigned taking) {
    intptr_t offsets[8];
    neighbourOffsets(job.sourceStride, offsets);
    const size_t from = (size_t(y - job.sourceRow) * job.sourceStride + x) * 4;
    const size_t to = (size_t(y - job.destinationRow) * job.destinationStride + x) * 4;
    updatePixel(reinterpret_cast<const uint8_t*>(job.source) + from, offsets, taking, job.light,
                reinterpret_cast<uint8_t*>(job.destination) + to);
}

void everyNeighbourScalar(const PassJob& job) {
    forEachPixel(job, [] { return 0xFFu; });
}

uint32_t byChanceScalar(const PassJob& job, uint32_t upperWord) {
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
        row.region.top = y;
        row.region.bottom = y + 1;
        byChanceScalar(row, rowWords[y - job.region.top]);
    }
}

unsigned takingFromCode(unsigned code) {
    unsigned taking = 0;
    for (int j = 0; j < 8; ++j) {
        if (((code >> (2 * j)) & 3u) == 0) {
            taking |= 1u << j;
        }
    }
    return taking;
}
