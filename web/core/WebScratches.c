/* The preview's scratches, made and freed by the page's worker. */
#include <emscripten.h>
#include <stdlib.h>

#include "web/core/WebScratches.h"

/* count scratches (each null where its memory was refused: a strip then
 * takes memory of its own); null when the set itself is refused. */
EMSCRIPTEN_KEEPALIVE WebScratches* morvane_scratches_new(unsigned count) {
    size_t bytes = 0;
    if (__builtin_mul_overflow((size_t)count, sizeof(kelvorin_scratch*), &bytes) ||
        __builtin_add_overflow(bytes, sizeof(WebScratches), &bytes)) {
        return NULL;
    }
    WebScratches* scratches = malloc(bytes);
    if (scratches == NULL) {
        return NULL;
    }
    scratches->count = count;
    for (unsigned i = 0; i < count; ++i) {
        scratches->scratch[i] = kelvorin_scratch_new();
    }
    return scratches;
}

/* Null does nothing. */
EMSCRIPTEN_KEEPALIVE void morvane_scratches_free(WebScratches* scratches) {
    if (scratches == NULL) {
        return;
    }
    for (unsigned i = 0; i < scratches->count; ++i) {
        kelvorin_scratch_free(scratches->scratch[i]);
    }
    free(scratches);
}
