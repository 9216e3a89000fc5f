/* The Download's run: kelvorin_filter over the whole image on the core's
 * threads, its progress and cancel answered by the page's worker, on whose
 * thread the call runs (WebCoreBridge.js). */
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

/* Writes into destination the width x height image at source (rows packed,
 * layout's channels a pixel) filtered with the given settings on `workers`
 * threads (the calling one among them), method 2 from the module's initial
 * random state; source is only read, so it serves as the copy a cancel needs
 * and the run holds no other. Returns a kelvorin_status; on any error or
 * cancel destination holds source's pixels. */
EMSCRIPTEN_KEEPALIVE int morvane_filter(uint8_t* source, uint8_t* destination, uint32_t width,
                                        uint32_t height, int layout, int light, int dark,
                                        int method, unsigned workers) {
    const size_t channels = layout == KELVORIN_GRAY ? 1 : layout == KELVORIN_RGB ? 3 : 4;
    const size_t stride = (size_t)width * channels;
    const kelvorin_image from = {source, width, height, stride, (kelvorin_layout)layout};
    const kelvorin_image to = {destination, width, height, stride, (kelvorin_layout)layout};
    kelvorin_settings settings;
    kelvorin_settings_init(&settings);
    settings.light = light;
    settings.dark = dark;
    settings.method = method;
    settings.workers = workers;
    settings.progress = reportProgress;
    settings.cancel = shouldCancel;
    return (int)kelvorin_filter_copy(&from, &to, NULL, &settings);
}
