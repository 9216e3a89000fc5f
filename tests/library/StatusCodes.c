/* Codes outside the enumeration, as a C caller may pass them (which C++
 * code cannot do without undefined behaviour). Also compiles the header as
 * C. */
#include "library/kelvorin.h"

const char* statusMessageOfCode(int code);

const char* statusMessageOfCode(int code) {
    return kelvorin_status_message((kelvorin_status)code);
}
