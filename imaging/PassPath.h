// The implementations of one iteration (PassKernels.h) and the choice among
// them. The fastest one the processor offers is used; tests and benchmarks
// may choose another.
#pragma once

#include <cstdint>

#include "imaging/PassKernels.h"

enum class PassPath { scalar, sse2, avx2, avx512, wasmSimd };
bool passPathAvailable(PassPath path);
// Whether the path has its own versions for three-byte pixels (the others
// give such jobs to the plain version, which is far slower than they are
// over four-byte pixels).
bool passPathTakesThreeBytes(PassPath path);
// Any thread may ask at any time, several at once.
PassPath currentPassPath();
// Returns false (and changes nothing) for a path the processor lacks. For
// tests and benchmarks, while no run is going on.
bool selectPassPath(PassPath path);

// One iteration over job.region on the given path (which must be available).
void everyNeighbourOn(PassPath path, const PassJob& job);
// The same by chance, from the upper word; returns the word after the
// region's draws. The vector paths need a jumpable word.
uint32_t byChanceOn(PassPath path, const PassJob& job, uint32_t upperWord);
// The same over pieces of rows, row r starting at rowWords[r]
// (byChanceRowsScalar).
void byChanceRowsOn(PassPath path, const PassJob& job, const uint32_t* rowWords);
