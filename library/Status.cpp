// kelvorin_status_message and kelvorin_version.
#include <cstring>

#include "library/kelvorin.h"

// The # operator turns its argument into text without expanding it, so
// KELVORIN_TEXT(KELVORIN_VERSION_MAJOR) alone would give the macro's name. Going through
// KELVORIN_VERSION_TEXT expands the numbers first: 1, 3 and 0 become "1" "." "3" "." "0", which
// the compiler joins into "1.3.0".
#define KELVORIN_TEXT(x) #x
#define KELVORIN_VERSION_TEXT(major, minor, patch) \
    KELVORIN_TEXT(major) "." KELVORIN_TEXT(minor) "." KELVORIN_TEXT(patch)

// The memcpy below copies sizeof(int) bytes out of the status, so a narrower enum would be read
// past its end.
static_assert(sizeof(kelvorin_status) == sizeof(int), "the status is passed as an int");

// Each return is a string literal, so the pointer stays valid for the whole program and the caller
// must not free it.
extern "C" const char* kelvorin_status_message(kelvorin_status status) {
    // Read as the int it is: a caller may pass any value.
    int value = 0;
    std::memcpy(&value, &status, sizeof value);
    switch (value) {
        case KELVORIN_OK:
            return "success";
        case KELVORIN_ERROR_NULL_ARGUMENT:
            return "a required pointer is null";
        case KELVORIN_ERROR_BAD_SIZE:
            return "the width or height is 0, or the image is larger than memory can address";
        case KELVORIN_ERROR_BAD_STRIDE:
            return "the row stride is smaller than a row of pixels";
        case KELVORIN_ERROR_BAD_LAYOUT:
            return "the pixel layout is not gray, gray with alpha, RGB, RGBA or BGRA";
        case KELVORIN_ERROR_BAD_RECT:
            return "the rectangle is empty or does not lie inside the image";
        case KELVORIN_ERROR_BAD_SETTINGS:
            return "light or dark is outside 0 to 32, the method is not 1 or 2, or the random "
                   "state is not one the module's random source reaches";
        case KELVORIN_ERROR_NO_MEMORY:
            return "not enough memory; the image is unchanged";
        case KELVORIN_ERROR_CANCELLED:
            return "cancelled; the image is unchanged";
        case KELVORIN_ERROR_INTERNAL:
            return "internal error; the image is unchanged";
        case KELVORIN_ERROR_BAD_PART:
            return "a part does not lie inside the image, or the input part does not hold what "
                   "the output part needs";
        // Reached by values outside the enum, such as 11 or -1, so the result is never null.
        default:
            return "unknown status";
    }
}

extern "C" const char* kelvorin_version(void) {
    return KELVORIN_VERSION_TEXT(KELVORIN_VERSION_MAJOR, KELVORIN_VERSION_MINOR,
                                 KELVORIN_VERSION_PATCH);
}
