// Memory obtained from the host's basic suite. hostAllocate never returns
// null: it raises the int16 host code (paramErr without a suite, memFullErr
// when the host refuses). PluginMain is the one place that catches it.
#pragma once

#include "host/HostAbi.h"

// The type raised by hostAllocate: the host result code itself.
typedef int16 HostError;

void* hostAllocate(uint32 size);
void hostFree(void* block) noexcept;
