// Points a loaded module's imports of a function, by name, at a stand-in of
// the test host's, so that the host sees the calls the module makes.
#pragma once

#include <windows.h>

// Returns whether the module imports the function.
bool redirectImport(HMODULE module, const char* name, void* replacement);
