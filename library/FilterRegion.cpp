// kelvorin_region_input, kelvorin_scratch_new and _free, and
// kelvorin_filter_region: the checks, the region's run, and the one catch of
// the C edge.
#include <new>

#include "imaging/PassRegion.h"
#include "imaging/WindowPasses.h"
#include "library/ArgumentChecks.h"
#include "library/HeapPixelMemory.h"
#include "library/RegionRun.h"
#include "library/RegionScratch.h"
#include "library/kelvorin.h"

namespace {

bool contains(const PassRegion& outer, const PassRegion& inner) {
    return inner.empty() || (outer.left <= inner.left && outer.top <= inner.top &&
                             inner.right <= outer.right && inner.bottom <= outer.bottom);
}

// A part whose pixels passed checkImage and which lies inside the image.
kelvorin_status checkPart(const kelvorin_part* part, uint32_t width, uint32_t height,
                          PlacedPart& placed) {
    const kelvorin_status status = checkImage(&part->image, placed.shape);
    if (status != KELVORIN_OK) {
        return status;
    }
    if (uint64_t(part->x) + placed.shape.width > width ||
        uint64_t(part->y) + placed.shape.height > height) {
        return KELVORIN_ERROR_BAD_PART;
    }
    placed.area =
        PassRegion{part->x, part->y, part->x + placed.shape.width, part->y + placed.shape.height};
    return KELVORIN_OK;
}

// What both region calls take of the whole image: its size, the filter
// rectangle (null: the whole image) and the settings.
struct RegionCall {
    uint32_t width;
    uint32_t height;
    const kelvorin_rect* rect;
    const kelvorin_settings* settings;
};

// A region call's window once checked: the filter area, and the part of the
// image the window needs as input (windowInput).
struct CheckedWindow {
    PassRegion filterArea;
    PassRegion needed;
};

// The checks both region calls make, in this order, after those of their
// own pointers: NULL_ARGUMENT for null settings, BAD_SIZE for an empty
// image, then place(window), the call's own check of where its window lies
// in the image (which sets the window), BAD_RECT, BAD_SETTINGS.
template <typename Place>
kelvorin_status checkRegionCall(const RegionCall& call, Place place, CheckedWindow& checked) {
    if (call.settings == nullptr) {
        return KELVORIN_ERROR_NULL_ARGUMENT;
    }
    if (call.width == 0 || call.height == 0) {
        return KELVORIN_ERROR_BAD_SIZE;
    }
    PassRegion window{};
    PixelRect area{};
    kelvorin_status status = place(window);
    if (status == KELVORIN_OK) {
        status = checkRect(call.rect, call.width, call.height, area);
    }
    if (status == KELVORIN_OK) {
        status = checkSettings(*call.settings);
    }
    if (status != KELVORIN_OK) {
        return status;
    }
    checked.filterArea = regionOf(area);
    checked.needed = windowInput(windowRunOf(checked.filterArea, window, *call.settings));
    return KELVORIN_OK;
}

// kelvorin_filter_region's arguments once checked.
struct CheckedRegion {
    PassRegion filterArea;
    PlacedPart input;
    PlacedPart output;
};

// The shared checks, the output part as the window: both parts inside the
// image (input first), of one layout, and input holding what output needs.
kelvorin_status checkRegion(const RegionCall& call, const kelvorin_part* input,
                            const kelvorin_part* output, CheckedRegion& checked) {
    if (input == nullptr || output == nullptr) {
        return KELVORIN_ERROR_NULL_ARGUMENT;
    }
    CheckedWindow window{};
    const kelvorin_status status = checkRegionCall(
        call,
        [&](PassRegion& placed) {
            kelvorin_status partStatus = checkPart(input, call.width, call.height, checked.input);
            if (partStatus == KELVORIN_OK) {
                partStatus = checkPart(output, call.width, call.height, checked.output);
            }
            if (partStatus == KELVORIN_OK &&
                checked.input.shape.layout != checked.output.shape.layout) {
                partStatus = KELVORIN_ERROR_BAD_LAYOUT;
            }
            placed = checked.output.area;
            return partStatus;
        },
        window);
    if (status != KELVORIN_OK) {
        return status;
    }
    checked.filterArea = window.filterArea;
    return contains(checked.input.area, window.needed) ? KELVORIN_OK : KELVORIN_ERROR_BAD_PART;
}

}  // namespace

extern "C" kelvorin_status kelvorin_region_input(uint32_t width, uint32_t height,
                                                 const kelvorin_rect* rect,
                                                 const kelvorin_rect* window,
                                                 const kelvorin_settings* settings,
                                                 kelvorin_rect* input) {
    try {
        if (window == nullptr || input == nullptr) {
            return KELVORIN_ERROR_NULL_ARGUMENT;
        }
        CheckedWindow checked{};
        const kelvorin_status status = checkRegionCall(
            RegionCall{width, height, rect, settings},
            [&](PassRegion& placed) {
                PixelRect area{};
                const kelvorin_status windowStatus = checkRect(window, width, height, area);
                placed = regionOf(area);
                return windowStatus;
            },
            checked);
        if (status != KELVORIN_OK) {
            return status;
        }
        const PassRegion& needed = checked.needed;
        *input = kelvorin_rect{needed.left, needed.top, needed.width(), needed.height()};
        return KELVORIN_OK;
    } catch (...) {
        return KELVORIN_ERROR_INTERNAL;
    }
}

extern "C" kelvorin_scratch* kelvorin_scratch_new(void) {
    return new (std::nothrow) kelvorin_scratch();
}

extern "C" void kelvorin_scratch_free(kelvorin_scratch* scratch) {
    if (scratch != nullptr) {
        useHeapPixelMemory();
        delete scratch;
    }
}

extern "C" kelvorin_status kelvorin_filter_region(
    uint32_t width, uint32_t height, const kelvorin_rect* rect, const kelvorin_settings* settings,
    const kelvorin_part* input, const kelvorin_part* output, kelvorin_scratch* scratch) {
    try {
        CheckedRegion checked{};
        const kelvorin_status status =
            checkRegion(RegionCall{width, height, rect, settings}, input, output, checked);
        if (status != KELVORIN_OK) {
            return status;
        }
        useHeapPixelMemory();
        if (scratch != nullptr) {
            runRegion(checked.filterArea, *settings, checked.input, checked.output, *scratch);
        } else {
            kelvorin_scratch own;
            runRegion(checked.filterArea, *settings, checked.input, checked.output, own);
        }
        return KELVORIN_OK;
    } catch (const std::bad_alloc&) {
        return KELVORIN_ERROR_NO_MEMORY;
    } catch (...) {
        return KELVORIN_ERROR_INTERNAL;
    }
}
