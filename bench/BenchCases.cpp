/*
 * Builds the list of benchmark cases, in which a set-up function makes images and picks a code
 * path, a run function does one step of work, and a tear-down function frees the images. The
 * functions take their data from globals in this namespace, so one case must be torn down before
 * the next is set up. Three groups share that state: single passes between two images, full runs
 * in place over the first image, and preview refreshes that read the first image through
 * documentBuffer. Method, path, worker count and some preview sizes are template arguments,
 * because a Case holds plain function pointers that cannot carry them.
 */
#include "bench/BenchCases.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <random>

#include "dialog/DialogRunner.h"
#include "imaging/FullRun.h"
#include "imaging/LightDarkPasses.h"
#include "imaging/PassRegion.h"
#include "imaging/PixelBuffer.h"
#include "imaging/PixelMemory.h"
#include "imaging/WindowPasses.h"
#include "imaging/RandomGenerator.h"
#include "imaging/RandomSource.h"
#include "imaging/WorkerCount.h"
#include "imaging/WorkerThreads.h"
#include "run/DocumentBuffer.h"
#include "run/FilterWorkspace.h"
#include "run/PreviewComputation.h"

// The benchmarks never open the dialog.
intptr_t showParametersDialog(FilterWorkspace&) {
    return 1;
}

namespace bench {

namespace {

// Pixel storage of the benchmark itself, lent to PixelBuffers.
struct Storage {
    uint32_t* pixels = nullptr;
    // Lends the new pixels to b, while ownership stays with this Storage. release() does not know
    // which buffer borrowed them, so b must not be read after it until make() or init() has set it
    // again.
    bool make(PixelBuffer& b, unsigned w, unsigned h) {
        release();
        // The nothrow form turns a lack of memory into false, which lets a set-up report the
        // failure or try a smaller image. The size is widened before multiplying.
        pixels = new (std::nothrow) uint32_t[size_t(w) * h];
        if (pixels == nullptr) {
            return false;
        }
        b.width = w;
        b.height = h;
        b.pixelCount = w * h;
        b.pixels = pixels;
        return true;
    }
    void release() {
        delete[] pixels;
        pixels = nullptr;
    }
};

// A photograph-like texture: smooth gradients with noise.
void fillTexture(uint32_t* p, unsigned w, unsigned h) {
    // The fixed seed gives the same pixels for a given size on each call, so cases work on equal
    // input.
    std::mt19937 rng(7);
    for (unsigned y = 0; y < h; ++y) {
        for (unsigned x = 0; x < w; ++x) {
            const uint32_t n = static_cast<uint32_t>(rng());
            // The XOR changes only the low bits, so the noise cannot carry into the next channel.
            // At x = 700, y = 50 the gradient is 100 + 10 = 110 (0x6E), and four bits of noise
            // keep blue within 0x60 to 0x6F. Green gets five bits of noise and red three; the top
            // byte stays 0.
            const uint32_t b = ((x / 7 + y / 5) & 0xFF) ^ (n & 0x0F);
            const uint32_t g = ((x / 3) & 0xFF) ^ ((n >> 8) & 0x1F);
            const uint32_t r = ((y / 2) & 0xFF) ^ ((n >> 16) & 0x07);
            p[size_t(y) * w + x] = b | (g << 8) | (r << 16);
        }
    }
}

Storage first, second;
PixelBuffer firstBuffer, secondBuffer;
PassRegion interior;

bool makePair(std::string& label) {
    if (!first.make(firstBuffer, kImageWidth, kImageHeight) ||
        !second.make(secondBuffer, kImageWidth, kImageHeight)) {
        return false;
    }
    fillTexture(first.pixels, kImageWidth, kImageHeight);
    // Copies 6000 x 4000 x 4 = 96,000,000 bytes. Both images have then been written once, so the
    // cost of first touching their memory falls outside the timing.
    std::memcpy(second.pixels, first.pixels, size_t(kImageWidth) * kImageHeight * 4);
    interior = fullRunRegion(PassRegion{0, 0, kImageWidth, kImageHeight});
    label = "6000 x 4000";
    return true;
}

void releaseAll() {
    first.release();
    second.release();
    // documentBuffer may still point at the pixels of first, which were freed above.
    documentBuffer.init();
}

void copyImage() {
    std::memcpy(second.pixels, first.pixels, size_t(kImageWidth) * kImageHeight * 4);
}

template <PassPath path>
bool setUpIteration(std::string& label) {
    // Tested before anything is allocated, so a path the processor lacks leaves nothing to free.
    if (!passPathAvailable(path)) {
        return false;
    }
    selectPassPath(path);
    return makePair(label);
}

// The sequence goes on from one iteration to the next, as in the module.
RandomState benchRandom{kUpperInitialState, kLowerInitialState};

template <int method>
void iterate() {
    runLightDarkIterations(firstBuffer, secondBuffer, interior, 1, 0, method, benchRandom, nullptr);
}

// The full run after OK: Light 8 and Dark 8 on the fastest path, with a
// given number of workers (0: as many as the module takes by itself, one
// per processor). Scratch from the heap, installed as the pixel memory,
// which counts the bytes held at once: a run made while setting up puts
// its largest figure into the label.
struct HeapScratch {
    size_t held = 0;
    size_t peak = 0;
};
HeapScratch heapCounts;

// Each block starts with its size.
constexpr size_t kBlockHeader = 16;

// Stores the size in front of the block because releaseScratch gets only a pointer. A request for
// 1000 bytes allocates 1016, adds 1000 to held and returns the address 16 bytes in. The full 16
// bytes, more than a size_t needs, keep the 16-byte alignment the heap gives. The counts are plain
// integers, so calls must not overlap between threads.
void* allocateScratch(void* context, size_t bytes) {
    HeapScratch& counts = *static_cast<HeapScratch*>(context);
    unsigned char* block = static_cast<unsigned char*>(::operator new(bytes + kBlockHeader));
    std::memcpy(block, &bytes, sizeof bytes);
    counts.held += bytes;
    counts.peak = std::max(counts.peak, counts.held);
    return block + kBlockHeader;
}
// Steps back over the header to find the size and the address to delete. Only held goes down; peak
// keeps the maximum until scratchLabel clears it.
void releaseScratch(void* context, void* block) {
    if (block == nullptr) {
        return;
    }
    unsigned char* start = static_cast<unsigned char*>(block) - kBlockHeader;
    size_t bytes = 0;
    std::memcpy(&bytes, start, sizeof bytes);
    static_cast<HeapScratch*>(context)->held -= bytes;
    ::operator delete(start);
}
const MemorySource heapScratch{allocateScratch, releaseScratch, &heapCounts};

// In place over the first image, the random state going on from run to run.
RandomState fullRunRandom{kUpperInitialState, kLowerInitialState};

std::string scratchLabel(int method, unsigned workers) {
    // Bytes still held from earlier are not lost by this: the next allocation raises peak to the
    // whole of held again.
    heapCounts.peak = 0;
    // A real run, so it filters the first image and advances fullRunRandom; the timed runs
    // continue from there.
    runFullPasses(PixelRows{firstBuffer.pixels, firstBuffer.width}, interior, 8, 8, method,
                  fullRunRandom, nullptr, workers);
    // The image is 96,000,000 bytes, and MB here means a million bytes: a peak of 2,400,000 gives
    // "2.40 MB (0.025 of the image)".
    const double image = double(kImageWidth) * kImageHeight * 4;
    char text[96];
    std::snprintf(text, sizeof text, ", scratch %.2f MB (%.3f of the image)",
                  double(heapCounts.peak) / 1e6, double(heapCounts.peak) / image);
    return text;
}

template <int method, unsigned workers>
bool setUpFullRun(std::string& label) {
    selectPassPath(passPathAvailable(PassPath::avx2) ? PassPath::avx2 : PassPath::sse2);
    if (!makePair(label)) {
        return false;
    }
    // Must come before scratchLabel, whose run would otherwise not be counted. The source stays
    // installed after the tear-down, which is why it and its counts are globals.
    usePixelMemory(&heapScratch);
    // The count is for the label only; the run itself still receives 0 and chooses its own number.
    const unsigned count = workers != 0 ? workers : std::min(availableProcessors(), kMaxWorkers);
    label += " with " + std::to_string(count) + (count == 1 ? " worker" : " workers");
    label += scratchLabel(method, workers);
    return true;
}

// A host whose progress and abort test cost nothing: what remains is the
// run's own checking.
void reportNothing(void*, int32_t, int32_t) {}
void goOn(void*) {}

template <int method, unsigned workers>
void fullRun() {
    const FullRunMonitor monitor{reportNothing, goOn, nullptr};
    // Works in place, so each run filters the result of the one before.
    runFullPasses(PixelRows{firstBuffer.pixels, firstBuffer.width}, interior, 8, 8, method,
                  fullRunRandom, &monitor, workers);
}

// Preview refreshes as the dialog makes them: the window's pixels as the
// full run would leave them, computed in scratch around the window from
// documentBuffer. The window moves between two positions, as when the user
// scrolls. Light 32 Dark 32: the widest margin.
FilterWorkspace workspace;
Storage preview;
unsigned refreshCount = 0;

bool makeDocument(unsigned w, unsigned h, unsigned previewWidth, unsigned previewHeight) {
    // Both buffers may still refer to pixels that the make() calls below free, so they are reset
    // first. After a failure they stay reset and the document's pixels are freed.
    workspace.previewBuffer.init();
    documentBuffer.init();
    if (!first.make(documentBuffer, w, h) ||
        !preview.make(workspace.previewBuffer, previewWidth, previewHeight)) {
        releaseAll();
        return false;
    }
    usePixelMemory(&heapScratch);
    fillTexture(first.pixels, w, h);
    workspace.light = 32;
    workspace.dark = 32;
    // The furthest position at which the preview still lies inside the document: 6000 - 192 = 5808
    // and 4000 - 192 = 3808. The values are unsigned, so the preview must not be larger than the
    // document.
    workspace.previewLeftMax = w - previewWidth;
    workspace.previewTopMax = h - previewHeight;
    return true;
}

// The label: the document, the preview and the scratch one refresh takes.
std::string previewLabel(unsigned w, unsigned h) {
    const PixelBuffer& p = workspace.previewBuffer;
    // Left, top, right and bottom of a sample window away from the edges: for 6000 x 4000 with a
    // 192 x 192 preview it is 2000, 2000, 2192, 2192.
    const PassRegion window{w / 3, h / 2, w / 3 + p.width, h / 2 + p.height};
    const size_t scratch =
        windowScratchBytes(WindowRun{PassRegion{0, 0, w, h}, window, workspace.light,
                                     workspace.dark, workspace.method, randomState()});
    // No commas: the figures go out as CSV.
    return std::to_string(w) + " x " + std::to_string(h) + "; preview " + std::to_string(p.width) +
           " x " + std::to_string(p.height) + "; scratch " + std::to_string(scratch / 1024) +
           " KiB";
}

template <int method>
bool setUpSmallDocument(std::string& label) {
    selectPassPath(passPathAvailable(PassPath::avx2) ? PassPath::avx2 : PassPath::sse2);
    // Set before previewLabel, which reads the method to work out the scratch size.
    workspace.method = method;
    if (!makeDocument(1000, 1000, kPreviewSize, kPreviewSize)) {
        return false;
    }
    label = previewLabel(1000, 1000);
    return true;
}

// 24 MP, at 100 % (192 x 192) and 200 % (384 x 339) display scale.
template <int method, unsigned previewWidth, unsigned previewHeight>
bool setUpCameraDocument(std::string& label) {
    selectPassPath(passPathAvailable(PassPath::avx2) ? PassPath::avx2 : PassPath::sse2);
    workspace.method = method;
    if (!makeDocument(kImageWidth, kImageHeight, previewWidth, previewHeight)) {
        return false;
    }
    label = previewLabel(kImageWidth, kImageHeight);
    return true;
}

template <int method>
bool setUpLargeDocument(std::string& label) {
    selectPassPath(passPathAvailable(PassPath::avx2) ? PassPath::avx2 : PassPath::sse2);
    workspace.method = method;
    // 100 MP, or the largest that fits (a 32-bit process has 2 GB).
    const unsigned sides[][2] = {{10000, 10000}, {9000, 9000}, {8000, 8000},
                                 {7000, 7000},   {6000, 6000}, {6000, 4000}};
    // Goes from 400 MB of pixels down to 96 MB and keeps the first size that fits. A failed
    // makeDocument frees what it took, so the next size starts with that memory available.
    for (const auto& side : sides) {
        if (makeDocument(side[0], side[1], kPreviewSize, kPreviewSize)) {
            label = previewLabel(side[0], side[1]);
            return true;
        }
    }
    return false;
}

void refreshPreview() {
    ++refreshCount;
    // Odd counts take a third of the range and even ones half: with a range of 5808 the left edge
    // alternates between 1936 and 2904, so consecutive refreshes differ in position. The top stays
    // the same.
    workspace.previewLeft =
        (refreshCount & 1) != 0 ? workspace.previewLeftMax / 3 : workspace.previewLeftMax / 2;
    workspace.previewTop = workspace.previewTopMax / 2;
    computePreview(workspace);
}

// Needed in place of releaseAll for the preview cases, since they also own the preview's pixels.
void releaseDocument() {
    preview.release();
    workspace.previewBuffer.init();
    releaseAll();
}

}  // namespace

// The template arguments of setUp and run must agree within an entry, or the label would describe
// another run than the one timed. The timing harness selects cases by a part of the name.
std::vector<Case> cases() {
    std::vector<Case> list;
    // A plain copy of the same 96,000,000 bytes, as a measure of memory speed to set the passes
    // against.
    list.push_back({"memcpy", makePair, copyImage, releaseAll});
    list.push_back(
        {"method 1 iteration (avx2)", setUpIteration<PassPath::avx2>, iterate<1>, releaseAll});
    list.push_back(
        {"method 1 iteration (sse2)", setUpIteration<PassPath::sse2>, iterate<1>, releaseAll});
    list.push_back(
        {"method 1 iteration (scalar)", setUpIteration<PassPath::scalar>, iterate<1>, releaseAll});
    list.push_back(
        {"method 2 iteration (avx2)", setUpIteration<PassPath::avx2>, iterate<2>, releaseAll});
    list.push_back(
        {"method 2 iteration (sse2)", setUpIteration<PassPath::sse2>, iterate<2>, releaseAll});
    list.push_back(
        {"method 2 iteration (scalar)", setUpIteration<PassPath::scalar>, iterate<2>, releaseAll});
    list.push_back({"full run method 1 (1 worker)", setUpFullRun<1, 1>, fullRun<1, 1>, releaseAll});
    list.push_back(
        {"full run method 1 (2 workers)", setUpFullRun<1, 2>, fullRun<1, 2>, releaseAll});
    list.push_back(
        {"full run method 1 (4 workers)", setUpFullRun<1, 4>, fullRun<1, 4>, releaseAll});
    list.push_back(
        {"full run method 1 (8 workers)", setUpFullRun<1, 8>, fullRun<1, 8>, releaseAll});
    // A worker count of 0 stands for all workers.
    list.push_back(
        {"full run method 1 (all workers)", setUpFullRun<1, 0>, fullRun<1, 0>, releaseAll});
    list.push_back({"full run method 2 (1 worker)", setUpFullRun<2, 1>, fullRun<2, 1>, releaseAll});
    list.push_back(
        {"full run method 2 (2 workers)", setUpFullRun<2, 2>, fullRun<2, 2>, releaseAll});
    list.push_back(
        {"full run method 2 (4 workers)", setUpFullRun<2, 4>, fullRun<2, 4>, releaseAll});
    list.push_back(
        {"full run method 2 (8 workers)", setUpFullRun<2, 8>, fullRun<2, 8>, releaseAll});
    list.push_back(
        {"full run method 2 (all workers)", setUpFullRun<2, 0>, fullRun<2, 0>, releaseAll});
    list.push_back({"preview refresh method 1 (1 MP)", setUpSmallDocument<1>, refreshPreview,
                    releaseDocument});
    list.push_back({"preview refresh method 1 (24 MP 192)", setUpCameraDocument<1, 192, 192>,
                    refreshPreview, releaseDocument});
    list.push_back({"preview refresh method 1 (24 MP 384)", setUpCameraDocument<1, 384, 339>,
                    refreshPreview, releaseDocument});
    list.push_back({"preview refresh method 1 (large)", setUpLargeDocument<1>, refreshPreview,
                    releaseDocument});
    list.push_back({"preview refresh method 2 (1 MP)", setUpSmallDocument<2>, refreshPreview,
                    releaseDocument});
    list.push_back({"preview refresh method 2 (24 MP 192)", setUpCameraDocument<2, 192, 192>,
                    refreshPreview, releaseDocument});
    list.push_back({"preview refresh method 2 (24 MP 384)", setUpCameraDocument<2, 384, 339>,
                    refreshPreview, releaseDocument});
    list.push_back({"preview refresh method 2 (large)", setUpLargeDocument<2>, refreshPreview,
                    releaseDocument});
    return list;
}

}  // namespace bench
