/* The preview: one window of the result through the region call, from the
 * image held whole in the core's memory. The window is cut into strips of
 * rows, each computed on a thread of the core's pool with a scratch of its
 * own (region calls may run on many threads at once over one image); where
 * no thread can be had (the one-thread build, or a pool in use), the
 * calling thread computes the strip itself. */
#include <emscripten.h>
#include <pthread.h>

#include "library/kelvorin.h"
#include "web/core/WebScratches.h"

/* Strips are no thinner than this: each reads the iterations' reach above
 * and below it again, which thin strips would pay for many times over. */
#define MIN_STRIP_ROWS 64
#define MAX_STRIPS 32

typedef struct PreviewJob {
    const kelvorin_image* image;
    size_t channels;
    kelvorin_settings settings;
    const kelvorin_part* window; /* room for 4 bytes a pixel, filled with rows of image's layout */
} PreviewJob;

typedef struct Strip {
    const PreviewJob* job;
    uint32_t top; /* rows of the window, from its first */
    uint32_t rows;
    kelvorin_scratch* scratch;
    kelvorin_status status;
} Strip;

/* The strip's rows of the window, from the input part they need. */
static void computeStrip(Strip* strip) {
    const PreviewJob* job = strip->job;
    const kelvorin_image* image = job->image;
    const kelvorin_rect window = {job->window->x, job->window->y + strip->top,
                                  job->window->image.width, strip->rows};
    kelvorin_rect need;
    strip->status =
        kelvorin_region_input(image->width, image->height, NULL, &window, &job->settings, &need);
    if (strip->status != KELVORIN_OK) {
        return;
    }
    const kelvorin_part input = {
        {image->pixels + (size_t)need.y * image->stride + (size_t)need.x * job->channels,
         need.width, need.height, image->stride, image->layout},
        need.x,
        need.y};
    const size_t outStride = (size_t)window.width * job->channels;
    const kelvorin_part output = {{job->window->image.pixels + (size_t)strip->top * outStride,
                                   window.width, window.height, outStride, image->layout},
                                  window.x,
                                  window.y};
    strip->status = kelvorin_filter_region(image->width, image->height, NULL, &job->settings,
                                           &input, &output, strip->scratch);
}

/* The window's pixels as RGBA for the page's canvas, in place: out holds
 * `count` pixels of `channels` bytes (gray, gray and alpha, RGB or RGBA) and
 * has room for 4 bytes each. From the last pixel back, so that no pixel is
 * overwritten before it is read. */
static void expandToRgba(uint8_t* out, size_t count, size_t channels) {
    if (channels == 4) {
        return;
    }
    const int colour = channels >= 3;
    const int alpha = channels % 2 == 0;
    for (size_t i = count; i-- > 0;) {
        const uint8_t* from = out + i * channels;
        const uint8_t r = from[0];
        const uint8_t g = colour ? from[1] : r;
        const uint8_t b = colour ? from[2] : r;
        const uint8_t a = alpha ? from[channels - 1] : 255;
        uint8_t* to = out + i * 4;
        to[0] = r;
        to[1] = g;
        to[2] = b;
        to[3] = a;
    }
}

static void* stripThread(void* argument) {
    computeStrip((Strip*)argument);
    return NULL;
}

/* Writes into window (a part of layout RGBA from morvane_pixels_new: its
 * place and size in the image, and the room for its pixels) the pixels that
 * the full run of image (a whole image from morvane_pixels_new) with these
 * settings gives there, as RGBA (gray in all three channels, alpha 255 where
 * the image has none). scratches: from morvane_scratches_new, one for each
 * strip at most, or null. Returns a kelvorin_status: the first error of a
 * strip, if any. */
EMSCRIPTEN_KEEPALIVE int morvane_preview(const kelvorin_part* image, const kelvorin_part* window,
                                         int light, int dark, int method,
                                         const WebScratches* scratches) {
    if (image == NULL || window == NULL) {
        return KELVORIN_ERROR_NULL_ARGUMENT;
    }
    if (window->image.layout != KELVORIN_RGBA) {
        return KELVORIN_ERROR_BAD_LAYOUT;
    }
    PreviewJob job = {&image->image, kelvorin_layout_channels(image->image.layout), {0}, window};
    kelvorin_settings_init(&job.settings);
    job.settings.light = light;
    job.settings.dark = dark;
    job.settings.method = method;

    const uint32_t h = window->image.height;
    const unsigned count = scratches != NULL ? scratches->count : 0;
    unsigned strips = h / MIN_STRIP_ROWS;
    strips = strips > count ? count : strips;
    strips = strips > MAX_STRIPS ? MAX_STRIPS : strips;
    strips = strips < 1 ? 1 : strips;
    Strip strip[MAX_STRIPS];
    pthread_t thread[MAX_STRIPS];
    int started[MAX_STRIPS] = {0};
    for (unsigned i = 0; i < strips; ++i) {
        const uint32_t top = (uint32_t)((uint64_t)h * i / strips);
        const uint32_t bottom = (uint32_t)((uint64_t)h * (i + 1) / strips);
        strip[i] =
            (Strip){&job, top, bottom - top, count > 0 ? scratches->scratch[i] : NULL, KELVORIN_OK};
    }
    for (unsigned i = 1; i < strips; ++i) {
        started[i] = pthread_create(&thread[i], NULL, stripThread, &strip[i]) == 0;
    }
    computeStrip(&strip[0]);
    kelvorin_status status = strip[0].status;
    for (unsigned i = 1; i < strips; ++i) {
        if (started[i]) {
            pthread_join(thread[i], NULL);
        } else {
            computeStrip(&strip[i]);
        }
        if (status == KELVORIN_OK) {
            status = strip[i].status;
        }
    }
    if (status == KELVORIN_OK) {
        expandToRgba(window->image.pixels, (size_t)window->image.width * h, job.channels);
    }
    return (int)status;
}
