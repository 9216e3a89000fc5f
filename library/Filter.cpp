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
// Four-channel images on 4-byte boundaries are filtered over the caller's
// memory, where the core touches the rectangle's pixels alone: no copy of
// the image, which keeps a caller's peak memory at the image itself. A run
// that may be cancelled keeps a copy of the rectangle first (4 bytes a
// pixel of it) and puts it back on a cancel or an error, unless the source
// is another image, which then serves as that copy. Gray, RGB and rows off
// 4-byte boundaries go through a copy of the rectangle in the core's pixels
// (4 bytes a pixel of it), written back only when the run completed.
void filterChecked(const ImageShape& source, const ImageShape& image, const PixelRect& rect,
                   const kelvorin_settings& settings, RandomState& random) {
    if (regionOfCopy(rect).empty() || (settings.light == 0 && settings.dark == 0)) {
        return;  // nothing changes and nothing is drawn
    }
    FullRunMonitor monitor{};
    const FullRunMonitor* runMonitor = monitorFor(settings, monitor);
    const unsigned workers = std::min(settings.workers, kMaxWorkers);
    if (fitsInPlace(image)) {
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
    runFullPasses(fourByteRows(pixels.buffer.pixels, pixels.buffer.width), regionOfCopy(rect),
                  settings.light, settings.dark, settings.method, random, runMonitor, workers);
    copyFromPixels(pixels.buffer, image, rect);
}

// The checks of source (and of a destination of its size and layout, when
// there is one), the rectangle and the settings.
kelvorin_status checkArguments(const kelvorin_image* source, const kelvorin_image* destination,
                               const kelvorin_rect* rect, const kelvorin_settings& settings,
                               ImageShape& sourceShape, ImageShape& destinationShape,
                               PixelRect& area) {
    kelvorin_status status = checkImage(source, sourceShape);
    if (status == KELVORIN_OK && destination != nullptr) {
        status = checkImage(destination, destinationShape);
        if (status == KELVORIN_OK && destinationShape.layout != sourceShape.layout) {
            status = KELVORIN_ERROR_BAD_LAYOUT;
        }
        if (status == KELVORIN_OK && (destinationShape.width != sourceShape.width ||
                                      destinationShape.height != sourceShape.height)) {
            status = KELVORIN_ERROR_BAD_SIZE;
        }
    }
    if (status == KELVORIN_OK) {
        status = checkRect(rect, sourceShape, area);
    }
    if (status == KELVORIN_OK) {
        status = checkSettings(settings);
    }
    return status;
}

// Both calls: destination null filters source in place; else destination
// receives source's pixels, its rectangle filtered.
kelvorin_status filterEdge(const kelvorin_image* source, const kelvorin_image* destination,
                           const kelvorin_rect* rect, kelvorin_settings* settings) {
    if (settings == nullptr) {
        return KELVORIN_ERROR_NULL_ARGUMENT;
    }
    kelvorin_random_state start = settings->random;
    try {
        ImageShape sourceShape{};
        ImageShape destinationShape{};
        PixelRect area{};
        const kelvorin_status status = checkArguments(source, destination, rect, *settings,
                                                      sourceShape, destinationShape, area);
        if (status != KELVORIN_OK) {
            return status;
        }
        useHeapPixelMemory();
        start = settings->random;
        RandomState random{start.upper, start.lower};
        const StateWriteBack writeBack{random, settings->random};
        if (destination == nullptr) {
            filterChecked(sourceShape, sourceShape, area, *settings, random);
        } else {
            copyRect(sourceShape, destinationShape,
                     PixelRect{0, 0, sourceShape.width, sourceShape.height});
            filterChecked(sourceShape, destinationShape, area, *settings, random);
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
    return filterEdge(image, nullptr, rect, settings);
}

extern "C" kelvorin_status kelvorin_filter_copy(const kelvorin_image* source,
                                                const kelvorin_image* destination,
                                                const kelvorin_rect* rect,
                                                kelvorin_settings* settings) {
    if (destination == nullptr) {
        return KELVORIN_ERROR_NULL_ARGUMENT;
    }
    return filterEdge(source, destination, rect, settings);
}
