// kelvorin_filter and kelvorin_filter_copy: the checks, the choice between
// running over the caller's memory and over a copy, and the one catch of the
// C edge.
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

// Filters image's rectangle, whose pixels come from source: image itself
// for kelvorin_filter, or the caller's original for kelvorin_filter_copy,
// which image then already holds a copy of.
//
// Images the core runs over in place (four channels on 4-byte boundaries)
// are filtered over the caller's memory, where the core touches the
// rectangle's pixels alone: no copy of the image, which keeps a caller's
// peak memory at the image itself. A run that may be cancelled keeps a copy
// of the rectangle first (4 bytes a pixel of it) and puts it back on a
// cancel or an error, unless the source is another image, which then serves
// as that copy. Any other image (gray, RGB, rows off 4-byte boundaries or
// too far apart) goes through a copy of the rectangle in the core's pixels
// (4 bytes a pixel of it), written back only when the run completed.
void filterRect(const ImageShape& source, const ImageShape& image, const PixelRect& rect,
                const kelvorin_settings& settings, RandomState& random) {
    if (interiorInCopy(rect).empty() || (settings.light == 0 && settings.dark == 0)) {
        return;  // nothing changes and nothing is drawn
    }
    FullRunMonitor monitor{};
    const FullRunMonitor* runMonitor = monitorFor(settings, monitor);
    const unsigned workers = std::min(settings.workers, kMaxWorkers);
    if (coreRunsInPlace(image)) {
        const CoreImage view = viewInPlace(image, rect);
        std::optional<RectBackup> backup;
        if (&source != &image) {
            backup.emplace(image, rect, source);
        } else if (settings.cancel != nullptr) {
            backup.emplace(image, rect);
        }
        runFullPasses(view.rows, view.region, settings.light, settings.dark, settings.method,
                      random, runMonitor, workers);
        if (backup) {
            backup->complete();
        }
        return;
    }
    PixelBlock pixels(rect.width, rect.height);
    copyIntoPixels(source, rect, pixels.buffer);
    runFullPasses(PixelRows{pixels.buffer.pixels, pixels.buffer.width}, interiorInCopy(rect),
                  settings.light, settings.dark, settings.method, random, runMonitor, workers);
    copyFromPixels(pixels.buffer, image, rect);
}

// A filter call's arguments once checked.
struct CheckedFilter {
    ImageShape source;
    ImageShape destination;  // kelvorin_filter_copy's; unset for kelvorin_filter
    PixelRect rect;
};

// The checks of source (and of a destination of its size and layout, when
// there is one), the rectangle and the settings.
kelvorin_status checkArguments(const kelvorin_image* source, const kelvorin_image* destination,
                               const kelvorin_rect* rect, const kelvorin_settings& settings,
                               CheckedFilter& checked) {
    kelvorin_status status = checkImage(source, checked.source);
    if (status == KELVORIN_OK && destination != nullptr) {
        status = checkImage(destination, checked.destination);
        if (status == KELVORIN_OK && checked.destination.layout != checked.source.layout) {
            status = KELVORIN_ERROR_BAD_LAYOUT;
        }
        if (status == KELVORIN_OK && (checked.destination.width != checked.source.width ||
                                      checked.destination.height != checked.source.height)) {
            status = KELVORIN_ERROR_BAD_SIZE;
        }
    }
    if (status == KELVORIN_OK) {
        status = checkRect(rect, checked.source, checked.rect);
    }
    if (status == KELVORIN_OK) {
        status = checkSettings(settings);
    }
    return status;
}

// A kelvorin_filter call (destination null: source filtered in place) or a
// kelvorin_filter_copy call (destination receives source's pixels, its
// rectangle filtered), from its checks to its status.
kelvorin_status runFilterCall(const kelvorin_image* source, const kelvorin_image* destination,
                              const kelvorin_rect* rect, kelvorin_settings* settings) {
    if (settings == nullptr) {
        return KELVORIN_ERROR_NULL_ARGUMENT;
    }
    kelvorin_random_state start = settings->random;
    try {
        CheckedFilter checked{};
        const kelvorin_status status =
            checkArguments(source, destination, rect, *settings, checked);
        if (status != KELVORIN_OK) {
            return status;
        }
        useHeapPixelMemory();
        start = settings->random;
        RandomState random{start.upper, start.lower};
        const StateWriteBack writeBack{random, settings->random};
        const ImageShape& image = checked.source;
        if (destination == nullptr) {
            filterRect(image, image, checked.rect, *settings, random);
        } else {
            copyRect(image, checked.destination, PixelRect{0, 0, image.width, image.height});
            filterRect(image, checked.destination, checked.rect, *settings, random);
        }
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

}  // namespace

extern "C" kelvorin_status kelvorin_filter(const kelvorin_image* image, const kelvorin_rect* rect,
                                           kelvorin_settings* settings) {
    return runFilterCall(image, nullptr, rect, settings);
}

extern "C" kelvorin_status kelvorin_filter_copy(const kelvorin_image* source,
                                                const kelvorin_image* destination,
                                                const kelvorin_rect* rect,
                                                kelvorin_settings* settings) {
    if (destination == nullptr) {
        return KELVORIN_ERROR_NULL_ARGUMENT;
    }
    return runFilterCall(source, destination, rect, settings);
}
