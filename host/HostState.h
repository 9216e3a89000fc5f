// The host state of the current PluginMain call. Set on entry to every call
// and valid only during that call; every other part reaches the host only
// through these.
#pragma once

#include "host/HostAbi.h"

extern int16* hostResult;
extern intptr_t* hostData;
extern FilterRecord* currentFilterRecord;
extern SPBasicSuite* basicSuite;
// The call's table of buffer procs (null on About and when the host gives
// none): host memory's source in hosts without a basic suite.
extern BufferProcs* bufferProcs;

// Writes a result code through hostResult.
void setHostResult(int16 code);
// The result word as it stands now (0 when there is none).
int16 currentHostResult();
