// Reading the process's environment: GetEnvironmentVariableA on Windows
// (EnvironmentVariableWindows.cpp), getenv elsewhere
// (EnvironmentVariableStd.cpp).
#pragma once

#include <cstddef>

// The value of an environment variable, copied into out (terminated, at
// most size bytes); false when it is not set or does not fit.
bool readEnvironmentVariable(const char* name, char* out, std::size_t size);
