#include "imaging/WindowPasses.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "imaging/DrawPositions.h"
#include "imaging/PassKernels.h"
#include "imaging/PassPath.h"
#include "imaging/PixelMemory.h"
#include "imaging/SizeArithmetic.h"

namespace {

// `r` grown by `by` on each side, clipped to `within`; computed in 64 bits.
PassRegion grownWithin(const PassRegion& r, uint32_t by, const PassRegion& within) {
    const int64_t left = std::max<int64_t>(int64_t(r.left) - by, within.left);
    const int64_t top = std::max<int64_t>(int64_t(r.top) - by, within.top);
    const int64_t right = std::min<int64_t>(int64_t(r.right) + by, within.right);
    const int64_t bottom = std::min<int64_t>(int64_t(r.bottom) + by, within.bottom);
    if (right <= left || bottom <= top) {
        return PassRegion{0, 0, 0, 0};
    }
    return PassRegion{uint32_t(left), uint32_t(top), uint32_t(right), uint32_t(bottom)};
}

PassRegion intersection(const PassRegion& a, const PassRegion& b) {
    return grownWithin(a, 0, b);
}

// What a window works on: the part of it the full run changes, and the
// scratch region around it that its first iteration reads.
struct WindowShape {
    PassRegion full;     // the full run's region
    PassRegion target;   // window within full; empty: nothing changes
    PassRegion scratch;  // target grown by the iterations, within the filter area
    uint32_t iterations;
};

WindowShape shapeOf(const WindowRun& run) {
    WindowShape shape{};
    shape.iterations = uint32_t(std::max(run.light, 0)) + uint32_t(std::max(run.dark, 0));
    shape.full = fullRunRegion(run.filterArea);
    if (shape.iterations == 0 || shape.full.empty() || run.window.empty()) {
        return shape;
    }
    shape.target = intersection(run.window, shape.full);
    if (!shape.target.empty()) {
        shape.scratch = grownWithin(shape.target, shape.iterations, run.filterArea);
    }
    return shape;
}

bool usesCodeRoom(int32_t method, PassPath path) {
    return method != 1 && path != PassPath::scalar;
}

// Room for the vector by-chance kernels' codes, with slack for alignment.
constexpr std::size_t kCodeRoomBytes = kByChanceCodes * sizeof(uint16_t) + 16;

uint16_t* alignedCodes(void* block) {
    const uintptr_t at = (reinterpret_cast<uintptr_t>(block) + 15) & ~uintptr_t(15);
    return reinterpret_cast<uint16_t*>(at);
}

void copyRows(const uint32_t* from, std::size_t fromStride, uint32_t* to, std::size_t toStride,
              std::size_t columns, std::size_t rows) {
    for (std::size_t r = 0; r < rows; ++r) {
        std::memcpy(to + r * toStride, from + r * fromStride, columns * 4u);
    }
}

// The bytes of each of the two buffers and of the whole scratch: the two
// buffers, with method 2 the rows' first words, then the codes' room where
// the path needs it.
struct ScratchLayout {
    std::size_t bufferBytes;
    std::size_t rowWordsBytes;
    std::size_t totalBytes;
};

ScratchLayout layoutOf(const WindowShape& shape, int32_t method, PassPath path) {
    if (shape.target.empty()) {
        return ScratchLayout{0, 0, 0};
    }
    const std::size_t buffer = pixelBytes(shape.scratch.width(), shape.scratch.height());
    const std::size_t buffers = checkedProduct(buffer, 2);
    const std::size_t rowWords = method != 1 ? std::size_t(shape.scratch.height()) * 4 : 0;
    const std::size_t codes = usesCodeRoom(method, path) ? kCodeRoomBytes : 0;
    if (buffers > SIZE_MAX - codes - rowWords) {
        throw std::bad_alloc();
    }
    return ScratchLayout{buffer, rowWords, buffers + rowWords + codes};
}

// At least `bytes` in `scratch`: the block it holds when large enough, else
// a new one in its place.
void growScratch(WindowScratch& scratch, std::size_t bytes) {
    if (scratch.block != nullptr && scratch.bytes >= bytes) {
        return;
    }
    scratch.release();
    const MemorySource* memory = pixelMemory();
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    scratch.block = memory->allocate(memory->context, bytes);
    scratch.bytes = bytes;
}

PassPath pathFor(int32_t method, const RandomState& start) {
    // The vector by-chance kernels need a jumpable word.
    if (method != 1 && !isJumpableWord(start.upper, kUpperMultiplier)) {
        return PassPath::scalar;
    }
    return currentPassPath();
}

}  // namespace

void WindowScratch::release() {
    const MemorySource* memory = pixelMemory();
    if (block != nullptr && memory != nullptr) {
        memory->release(memory->context, block);
    }
    block = nullptr;
    bytes = 0;
}

PassRegion windowInput(const WindowRun& run) {
    const PassRegion& window = run.window;
    if (window.empty()) {
        return PassRegion{0, 0, 0, 0};
    }
    const WindowShape shape = shapeOf(run);
    if (shape.target.empty()) {
        return window;
    }
    const PassRegion& s = shape.scratch;
    return PassRegion{std::min(window.left, s.left), std::min(window.top, s.top),
                      std::max(window.right, s.right), std::max(window.bottom, s.bottom)};
}

std::size_t windowScratchBytes(const WindowRun& run) {
    return layoutOf(shapeOf(run), run.method, pathFor(run.method, run.start)).totalBytes;
}

void runWindowPasses(const WindowRun& run, const PixelView& input, const PixelRows& out,
                     WindowScratch& scratch) {
    const PassRegion& window = run.window;
    if (window.empty()) {
        return;
    }
    // Outside the full run's region the full run changes nothing.
    copyRows(input.at(window.left, window.top), input.stride, out.pixels, out.stride,
             window.width(), window.height());
    const WindowShape shape = shapeOf(run);
    if (shape.target.empty()) {
        return;
    }

    const PassRegion& s = shape.scratch;
    const int32_t method = run.method;
    const PassPath path = pathFor(method, run.start);
    const ScratchLayout layout = layoutOf(shape, method, path);
    growScratch(scratch, layout.totalBytes);
    uint8_t* const block = static_cast<uint8_t*>(scratch.block);
    uint32_t* buffers[2] = {reinterpret_cast<uint32_t*>(block),
                            reinterpret_cast<uint32_t*>(block + layout.bufferBytes)};
    uint32_t* const rowWords = reinterpret_cast<uint32_t*>(block + 2 * layout.bufferBytes);
    uint16_t* const codes =
        usesCodeRoom(method, path)
            ? alignedCodes(block + 2 * layout.bufferBytes + layout.rowWordsBytes)
            : nullptr;
    const uint32_t* from = input.at(s.left, s.top);
    copyRows(from, input.stride, buffers[0], s.width(), s.width(), s.height());
    copyRows(buffers[0], s.width(), buffers[1], s.width(), s.width(), s.height());

    const bool byChance = method != 1;
    const DrawPositions draws(run.start.upper, shape.full);

    const uint32_t lightCount = uint32_t(std::max(run.light, 0));
    const PassRegion& full = shape.full;
    for (uint32_t i = 0; i < shape.iterations; ++i) {
        const PassRegion q = grownWithin(shape.target, shape.iterations - 1 - i, full);
        PassJob job{buffers[i % 2],
                    buffers[(i + 1) % 2],
                    s.width(),
                    s.width(),
                    PassRegion{q.left - s.left, q.top - s.top, q.right - s.left, q.bottom - s.top},
                    i < lightCount,
                    codes};
        if (!byChance) {
            everyNeighbourOn(path, job);
            continue;
        }
        if (q.left == full.left && q.right == full.right) {
            // Whole rows of the full region: one stretch of its sequence.
            byChanceOn(path, job, draws.at(i, q.left, q.top));
            continue;
        }
        // Pieces of the full region's rows: each row from its own word.
        uint32_t word = draws.at(i, q.left, q.top);
        for (uint32_t r = 0; r < q.height(); ++r) {
            rowWords[r] = word;
            word = draws.rowBelow(word);
        }
        byChanceRowsOn(path, job, rowWords);
    }

    const PassRegion& t = shape.target;
    const uint32_t* result = buffers[shape.iterations % 2];
    copyRows(result + std::size_t(t.top - s.top) * s.width() + (t.left - s.left), s.width(),
             out.pixels + std::size_t(t.top - window.top) * out.stride + (t.left - window.left),
             out.stride, t.width(), t.height());
}
