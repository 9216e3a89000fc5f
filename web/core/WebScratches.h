/* The scratches that the preview's strips keep from one preview to the
 * next, one for each thread that computes a strip (WebScratches.c). */
#ifndef WEB_SCRATCHES_H
#define WEB_SCRATCHES_H

#include "library/kelvorin.h"

typedef struct WebScratches {
    unsigned count;
    kelvorin_scratch* scratch[]; /* count of them; a null one: memory of the call's own */
} WebScratches;

#endif
