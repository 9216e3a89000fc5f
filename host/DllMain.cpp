// The loader hook: every notification (process and thread attach and detach)
// is logged and the instance handle kept. Thread notifications are wanted, so
// DisableThreadLibraryCalls is not used. The module never refuses to load.
#include <windows.h>

#include "host/LoadLog.h"
#include "host/ModuleInstance.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
    appendToLoadLog(reason);
    setModuleInstance(instance);
    return TRUE;
}
