/* kelvorin_filter_copy of a width x height RGBA image of noise into another,
 * Light 8 Dark 8, called as the web page's Download calls it (progress and
 * cancel callbacks, the original left as it is), for the web page's
 * benchmark to set beside the page's own figure: the best of `runs` runs in
 * milliseconds, one line per method and worker count.
 *   kelvorin_filter_timing WIDTH HEIGHT RUNS WORKERS...
 * Prints "method M workers W: MS". */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "kelvorin.h"

static void ignoreProgress(void* user, uint64_t done, uint64_t total) {
    (void)user;
    (void)done;
    (void)total;
}

static int neverCancel(void* user) {
    (void)user;
    return 0;
}

static double nowMs(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

int main(int argc, char** argv) {
    if (argc < 5) {
        fprintf(stderr, "usage: kelvorin_filter_timing WIDTH HEIGHT RUNS WORKERS...\n");
        return 2;
    }
    const uint32_t width = (uint32_t)strtoul(argv[1], NULL, 10);
    const uint32_t height = (uint32_t)strtoul(argv[2], NULL, 10);
    const int runs = atoi(argv[3]);
    const size_t bytes = (size_t)width * height * 4;
    uint8_t* original = malloc(bytes);
    uint8_t* pixels = malloc(bytes);
    if (width == 0 || height == 0 || runs < 1 || original == NULL || pixels == NULL) {
        fprintf(stderr, "kelvorin_filter_timing: bad size or no memory\n");
        return 1;
    }
    uint32_t state = 1;
    for (size_t i = 0; i < bytes; ++i) {
        state = state * 1664525u + 1013904223u;
        original[i] = (uint8_t)(state >> 24);
    }
    for (int a = 4; a < argc; ++a) {
        const unsigned workers = (unsigned)strtoul(argv[a], NULL, 10);
        for (int method = 1; method <= 2; ++method) {
            double best = -1;
            for (int run = 0; run < runs; ++run) {
                const kelvorin_image source = {original, width, height, (size_t)width * 4,
                                               KELVORIN_RGBA};
                const kelvorin_image destination = {pixels, width, height, (size_t)width * 4,
                                                    KELVORIN_RGBA};
                kelvorin_settings settings;
                kelvorin_settings_init(&settings);
                settings.method = method;
                settings.workers = workers;
                settings.progress = ignoreProgress;
                settings.cancel = neverCancel;
                const double start = nowMs();
                const kelvorin_status status =
                    kelvorin_filter_copy(&source, &destination, NULL, &settings);
                const double took = nowMs() - start;
                if (status != KELVORIN_OK) {
                    fprintf(stderr, "kelvorin_filter_timing: %s\n",
                            kelvorin_status_message(status));
                    return 1;
                }
                if (best < 0 || took < best) {
                    best = took;
                }
            }
            printf("method %d workers %u: %.1f\n", method, workers, best);
        }
    }
    free(original);
    free(pixels);
    return 0;
}
