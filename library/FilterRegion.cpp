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

kelvorin_status checkRegion(uint32_t width, uint32_t height, const kelvorin_rect* rect,
                            const kelvorin_settings* settings, const kelvorin_part* input,
                            const kelvorin_part* output, PassRegion& filterArea, PlacedPart& in,
                            PlacedPart& out) {
    if (settings == nullptr || input == nullptr || output == nullptr) {
        return KELVORIN_ERROR_NULL_ARGUMENT;
    }
    if (width == 0 || height == 0) {
        return KELVORIN_ERROR_BAD_SIZE;
    }
    PixelRect area{};
    kelvorin_status status = checkPart(input, width, height, in);
    if (status == KELVORIN_OK) {
        status = checkPart(output, width, height, out);
    }
    if (status == KELVORIN_OK && in.shape.layout != out.shape.layout) {
        status = KELVORIN_ERROR_BAD_LAYOUT;
    }
    if (status == KELVORIN_OK) {
        status = checkRect(rect, width, height, area);
    }
    if (status == KELVORIN_OK) {
        status = checkSettings(*settings);
    }
    if (status != KELVORIN_OK) {
        return status;
    }
    filterArea = regionOf(area);
    const PassRegion needed = windowInput(filterArea, out.area, settings->light, settings->dark);
    return contains(in.area, needed) ? KELVORIN_OK : KELVORIN_ERROR_BAD_PART;
}

}  // namespace

extern "C" kelvorin_status kelvorin_region_input(uint32_t width, uint32_t height,
                                                 const kelvorin_rect* rect,
                                                 const kelvorin_rect* window,
                                                 const kelvorin_settings* settings,
                                                 kelvorin_rect* input) {
    try {
        if (window == nullptr || settings == nullptr || input == nullptr) {
            return KELVORIN_ERROR_NULL_ARGUMENT;
        }
        if (width == 0 || height == 0) {
            return KELVORIN_ERROR_BAD_SIZE;
        }
        PixelRect area{};
        PixelRect windowArea{};
        kelvorin_status status = checkRect(rect, width, height, area);
        if (status == KELVORIN_OK) {
            status = checkRect(window, width, height, windowArea);
        }
        if (status == KELVORIN_OK) {
            status = checkSettings(*settings);
        }
        if (status != KELVORIN_OK) {
            return status;
        }
        const PassRegion needed =
            windowInput(regionOf(area), regionOf(windowArea), settings->light, settings->dark);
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
        PassRegion filterArea{};
        PlacedPart in{};
        PlacedPart out{};
        const kelvorin_status status =
            checkRegion(width, height, rect, settings, input, output, filterArea, in, out);
        if (status != KELVORIN_OK) {
            return status;
        }
        useHeapPixelMemory();
        if (scratch != nullptr) {
            runRegion(filterArea, *settings, in, out, *scratch);
        } else {
            kelvorin_scratch own;
            runRegion(filterArea, *settings, in, out, own);
        }
        return KELVORIN_OK;
    } catch (const std::bad_alloc&) {
        return KELVORIN_ERROR_NO_MEMORY;
    } catch (...) {
        return KELVORIN_ERROR_INTERNAL;
    }
}
