/* The preview: one window of the result through the region call, from the
 * image held whole in the core's memory. The window is cut into strips of
 * rows, each computed on a thread of the core's pool with a scratch of its
 * own (region calls may run on many threads at once over one image); where
 * no thread can be had (the one-thread build, or a pool in use), the
 * calling thread computes the strip itself. */
#include <emscripten.h>
#include <pthread.h>

#include "library/kelvorin.h"

/* Strips are no thinner than this: each reads the iterations' reach above
 * and below it again, which thin strips would pay for many times over. */
#define MIN_STRIP_ROWS 64
#define MAX_STRIPS 32

typedef struct PreviewJob {
    const uint8_t* pixels;
    uint32_t width;
    uint32_t height;
    kelvorin_layout layout;
    size_t channels;
    kelvorin_settings settings;
    uint8_t* out; /* the window's first pixel; rows packed */
    kelvorin_rect window;
} PreviewJob;

typedef struct Strip {
    const PreviewJob* job;
    uint32_t top; /* rows of the window, from its first */
    uint32_t rows;
    kelvorin_scratch* scratch;
    kelvorin_status status;
} Strip;

static size_t channelsOf(int layout) {
    return layout == KELVORIN_GRAY ? 1 : layout == KELVORIN_RGB ? 3 : 4;
}

/* The strip's rows of the window, from the input part they need. */
static void computeStrip(Strip* strip) {
    const PreviewJob* job = strip->job;
    const size_t stride = (size_t)job->width * job->channels;
    const kelvorin_rect window = {job->window.x, job->window.y + strip->top, job->window.width,
                                  strip->rows};
    kelvorin_rect need;
    strip->status =
        kelvorin_region_input(job->width, job->height, NULL, &window, &job->settings, &need);
    if (strip->status != KELVORIN_OK) {
        return;
    }
    /* The region call never writes its input: the part's pixel pointer is
     * not const in kelvorin_image only. */
    const kelvorin_part input = {
        {(uint8_t*)job->pixels + (size_t)need.y * stride + (size_t)need.x * job->channels,
         need.width, need.height, stride, job->layout},
        need.x,
        need.y};
    const size_t outStride = (size_t)window.width * job->channels;
    const kelvorin_part output = {{job->out + (size_t)strip->top * outStride, window.width,
                                   window.height, outStride, job->layout},
                                  window.x,
                                  window.y};
    strip->status = kelvorin_filter_region(job->width, job->height, NULL, &job->settings, &input,
                                           &output, strip->scratch);
}

/* The window's pixels as RGBA for the page's canvas, in place: out holds
 * `count` pixels of `channels` bytes and has room for 4 bytes each. From the
 * last pixel back, so that no pixel is overwritten before it is read. */
static void expandToRgba(uint8_t* out, size_t count, size_t channels) {
    if (channels == 4) {
        return;
    }
    for (size_t i = count; i-- > 0;) {
        const uint8_t* from = out + i * channels;
        const uint8_t r = from[0];
        const uint8_t g = channels == 3 ? from[1] : r;
        const uint8_t b = channels == 3 ? from[2] : r;
        uint8_t* to = out + i * 4;
        to[0] = r;
        to[1] = g;
        to[2] = b;
        to[3] = 255;
    }
}

static void* stripThread(void* argument) {
    computeStrip((Strip*)argument);
    return NULL;
}

/* Writes into out (room for w x h RGBA pixels, rows packed) the pixels that
 * the full run of the width x height image at pixels with these settings
 * gives in the window (x, y, w, h), as RGBA (gray in all three channels,
 * alpha 255 where the image has none). scratches: `count` scratches from
 * kelvorin_scratch_new (or nulls), one per strip at most. Returns a
 * kelvorin_status: the first error of a strip, if any. */
EMSCRIPTEN_KEEPALIVE int morvane_preview(const uint8_t* pixels, uint32_t width, uint32_t height,
                                         int layout, int light, int dark, int method, uint32_t x,
                                         uint32_t y, uint32_t w, uint32_t h, uint8_t* out,
                                         kelvorin_scratch** scratches, unsigned count) {
    PreviewJob job = {pixels, width, height,      (kelvorin_layout)layout, channelsOf(layout),
                      {0},    out,   {x, y, w, h}};
    kelvorin_settings_init(&job.settings);
    job.settings.light = light;
    job.settings.dark = dark;
    job.settings.method = method;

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
        strip[i] = (Strip){&job, top, bottom - top, count > 0 ? scratches[i] : NULL, KELVORIN_OK};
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
        expandToRgba(out, (size_t)w * h, job.channels);
    }
    return (int)status;
}
