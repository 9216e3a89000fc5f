// The module's single entry point.
#pragma once

#include "host/HostAbi.h"

#if defined(_WIN32)
#define PLUGIN_EXPORT __declspec(dllexport)
#else
#define PLUGIN_EXPORT
#endif

// C linkage keeps C++ mangling, which encodes the parameter types, out of the exported name.
extern "C" PLUGIN_EXPORT void HOST_CALL PluginMain(int16 selector, void* parameterBlock,
                                                   intptr_t* data, int16* result);
