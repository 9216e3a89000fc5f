/*
 * Translates between GEGL rectangles, whose origin can be anywhere, and the library's unsigned
 * coordinates counted from the extent's corner. One direction finds the input an area needs, the
 * other the output a change reaches, and both stay within the extent.
 */
#include "gegl/FilterArea.h"

#include <cstdint>

namespace {

GeglRectangle clipped(const GeglRectangle& extent, const GeglRectangle& r) {
    GeglRectangle inside{0, 0, 0, 0};
    gegl_rectangle_intersect(&inside, &extent, &r);
    return inside;
}

int margin(const kelvorin_settings& settings) {
    return settings.light + settings.dark;
}

}  // namespace

// The subtraction is done in 64 bits; an area left of or above the extent would wrap to a huge
// unsigned value. Extent x -100 and area x 20 give 120.
kelvorin_rect partOf(const GeglRectangle& extent, const GeglRectangle& area) {
    return kelvorin_rect{uint32_t(int64_t(area.x) - extent.x), uint32_t(int64_t(area.y) - extent.y),
                         uint32_t(area.width), uint32_t(area.height)};
}

GeglRectangle requiredInput(const GeglRectangle& extent, const GeglRectangle& area,
                            const kelvorin_settings& settings) {
    // Clipping comes first because partOf needs an area inside the extent.
    const GeglRectangle inside = clipped(extent, area);
    if (gegl_rectangle_is_empty(&inside)) {
        return inside;
    }
    const kelvorin_rect window = partOf(extent, inside);
    kelvorin_rect input{};
    if (kelvorin_region_input(uint32_t(extent.width), uint32_t(extent.height), nullptr, &window,
                              &settings, &input) != KELVORIN_OK) {
        // Settings out of range never reach here (the properties' ranges);
        // the bound that always serves.
        GeglRectangle grown = inside;
        // The origin moves back by one margin and the size grows by two: with light 8 and dark 8,
        // x 0 and width 256 become -16 and 288.
        grown.x -= margin(settings);
        grown.y -= margin(settings);
        grown.width += 2 * margin(settings);
        grown.height += 2 * margin(settings);
        return clipped(extent, grown);
    }
    return GeglRectangle{int(int64_t(extent.x) + input.x), int(int64_t(extent.y) + input.y),
                         int(input.width), int(input.height)};
}

GeglRectangle invalidatedBy(const GeglRectangle& extent, const GeglRectangle& changed,
                            const kelvorin_settings& settings) {
    // Edges are kept in 64 bits, so a change near the int limits cannot overflow before clipping.
    // For extent 0 to 100, margin 16 and a change at 90 of width 5, the edges 74 and 111 give x
    // 74, width 26.
    const int64_t m = margin(settings);
    const int64_t left = int64_t(changed.x) - m;
    const int64_t top = int64_t(changed.y) - m;
    const int64_t right = int64_t(changed.x) + changed.width + m;
    const int64_t bottom = int64_t(changed.y) + changed.height + m;
    const int64_t extentRight = int64_t(extent.x) + extent.width;
    const int64_t extentBottom = int64_t(extent.y) + extent.height;
    const int64_t l = left > extent.x ? left : extent.x;
    const int64_t t = top > extent.y ? top : extent.y;
    const int64_t r = right < extentRight ? right : extentRight;
    const int64_t b = bottom < extentBottom ? bottom : extentBottom;
    if (r <= l || b <= t) {
        return GeglRectangle{0, 0, 0, 0};
    }
    return GeglRectangle{int(l), int(t), int(r - l), int(b - t)};
}
