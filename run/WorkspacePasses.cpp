// The workspace's run of the passes: restore, region, iterations.
#include "host/Coordinates.h"
#include "host/HostMemory.h"
#include "host/HostState.h"
#include "imaging/FullRun.h"
#include "imaging/LightDarkPasses.h"
#include "imaging/PassRegion.h"
#include "imaging/RandomSource.h"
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

PixelBuffer& FilterWorkspace::runPasses(PassScope scope) {
    const bool preview = scope == PassScope::previewWindow;
    // The full run's result may be copied into documentBuffer by the caller,
    // so after it nothing is assumed about documentBuffer.
    if (!preview) {
        restore.forget();
    }
    restore.restore(backupBuffer, documentBuffer);

    const PassRegion area = filterArea(documentBuffer.width, documentBuffer.height);
    const PassRegion region = preview ? previewRunRegion(area, previewLeft, previewTop,
                                                         previewBuffer.width, previewBuffer.height)
                                      : fullRunRegion(area);

    FilterRecord* record = currentFilterRecord;
    const FullRunMonitor hostMonitor{
        record != nullptr && record->progressProc != nullptr ? reportToHost : nullptr,
        askHostToGoOn, record};

    // Previews stay small and on this thread; the full run takes every core,
    // in place over documentBuffer.
    if (!preview) {
        LentRandomState random;
        runFullPasses(documentBuffer, region, light, dark, method, random.state,
                      record != nullptr ? &hostMonitor : nullptr, workerCountSetting());
    }
    PixelBuffer& result = preview ? runLightDarkIterations(documentBuffer, workBuffer, region,
                                                           light, dark, method, nullptr)
                                  : documentBuffer;
    const int32_t iterations = (light > 0 ? light : 0) + (dark > 0 ? dark : 0);
    if (preview) {
        // The second, fourth, ... iterations wrote documentBuffer.
        if (iterations >= 2) {
            restore.noteWritten(region);
        }
    } else {
        restore.forget();
    }
    return result;
}
