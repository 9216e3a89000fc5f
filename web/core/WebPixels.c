/* Pixels that the page's worker keeps in the core's memory: an opened image,
 * the Download's result, a preview's window. Each is a kelvorin_part made
 * here, rows packed, its bytes a pixel from the library's table of layouts,
 * so that the worker passes one value where the runs need the pixels, their
 * size, layout and place. */
#include <emscripten.h>
#include <stdalign.h>
#include <stdlib.h>

#include "library/kelvorin.h"

/* The pixels follow the part in one block, at an alignment that any of
 * their rows may be read at. */
#define PIXELS_OFFSET \
    ((sizeof(kelvorin_part) + alignof(max_align_t) - 1) & ~(alignof(max_align_t) - 1))

/* A width x height part of layout whose top-left pixel lies at (x, y) of
 * its image, its pixels not set; null when layout is not one of
 * kelvorin_layout, a size is 0, or the memory is refused. */
EMSCRIPTEN_KEEPALIVE kelvorin_part* morvane_pixels_new(uint32_t x, uint32_t y, uint32_t width,
                                                       uint32_t height, int layout) {
    const size_t channels = kelvorin_layout_channels(layout);
    size_t stride = 0;
    size_t bytes = 0;
    if (channels == 0 || width == 0 || height == 0 ||
        __builtin_mul_overflow((size_t)width, channels, &stride) ||
        __builtin_mul_overflow(stride, (size_t)height, &bytes) ||
        __builtin_add_overflow(bytes, PIXELS_OFFSET, &bytes)) {
        return NULL;
    }
    kelvorin_part* part = malloc(bytes);
    if (part == NULL) {
        return NULL;
    }
    *part = (kelvorin_part){
        {(uint8_t*)part + PIXELS_OFFSET, width, height, stride, (kelvorin_layout)layout}, x, y};
    return part;
}

/* The part's first pixel, and the bytes of all its rows. */
EMSCRIPTEN_KEEPALIVE uint8_t* morvane_pixels_data(const kelvorin_part* part) {
    return part->image.pixels;
}

EMSCRIPTEN_KEEPALIVE size_t morvane_pixels_size(const kelvorin_part* part) {
    return part->image.stride * part->image.height;
}

/* Null does nothing. */
EMSCRIPTEN_KEEPALIVE void morvane_pixels_free(kelvorin_part* part) {
    free(part);
}
