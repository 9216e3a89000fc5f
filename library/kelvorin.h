/* libkelvorin: the Morvane effect (light and dark neighbourhood iterations)
 * on 8-bit images in memory.
 *
 * Every function is safe to call from several threads at once on different
 * images. Nothing is kept between calls: the random source's state for
 * method 2 travels in kelvorin_settings. No function throws or aborts;
 * every failure comes back as a kelvorin_status, and kelvorin_status_message
 * says what it means. */
#ifndef KELVORIN_H
#define KELVORIN_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32) && defined(KELVORIN_SHARED_BUILD)
#define KELVORIN_API __declspec(dllexport)
#elif defined(__GNUC__) || defined(__clang__)
#define KELVORIN_API __attribute__((visibility("default")))
#else
#define KELVORIN_API
#endif

#define KELVORIN_VERSION_MAJOR 1
#define KELVORIN_VERSION_MINOR 3
#define KELVORIN_VERSION_PATCH 0

typedef enum kelvorin_status {
    KELVORIN_OK = 0,
    KELVORIN_ERROR_NULL_ARGUMENT = 1, /* a required pointer is null */
    KELVORIN_ERROR_BAD_SIZE = 2,      /* width or height 0, or a size the machine cannot address */
    KELVORIN_ERROR_BAD_STRIDE = 3,    /* stride smaller than a row */
    KELVORIN_ERROR_BAD_LAYOUT = 4,    /* not one of kelvorin_layout */
    KELVORIN_ERROR_BAD_RECT = 5,      /* rectangle empty or not inside the image */
    KELVORIN_ERROR_BAD_SETTINGS = 6,  /* light or dark outside 0..32, method not 1 or 2 */
    KELVORIN_ERROR_NO_MEMORY = 7,     /* memory refused; the image is unchanged */
    KELVORIN_ERROR_CANCELLED = 8,     /* the cancel callback said stop; the image is unchanged */
    KELVORIN_ERROR_INTERNAL = 9,      /* anything else; the image is unchanged */
    KELVORIN_ERROR_BAD_PART = 10      /* a part does not lie in the image, or the input part
                                         does not hold what the output part needs */
} kelvorin_status;

/* Interleaved 8-bit pixels. Gray has one channel; gray with alpha two; RGB
 * three; RGBA and BGRA four. An alpha channel is never changed. */
typedef enum kelvorin_layout {
    KELVORIN_GRAY = 1,
    KELVORIN_RGB = 2,
    KELVORIN_RGBA = 3,
    KELVORIN_BGRA = 4,
    KELVORIN_GRAY_ALPHA = 5
} kelvorin_layout;

/* The bytes a pixel of layout takes (its channels): 1, 2, 3 or 4, or 0 for a
 * value that is not one of kelvorin_layout. Taken as an int, so that any
 * value a caller holds may be asked about. */
KELVORIN_API unsigned kelvorin_layout_channels(int layout);

typedef struct kelvorin_image {
    uint8_t* pixels; /* the top-left pixel */
    uint32_t width;  /* pixels per row, at least 1 */
    uint32_t height; /* rows, at least 1 */
    size_t stride;   /* bytes from one row to the next, at least width x channels */
    kelvorin_layout layout;
} kelvorin_image;

/* Columns x .. x + width - 1, rows y .. y + height - 1. */
typedef struct kelvorin_rect {
    uint32_t x;
    uint32_t y;
    uint32_t width;
    uint32_t height;
} kelvorin_rect;

/* The two words of the random source that decides method 2's neighbours. */
typedef struct kelvorin_random_state {
    uint32_t upper;
    uint32_t lower;
} kelvorin_random_state;

/* The state the plug-in module starts from when it is loaded. */
#define KELVORIN_RANDOM_UPPER_INITIAL 521288629u
#define KELVORIN_RANDOM_LOWER_INITIAL 362436069u

typedef struct kelvorin_settings {
    int light;  /* light iterations, 0 to 32 (default 8) */
    int dark;   /* dark iterations, 0 to 32 (default 8) */
    int method; /* 1: every neighbour counts; 2: each by a chance of one in four (default 1) */
    unsigned workers; /* threads of the run; 0: one per processor the process may use */
    /* Method 2: the state the run starts from (default: the module's initial
     * state). kelvorin_filter leaves in it the state after the run, as the
     * module's source stands after its full run, also when it was
     * cancelled; on any other error it is left as it was, so that the same
     * call can be made again. */
    kelvorin_random_state random;
    /* Called on the calling thread only, may be null. progress: done rises,
     * done < total, total fixed for the run. cancel: a non-zero return stops
     * the run within a moment, with KELVORIN_ERROR_CANCELLED. */
    void (*progress)(void* user, uint64_t done, uint64_t total);
    int (*cancel)(void* user);
    void* user;
} kelvorin_settings;

/* Fills settings with the defaults: Light 8, Dark 8, Method 1, every
 * processor, the initial random state, no callbacks. */
KELVORIN_API void kelvorin_settings_init(kelvorin_settings* settings);

/* Applies the effect to the image in place, within rect (null: the whole
 * image). As in the plug-in, a pixel changes only when all eight of its
 * neighbours lie inside rect, so the rectangle's outermost rows and columns,
 * and everything outside it, keep their values. The result equals the
 * module's for the same document, selection rectangle, settings and random
 * state (a gray image: the module's for an RGB document whose three planes
 * hold the gray). On any error the image is unchanged.
 *
 * Footprint: only the pixels inside rect are read, and only their colour
 * channels written; nothing else of the rows (other pixels, the bytes
 * between rows) is touched, so those need not exist beyond the image's
 * last pixel.
 *
 * Memory: an RGBA or BGRA image whose pixels and stride are multiples of 4
 * bytes (rows less than 16 GiB apart) is filtered where it lies, with no
 * copy of it, whatever its padding; with a cancel callback the rectangle
 * is first copied (4 bytes a pixel), to be put back on a cancel. Any other
 * image goes through a copy of the rectangle of 4 bytes a pixel. The run's
 * scratch follows the rectangle's width and the workers, a few dozen of its
 * rows a worker. */
KELVORIN_API kelvorin_status kelvorin_filter(const kelvorin_image* image, const kelvorin_rect* rect,
                                             kelvorin_settings* settings);

/* As kelvorin_filter, into another image: destination (source's width,
 * height and layout, with a stride of its own) receives every pixel of
 * source, its rectangle filtered, and source is only read. For callers
 * that keep the original anyway (an undo, a before-and-after view), this
 * saves kelvorin_filter's copy for a cancel: on a cancel or any error once
 * the arguments passed their checks, destination holds source's pixels,
 * and source serves as that copy. The bytes between destination's rows
 * are not touched. destination must not overlap source. The random state
 * travels as for kelvorin_filter. */
KELVORIN_API kelvorin_status kelvorin_filter_copy(const kelvorin_image* source,
                                                  const kelvorin_image* destination,
                                                  const kelvorin_rect* rect,
                                                  kelvorin_settings* settings);

/* A preview: writes into out (an image of window's size, in the image's
 * layout) the pixels that kelvorin_filter with the same rect and settings
 * would give within window, without changing the image or the settings'
 * random state. Its work follows the window's size, not the image's.
 * window must lie inside the image; it need not lie inside rect. out must
 * not overlap the image. */
KELVORIN_API kelvorin_status kelvorin_filter_window(const kelvorin_image* image,
                                                    const kelvorin_rect* rect,
                                                    const kelvorin_rect* window,
                                                    const kelvorin_settings* settings,
                                                    const kelvorin_image* out);

/* Regions: the effect computed piece by piece, for callers that hold only
 * part of an image at a time (a libvips generate function, a GEGL
 * operation's process(), a worker of a web page). The pixels of a region of
 * the result depend only on the input within light + dark pixels of it, so
 * each output part is computed from an input part around it, with work and
 * memory that follow the part, never the image. The result is the same bytes
 * as kelvorin_filter over the whole image with the same rect and settings,
 * whatever the parts, their order and the threads that compute them. */

/* Pixels of a part of a larger image: image describes the part's own pixels
 * (image.width x image.height of them, image.stride bytes a row), and x, y
 * where its top-left pixel lies in the whole image. */
typedef struct kelvorin_part {
    kelvorin_image image;
    uint32_t x;
    uint32_t y;
} kelvorin_part;

/* The rectangle of input that kelvorin_filter_region needs for the output
 * window `window` of a width x height image filtered within rect (null: the
 * whole image) with settings (light and dark): never more than the window
 * grown by light + dark pixels on every side and clipped to the image, so
 * that rectangle always serves. window must lie inside the image. */
KELVORIN_API kelvorin_status kelvorin_region_input(uint32_t width, uint32_t height,
                                                   const kelvorin_rect* rect,
                                                   const kelvorin_rect* window,
                                                   const kelvorin_settings* settings,
                                                   kelvorin_rect* input);

/* Memory that region calls keep from one call to the next (as a libvips
 * sequence or a worker thread keeps it), so that a call asks for memory
 * only when it needs more than those before it. One call at a time may use a
 * scratch. kelvorin_scratch_new returns null when memory is refused;
 * kelvorin_scratch_free(null) does nothing. */
typedef struct kelvorin_scratch kelvorin_scratch;
KELVORIN_API kelvorin_scratch* kelvorin_scratch_new(void);
KELVORIN_API void kelvorin_scratch_free(kelvorin_scratch* scratch);

/* Writes into output the pixels that kelvorin_filter, run over the whole
 * width x height image within rect (null: the whole image) with settings,
 * would give within output's window (output->x, output->y,
 * output->image.width x output->image.height, inside the image), reading
 * only input, which must hold at least kelvorin_region_input's rectangle
 * for that window (else KELVORIN_ERROR_BAD_PART, as for a part not inside
 * the image) and have output's layout. Of settings, light, dark, method and
 * random (the state the whole run starts from, not changed) are used; no
 * callback is called and the call runs on the calling thread alone. Outside
 * rect, and in its outermost rows and columns, output receives input's
 * pixels; alpha is always input's. output must not overlap input. scratch:
 * from kelvorin_scratch_new, or null for memory of the call's own.
 *
 * Calls may run on many threads at once over one image, each with its own
 * scratch (or null). On an error, output holds unspecified pixels. */
KELVORIN_API kelvorin_status kelvorin_filter_region(
    uint32_t width, uint32_t height, const kelvorin_rect* rect, const kelvorin_settings* settings,
    const kelvorin_part* input, const kelvorin_part* output, kelvorin_scratch* scratch);

/* A short English sentence for a status; never null. */
KELVORIN_API const char* kelvorin_status_message(kelvorin_status status);

/* "MAJOR.MINOR.PATCH". */
KELVORIN_API const char* kelvorin_version(void);

#ifdef __cplusplus
}
#endif

#endif /* KELVORIN_H */
