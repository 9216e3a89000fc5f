/* The Download's run: kelvorin_filter over the whole image on the core's
 * threads, its progress and cancel answered by the page's worker, on whose
 * thread the call runs (core.js). */
#include <emscripten.h>

#include "library/kelvorin.h"

/* The worker's answers, in JavaScript: reportProgress posts the share done
 * to the page, shouldCancel says whether the page asked to stop. Neither
 * throws into the core. */
EM_JS(void, morvane_report_progress, (double done, double total),
      { Module.morvaneProgress(done, total); })
EM_JS(int, morvane_should_cancel, (void), { return Module.morvaneCancelled() ? 1 : 0; })

static void reportProgress(void* user, uint64_t done, uint64_t total) {
    (void)user;
    morvane_report_progress((double)done, (double)total);
}

static int shouldCancel(void* user) {
    (void)user;
    return morvane_should_cancel();
}

/* Writes into result (a part of image's size and layout, from
 * morvane_pixels_new) image filtered with the given settings on `workers`
 * threads (the calling one among them), method 2 from the module's initial
 * random state; image is only read, so it serves as the copy a cancel needs
 * and the run holds no other. Returns a kelvorin_status; on any error or
 * cancel result holds image's pixels. */
EMSCRIPTEN_KEEPALIVE int morvane_filter(const kelvorin_part* image, const kelvorin_part* result,
                                        int light, int dark, int method, unsigned workers) {
    if (image == NULL || result == NULL) {
        return KELVORIN_ERROR_NULL_ARGUMENT;
    }
    kelvorin_settings settings;
    kelvorin_settings_init(&settings);
    settings.light = light;
    settings.dark = dark;
    settings.method = method;
    settings.workers = workers;
    settings.progress = reportProgress;
    settings.cancel = shouldCancel;
    return (int)kelvorin_filter_copy(&image->image, &result->image, NULL, &settings);
}
