// kelvorin_filter: the checks, the choice between running over the caller's
// memory and over a copy, and the one catch of the C edge.
#include <algorithm>
#include <new>
#include <optional>

#include "imaging/FullRun.h"
#include "imaging/WorkerCount.h"
#include "library/ArgumentChecks.h"
#include "library/HeapPixelMemory.h"
#include "library/InterleavedPixels.h"
#include "library/PixelBlock.h"
#include "library/RectBackup.h"
#include "library/RunMonitor.h"
#include "library/kelvorin.h"

namespace {

// Writes the run's random state into the settings however the run ends.
struct StateWriteBack {
    const RandomState& random;
    kelvorin_random_state& out;
    ~StateWriteBack() { out = kelvorin_random_state{random.upper, random.lower}; }
};

// Four-channel images on 4-byte boundaries are filtered over the caller's
// memory, where the core touches the rectangle's pixels alone: no copy of
// the image, which keeps a caller's peak memory at the image itself. A run
// that may be cancelled keeps a copy of the rectangle first (4 bytes a
// pixel of it) and puts it back on a cancel or an error. Gray, RGB and rows
// off 4-byte boundaries go through a copy of the rectangle in the core's
// pixels (4 bytes a pixel of it), written back only when the run completed.
void filterChecked(const ImageShape& shape, const PixelRect& rect,
                   const kelvorin_settings& settings, RandomState& random) {
    if (regionOfCopy(rect).empty() || (settings.light == 0 && settings.dark == 0)) {
        return;  // nothing changes and nothing is drawn
    }
    FullRunMonitor monitor{};
    const FullRunMonitor* runMonitor = monitorFor(settings, monitor);
    const unsigned workers = std::min(settings.workers, kMaxWorkers);
    if (fitsInPlace(shape)) {
        const CoreImage view = viewInPlace(shape, rect);
        std::optional<RectBackup> backup;
        if (settings.cancel != nullptr) {
            backup.emplace(shape, rect);
        }
        runFullPasses(view.rows, view.region, settings.light, settings.dark, settings.method,
                      random, runMonitor, workers);
        if (backup) {
            backup->complete();
        }
        return;
    }
    PixelBlock pixels(rect.width, rect.height);
    copyIntoPixels(shape, rect, pixels.buffer);
    runFullPasses(PixelRows{pixels.buffer.pixels, pixels.buffer.width}, regionOfCopy(rect),
                  settings.light, settings.dark, settings.method, random, runMonitor, workers);
    copyFromPixels(pixels.buffer, shape, rect);
}

}  // namespace

extern "C" kelvorin_status kelvorin_filter(const kelvorin_image* image, const kelvorin_rect* rect,
                                           kelvorin_settings* settings) {
    if (settings == nullptr) {
        return KELVORIN_ERROR_NULL_ARGUMENT;
    }
    kelvorin_random_state start = settings->random;
    try {
        ImageShape shape{};
        PixelRect area{};
        kelvorin_status status = checkImage(image, shape);
        if (status == KELVORIN_OK) {
            status = checkRect(rect, shape, area);
        }
        if (status == KELVORIN_OK) {
            status = checkSettings(*settings);
        }
        if (status != KELVORIN_OK) {
            return status;
        }
        useHeapPixelMemory();
        start = settings->random;
        RandomState random{start.upper, start.lower};
        const StateWriteBack writeBack{random, settings->random};
        filterChecked(shape, area, *settings, random);
        return KELVORIN_OK;
    } catch (const RunCancelled&) {
        return KELVORIN_ERROR_CANCELLED;
    } catch (const std::bad_alloc&) {
        // Refused memory leaves everything as it was, the state too, so that
        // the same call can be made again.
        settings->random = start;
        return KELVORIN_ERROR_NO_MEMORY;
    } catch (...) {
        settings->random = start;
        return KELVORIN_ERROR_INTERNAL;
    }
}
