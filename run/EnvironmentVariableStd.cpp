/*
 * Copies the getenv result only if its terminator fits too: with size 8, at most 7 characters.
 */
#include <cstdlib>
#include <cstring>

#include "run/EnvironmentVariable.h"

bool readEnvironmentVariable(const char* name, char* out, std::size_t size) {
    const char* value = std::getenv(name);
    if (size == 0) {
        return false;
    }
    out[0] = '\0';
    if (value == nullptr || std::strlen(value) >= size) {
        return false;
    }
    std::memcpy(out, value, std::strlen(value) + 1);
    return true;
}
