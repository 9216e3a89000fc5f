// kelvorin_filter_window: the checks, the core's preview of a window over
// the part of the image it reads, and the one catch of the C edge.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "imaging/PassRegion.h"
#include "imaging/PreviewPasses.h"
#include "imaging/SizeArithmetic.h"
#include "library/ArgumentChecks.h"
#include "library/HeapPixelMemory.h"
#include "library/InterleavedPixels.h"
#include "library/PixelBlock.h"
#include "library/kelvorin.h"

namespace {

// A buffer of the rectangle's size whose pages are given by the system as
// they are first touched: only the part the preview reads is ever filled,
// so its memory follows the window, not the image.
class SparseDocument {
  public:
    SparseDocument(uint32_t width, uint32_t height) {
        buffer.init();
        buffer.width = width;
        buffer.height = height;
        buffer.pixelCount = checkedProduct(width, height);
        buffer.pixels = static_cast<uint32_t*>(std::calloc(buffer.pixelCount, 4));
        if (buffer.pixels == nullptr) {
            throw std::bad_alloc();
        }
    }
    ~SparseDocument() { std::free(buffer.pixels); }
    SparseDocument(const SparseDocument&) = delete;
    SparseDocument& operator=(const SparseDocument&) = delete;

    // The pixels from column x, row y on, as a buffer of the same row stride.
    PixelBuffer at(uint32_t x, uint32_t y, uint32_t height) const {
        PixelBuffer part = buffer;
        part.height = height;
        part.pixels = buffer.pixels + size_t(y) * buffer.width + x;
        return part;
    }

    PixelBuffer buffer;
};

// [a, b) intersected with [c, d) as a rectangle; false when empty.
bool intersect(const PixelRect& a, const PixelRect& b, PixelRect& both) {
    const uint64_t left = std::max(a.x, b.x);
    const uint64_t top = std::max(a.y, b.y);
    const uint64_t right = std::min(uint64_t(a.x) + a.width, uint64_t(b.x) + b.width);
    const uint64_t bottom = std::min(uint64_t(a.y) + a.height, uint64_t(b.y) + b.height);
    if (right <= left || bottom <= top) {
        return false;
    }
    both = PixelRect{uint32_t(left), uint32_t(top), uint32_t(right - left), uint32_t(bottom - top)};
    return true;
}

PixelRect grown(const PixelRect& r, uint32_t margin) {
    const uint32_t left = r.x > margin ? r.x - margin : 0;
    const uint32_t top = r.y > margin ? r.y - margin : 0;
    const uint64_t right = uint64_t(r.x) + r.width + margin;
    const uint64_t bottom = uint64_t(r.y) + r.height + margin;
    return PixelRect{left, top, uint32_t(std::min<uint64_t>(right, UINT32_MAX) - left),
                     uint32_t(std::min<uint64_t>(bottom, UINT32_MAX) - top)};
}

void filterWindowChecked(const ImageShape& shape, const PixelRect& rect, const PixelRect& window,
                         const kelvorin_settings& settings, const ImageShape& out) {
    // The window's part inside the rectangle, where the effect may change
    // pixels, goes through the core; the rest is the image as it is.
    PixelRect inner{};
    const bool changes = intersect(window, rect, inner) && !regionOfCopy(rect).empty() &&
                         (settings.light != 0 || settings.dark != 0);
    PixelBlock result(changes ? inner.width : 0, changes ? inner.height : 0);
    if (changes) {
        // The core reads the window's part and the margin its iterations
        // reach, within the rectangle.
        const uint32_t margin = uint32_t(settings.light + settings.dark + 1);
        PixelRect needed{};
        intersect(grown(inner, margin), rect, needed);
        const SparseDocument document(rect.width, rect.height);
        PixelBuffer part = document.at(needed.x - rect.x, needed.y - rect.y, needed.height);
        copyIntoPixels(shape, needed, part);
        const PassRegion windowInRect{inner.x - rect.x, inner.y - rect.y,
                                      inner.x - rect.x + inner.width,
                                      inner.y - rect.y + inner.height};
        runPreviewPasses(document.buffer, PassRegion{0, 0, rect.width, rect.height}, windowInRect,
                         settings.light, settings.dark, settings.method,
                         RandomState{settings.random.upper, settings.random.lower},
                         result.buffer.pixels, inner.width);
    }
    for (uint32_t row = 0; row < window.height; ++row) {
        std::memcpy(out.pixels + size_t(row) * out.stride,
                    shape.pixels + size_t(window.y + row) * shape.stride +
                        size_t(window.x) * shape.channels,
                    size_t(window.width) * shape.channels);
    }
    if (changes) {
        copyFromPixels(
            result.buffer, out,
            PixelRect{inner.x - window.x, inner.y - window.y, inner.width, inner.height});
    }
}

}  // namespace

extern "C" kelvorin_status kelvorin_filter_window(const kelvorin_image* image,
                                                  const kelvorin_rect* rect,
                                                  const kelvorin_rect* window,
                                                  const kelvorin_settings* settings,
                                                  const kelvorin_image* out) {
    try {
        if (window == nullptr || settings == nullptr || out == nullptr) {
            return KELVORIN_ERROR_NULL_ARGUMENT;
        }
        ImageShape shape{};
        ImageShape outShape{};
        PixelRect area{};
        PixelRect windowArea{};
        kelvorin_status status = checkImage(image, shape);
        if (status == KELVORIN_OK) {
            status = checkImage(out, outShape);
        }
        if (status == KELVORIN_OK && outShape.layout != shape.layout) {
            status = KELVORIN_ERROR_BAD_LAYOUT;
        }
        if (status == KELVORIN_OK) {
            status = checkRect(rect, shape, area);
        }
        if (status == KELVORIN_OK) {
            status = checkRect(window, shape, windowArea);
        }
        if (status == KELVORIN_OK &&
            (outShape.width != windowArea.width || outShape.height != windowArea.height)) {
            status = KELVORIN_ERROR_BAD_SIZE;
        }
        if (status == KELVORIN_OK) {
            status = checkSettings(*settings);
        }
        if (status != KELVORIN_OK) {
            return status;
        }
        useHeapPixelMemory();
        filterWindowChecked(shape, area, windowArea, *settings, outShape);
        return KELVORIN_OK;
    } catch (const std::bad_alloc&) {
        return KELVORIN_ERROR_NO_MEMORY;
    } catch (...) {
        return KELVORIN_ERROR_INTERNAL;
    }
}
