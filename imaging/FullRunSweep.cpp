#include "imaging/FullRunSweep.h"

#include <cstddef>
#include <cstring>

#include "imaging/PassKernels.h"
#include "imaging/RandomGenerator.h"

namespace {

// Where the rows of one level lie: the image, a band's ring or a band's
// edge block.
enum class Place { image, ring, edge };

uint32_t smaller(uint32_t a, uint32_t b) {
    return a < b ? a : b;
}

uint32_t larger(uint32_t a, uint32_t b) {
    return a > b ? a : b;
}

uint8_t* imageRow(const FullRunPlan& plan, uint32_t y) {
    return plan.image + size_t(y) * plan.stride;
}

uint8_t* ringRow(const FullRunPlan& plan, unsigned band, uint32_t y) {
    return plan.rows[band].ring + (size_t(y % plan.ringRows) + 1) * plan.rowBytes();
}

uint8_t* edgeRow(const FullRunPlan& plan, unsigned band, uint32_t y) {
    return plan.rows[band].edge + size_t(y - (plan.bandTop[band] - 1)) * plan.rowBytes();
}

// Columns region.left - 1 to region.right (the plan's 0 to rowPixels - 1):
// all that the iterations read.
void copyColumns(const FullRunPlan& plan, uint8_t* to, const uint8_t* from) {
    std::memcpy(to, from, plan.rowBytes());
}

// The colour bytes of the region's pixels of a row; a four-byte pixel's
// byte 3 stays the image's.
void mergeIntoImage(const FullRunPlan& plan, uint8_t* to, const uint8_t* from) {
    if (plan.format == PixelFormat::threeBytes) {
        std::memcpy(to + size_t(plan.region.left) * 3, from + size_t(plan.region.left) * 3,
                    size_t(plan.region.width()) * 3);
        return;
    }
    for (uint32_t x = plan.region.left; x < plan.region.right; ++x) {
        uint32_t kept, computed;
        std::memcpy(&kept, to + size_t(x) * 4, 4);
        std::memcpy(&computed, from + size_t(x) * 4, 4);
        kept = (kept & 0xFF000000u) | (computed & 0x00FFFFFFu);
        std::memcpy(to + size_t(x) * 4, &kept, 4);
    }
}

// After ring rows top .. bottom - 1 (one stretch of slots) changed: the
// copies of slot 0 and of the last slot at the block's two ends.
void refreshRingEnds(const FullRunPlan& plan, unsigned band, uint32_t top, uint32_t bottom) {
    const uint32_t slots = plan.ringRows;
    uint8_t* ring = plan.rows[band].ring;
    if (top % slots == 0) {
        copyColumns(plan, ring + size_t(slots + 1) * plan.rowBytes(), ring + plan.rowBytes());
    }
    if ((bottom - 1) % slots == slots - 1) {
        copyColumns(plan, ring, ring + size_t(slots) * plan.rowBytes());
    }
}

void storeRingRow(const FullRunPlan& plan, unsigned band, uint32_t y, const uint8_t* from) {
    copyColumns(plan, ringRow(plan, band, y), from);
    refreshRingEnds(plan, band, y, y + 1);
}

// The first pixel of row y in a place, the row that pointer stands for,
// and the place's bytes from one row to the next.
struct RowsAt {
    uint8_t* pixels;
    uint32_t row;
    size_t stride;
};

RowsAt rowsAt(const FullRunPlan& plan, Place place, unsigned band, uint32_t y) {
    switch (place) {
        case Place::ring:
            return RowsAt{ringRow(plan, band, y), y, plan.rowBytes()};
        case Place::edge:
            return RowsAt{plan.rows[band].edge, plan.bandTop[band] - 1, plan.rowBytes()};
        default:
            return RowsAt{plan.image, 0, plan.stride};
    }
}

// One iteration over rows top .. bottom - 1 of the region, reading `from`
// and writing `to` (not both the image; `band` owns the ring or edge
// block; `codes` is the by-chance codes' room). A ring is taken in stretches that do not pass its
// last slot; its end copies make each stretch's rows, with one on either side, consecutive. With
// method 2 the upper word is the one at the first pixel and is left after the rows' draws.
void iterateRows(const FullRunPlan& plan, uint32_t iteration, uint32_t top, uint32_t bottom,
                 Place from, Place to, unsigned band, uint16_t* codes, uint32_t& upperWord) {
    const bool ring = from == Place::ring || to == Place::ring;
    uint32_t y = top;
    while (y < bottom) {
        const uint32_t end =
            ring ? smaller(bottom, y + (plan.ringRows - y % plan.ringRows)) : bottom;
        const RowsAt source = rowsAt(plan, from, band, y);
        const RowsAt destination = rowsAt(plan, to, band, y);
        const PassJob job{source.pixels,
                          destination.pixels,
                          source.stride,
                          destination.stride,
                          PassRegion{plan.region.left, y, plan.region.right, end},
                          iteration < plan.lightCount,
                          codes,
                          source.row,
                          destination.row,
                          plan.format};
        if (plan.byChance) {
            upperWord = byChanceOn(plan.path, job, upperWord);
        } else {
            everyNeighbourOn(plan.path, job);
        }
        if (to == Place::ring) {
            refreshRingEnds(plan, band, y, end);
        }
        y = end;
    }
}

// A band's block is new to the run: the worker that sweeps it first writes
// it page by page before the sweep. A first touch in the sweep itself, a
// read by the kernels before their write, would cost two faults a page (a
// shared zero page, then a copy), each stopping every worker's processor.
void touchBlock(const FullRunBandRows& rows) {
    constexpr size_t kPageBytes = 4096;
    unsigned char* block = reinterpret_cast<unsigned char*>(rows.ring);
    for (size_t at = 0; at < rows.bytes; at += kPageBytes) {
        block[at] = 0;
    }
}

// The upper word where the plain run's sequence stands at the first draw of
// `row` (first column of the region) in `iteration`.
uint32_t upperWordAt(const FullRunPlan& plan, uint32_t iteration, uint32_t row) {
    return plan.draws.at(iteration, plan.region.left, row);
}

// Level j of a batch (the image after j of its iterations) lies in the
// image for even j and in the bands' rows for odd j: iteration j reads one
// and writes the other.
Place readPlace(uint32_t j, Place rows) {
    return j % 2 == 0 ? Place::image : rows;
}
Place writePlace(uint32_t j, Place rows) {
    return j % 2 == 0 ? rows : Place::image;
}

}  // namespace

// A wavefront: each iteration computes the rows whose three source rows the
// one before has finished, so it runs one row behind it, and a ring of
// depth + stepRows + 3 rows holds every odd level's rows still to be read.
// Writing row y of iteration j overwrites level j - 1's row y in the same
// place, which only iteration j - 1's rows up to y + 1 read; those are
// done. Next to a neighbouring band iteration j stays j rows away from the
// boundary, whose rows the neighbour may still read as they were;
// fillBoundary fills them in. The band's first depth rows of the odd
// levels go to its edge block as they are done; its last ones stay in the
// ring. After a batch of an odd number of iterations the last level is in
// the ring: each row goes into the image once the last iteration no longer
// reads the image's row, except next to a boundary, where fillBoundary
// does it.
void sweepBand(const FullRunPlan& plan, uint32_t first, uint32_t end, unsigned band,
               unsigned worker, FullRunProgress& progress) {
    const uint32_t count = end - first;
    const bool shrinkTop = band > 0;
    const bool shrinkBottom = band + 1 < plan.bands;
    if (count == 0 || count > kMaxBatchDepth) {
        return;  // never: a batch holds 1 to kMaxBatchDepth iterations
    }
    const uint32_t bandTop = plan.bandTop[band];
    const uint32_t bandBottom = plan.bandTop[band + 1];
    const uint32_t last = count - 1;
    const uint32_t width = plan.region.width();
    uint32_t low[kMaxBatchDepth] = {}, high[kMaxBatchDepth] = {}, done[kMaxBatchDepth] = {},
             upperWord[kMaxBatchDepth] = {};
    for (uint32_t j = 0; j < count; ++j) {
        low[j] = bandTop + (shrinkTop ? j : 0);
        high[j] = bandBottom - (shrinkBottom ? j : 0);
        done[j] = low[j];
        if (plan.carriedUpper != nullptr) {
            upperWord[j] = *plan.carriedUpper;
        } else if (plan.byChance) {
            upperWord[j] = upperWordAt(plan, first + j, low[j]);
        }
    }
    if (first == 0) {
        touchBlock(plan.rows[band]);
    }
    // The rows next to the region, which never change, as the odd levels'
    // first and last rows read them.
    if (band == 0) {
        storeRingRow(plan, band, plan.region.top - 1, imageRow(plan, plan.region.top - 1));
    }
    // An odd batch: rows copyNext .. copyEnd - 1 go into the image here.
    const bool odd = count % 2 != 0;
    uint32_t copyNext = bandTop + (shrinkTop ? count : 0);
    const uint32_t copyEnd = bandBottom - (shrinkBottom ? count : 0);

    while (done[last] < high[last]) {
        for (uint32_t j = 0; j < count; ++j) {
            uint32_t limit;
            if (j == 0) {
                limit = smaller(done[0] + plan.stepRows, high[0]);
            } else if (done[j - 1] >= high[j - 1]) {
                limit = high[j];
            } else {
                limit = smaller(done[j - 1] - 1, high[j]);
            }
            if (limit <= done[j]) {
                continue;
            }
            if (j == 0) {
                // Rows new to the ring: their columns beside the region.
                const size_t pixel = plan.pixelBytes();
                const size_t left = size_t(plan.region.left - 1) * pixel;
                const size_t right = size_t(plan.region.right) * pixel;
                for (uint32_t y = done[0]; y < limit; ++y) {
                    const uint8_t* from = imageRow(plan, y);
                    uint8_t* to = ringRow(plan, band, y);
                    std::memcpy(to + left, from + left, pixel);
                    std::memcpy(to + right, from + right, pixel);
                }
            }
            iterateRows(plan, first + j, done[j], limit, readPlace(j, Place::ring),
                        writePlace(j, Place::ring), band, plan.rows[band].codes, upperWord[j]);
            if (j == 0 && limit == plan.region.bottom) {
                storeRingRow(plan, band, limit, imageRow(plan, limit));
            }
            if (shrinkTop && j % 2 == 0) {
                // Row bandTop + k of the edge is done after the last even
                // iteration that computes it: k or k - 1.
                const uint32_t from = larger(done[j], bandTop + j);
                const uint32_t to = smaller(limit, smaller(bandTop + j + 2, bandTop + count));
                for (uint32_t y = from; y < to; ++y) {
                    copyColumns(plan, edgeRow(plan, band, y), ringRow(plan, band, y));
                }
            }
            progress.add(worker, uint64_t(limit - done[j]) * width);
            done[j] = limit;
            if (odd && j == last) {
                // The image's row y is read by the last iteration up to its
                // row y + 1.
                const uint32_t ready = limit == high[last] ? copyEnd : smaller(limit - 1, copyEnd);
                for (; copyNext < ready; ++copyNext) {
                    mergeIntoImage(plan, imageRow(plan, copyNext), ringRow(plan, band, copyNext));
                }
            }
            if (progress.stopping()) {
                return;
            }
        }
    }
    if (plan.carriedUpper != nullptr) {
        *plan.carriedUpper = upperWord[last];
    }
}

// Iteration j of the batch, rows boundary - j .. boundary + j - 1, in order
// of j: the upper half in the upper band's ring, the lower half in the
// lower band's edge block, each with a copy of the other's row next to the
// boundary when the odd level is read. Boundaries are at least twice the
// depth apart, so workers at different boundaries touch different rows.
void fillBoundary(const FullRunPlan& plan, uint32_t first, uint32_t end, unsigned band,
                  unsigned worker, FullRunProgress& progress) {
    const unsigned upper = band - 1;
    const uint32_t boundary = plan.bandTop[band];
    const uint32_t count = end - first;
    uint16_t* codes = plan.rows[band].codes;
    for (uint32_t j = 1; j < count && !progress.stopping(); ++j) {
        uint32_t upperWord = plan.byChance ? upperWordAt(plan, first + j, boundary - j) : 0;
        if (j % 2 != 0) {
            storeRingRow(plan, upper, boundary, edgeRow(plan, band, boundary));
            copyColumns(plan, edgeRow(plan, band, boundary - 1),
                        ringRow(plan, upper, boundary - 1));
        }
        iterateRows(plan, first + j, boundary - j, boundary, readPlace(j, Place::ring),
                    writePlace(j, Place::ring), upper, codes, upperWord);
        iterateRows(plan, first + j, boundary, boundary + j, readPlace(j, Place::edge),
                    writePlace(j, Place::edge), band, codes, upperWord);
        progress.add(worker, uint64_t(2 * j) * plan.region.width());
    }
    if (count % 2 != 0 && !progress.stopping()) {
        for (uint32_t y = boundary - count; y < boundary; ++y) {
            mergeIntoImage(plan, imageRow(plan, y), ringRow(plan, upper, y));
        }
        for (uint32_t y = boundary; y < boundary + count; ++y) {
            mergeIntoImage(plan, imageRow(plan, y), edgeRow(plan, band, y));
        }
    }
}
