/* The preview: one window of the result through the region call, from the
 * image held whole in the core's memory, in scratch the worker keeps. */
#include <emscripten.h>

#include "library/kelvorin.h"

static size_t channelsOf(int layout) {
    return layout == KELVORIN_GRAY ? 1 : layout == KELVORIN_RGB ? 3 : 4;
}

/* Writes into out (w x h pixels, rows packed) the pixels that the full run
 * of the width x height image at pixels with these settings gives in the
 * window (x, y, w, h), reading only the input part that the window needs.
 * scratch: from kelvorin_scratch_new, or null. Returns a kelvorin_status. */
EMSCRIPTEN_KEEPALIVE int morvane_preview(const uint8_t* pixels, uint32_t width, uint32_t height,
                                         int layout, int light, int dark, int method, uint32_t x,
                                         uint32_t y, uint32_t w, uint32_t h, uint8_t* out,
                                         kelvorin_scratch* scratch) {
    const size_t channels = channelsOf(layout);
    const size_t stride = (size_t)width * channels;
    kelvorin_settings settings;
    kelvorin_settings_init(&settings);
    settings.light = light;
    settings.dark = dark;
    settings.method = method;

    const kelvorin_rect window = {x, y, w, h};
    kelvorin_rect need;
    const kelvorin_status status =
        kelvorin_region_input(width, height, NULL, &window, &settings, &need);
    if (status != KELVORIN_OK) {
        return (int)status;
    }
    /* The image is read only: the part's pixel pointer is not const in
     * kelvorin_image, but the region call never writes its input. */
    const kelvorin_part input = {
        {(uint8_t*)pixels + (size_t)need.y * stride + (size_t)need.x * channels, need.width,
         need.height, stride, (kelvorin_layout)layout},
        need.x,
        need.y};
    const kelvorin_part output = {{out, w, h, (size_t)w * channels, (kelvorin_layout)layout}, x, y};
    return (int)kelvorin_filter_region(width, height, NULL, &settings, &input, &output, scratch);
}
