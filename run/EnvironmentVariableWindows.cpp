/*
 * Relies on GetEnvironmentVariableA returning the length without terminator on success, but the
 * needed size when the buffer is too small.
 */
#include <windows.h>

#include "run/EnvironmentVariable.h"

bool readEnvironmentVariable(const char* name, char* out, std::size_t size) {
    if (size == 0 || size > 0x7FFFFFFF) {
        return false;
    }
    const DWORD length = GetEnvironmentVariableA(name, out, static_cast<DWORD>(size));
    if (length == 0 || length >= size) {
        out[0] = '\0';
        return false;
    }
    return true;
}
