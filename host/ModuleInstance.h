// The module's own instance handle, for creating dialog 102 and loading its
// resources from the module rather than the host.
#pragma once

#include <windows.h>

// Null until the loader's first DllMain call, afterwards the handle it passed.
HINSTANCE getModuleInstance();

// Called by DllMain on every notification; the loader passes the same handle
// each time.
void setModuleInstance(HINSTANCE instance);
