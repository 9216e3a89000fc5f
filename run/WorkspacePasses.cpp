// The workspace's runs of the passes: the preview of a window and the full
// run, both over documentBuffer.
#include "host/Coordinates.h"
#include "host/HostMemory.h"
#include "host/HostState.h"
#include "imaging/FullRun.h"
#include "imaging/PassRegion.h"
#include "imaging/RandomSource.h"
#include "imaging/WindowPasses.h"
#include "run/DocumentBuffer.h"
#include "run/FilterWorkspace.h"
#include "run/WorkerCountSetting.h"

namespace {

void reportToHost(void* context, int32_t done, int32_t total) {
    static_cast<FilterRecord*>(context)->progressProc(done, total);
}

// The user's cancel, as the transfers take it: the host's abort test.
void askHostToGoOn(void* context) {
    const FilterRecord* record = static_cast<const FilterRecord*>(context);
    if (record->abortProc != nullptr && record->abortProc()) {
        throw HostError(userCanceledErr);
    }
}

// The part of the image the filter may change: the host's filter rectangle
// when there is a host call, else the whole image.
PassRegion filterArea(uint32_t width, uint32_t height) {
    if (currentFilterRecord == nullptr) {
        return PassRegion{0, 0, width, height};
    }
    const VRect rect = getFilterRect();
    return clipToImage(rect.left, rect.top, rect.right, rect.bottom, width, height);
}

uint32_t iterationsOf(int32_t light, int32_t dark) {
    return uint32_t(light > 0 ? light : 0) + uint32_t(dark > 0 ? dark : 0);
}

// The module's random source lends its state to a full run and takes back
// the state the run leaves, however it ends.
class LentRandomState {
  public:
    LentRandomState() : state(randomState()) {}
    LentRandomState(const LentRandomState&) = delete;
    LentRandomState& operator=(const LentRandomState&) = delete;
    ~LentRandomState() { setRandomState(state); }

    RandomState state;
};

}  // namespace

void FilterWorkspace::runPreview(const PassRegion& window) {
    const PassRegion area = filterArea(documentBuffer.width, documentBuffer.height);
    // A preview draws what it always has, 8 values a pixel of the window's
    // own run region (one pixel right of and below the window) an iteration,
    // and shows the full run from the state after those draws: where the run
    // starts if the user confirms now.
    RandomState start = randomState();
    const uint32_t iterations = iterationsOf(light, dark);
    if (method != 1 && iterations > 0) {
        const PassRegion counted =
            previewRunRegion(area, window.left, window.top, window.width(), window.height());
        start = advanceRandomState(start, 8 * counted.pixelCount() * iterations);
    }
    const PixelView document{documentBuffer.pixels, documentBuffer.width,
                             PassRegion{0, 0, documentBuffer.width, documentBuffer.height}};
    runWindowPasses(WindowRun{area, window, light, dark, method, start}, document,
                    PixelRows{previewBuffer.pixels, previewBuffer.width}, previewScratch);
    // Moved once the preview is made: a preview that raises draws nothing.
    setRandomState(start);
}

void FilterWorkspace::runFullPasses() {
    const PassRegion area = filterArea(documentBuffer.width, documentBuffer.height);
    FilterRecord* record = currentFilterRecord;
    const FullRunMonitor hostMonitor{
        record != nullptr && record->progressProc != nullptr ? reportToHost : nullptr,
        askHostToGoOn, record};
    // The full run takes every core, in place over documentBuffer.
    LentRandomState random;
    ::runFullPasses(PixelRows{documentBuffer.pixels, documentBuffer.width}, fullRunRegion(area),
                    light, dark, method, random.state, record != nullptr ? &hostMonitor : nullptr,
                    workerCountSetting());
}
