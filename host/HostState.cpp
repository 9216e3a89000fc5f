/*
 * Holds the per-call host pointers, all null at start; while hostResult is null, a code being set
 * is dropped.
 */
#include "host/HostState.h"

int16* hostResult = nullptr;
intptr_t* hostData = nullptr;
FilterRecord* currentFilterRecord = nullptr;
SPBasicSuite* basicSuite = nullptr;
BufferProcs* bufferProcs = nullptr;

void setHostResult(int16 code) {
    if (hostResult != nullptr) {
        *hostResult = code;
    }
}

int16 currentHostResult() {
    return hostResult != nullptr ? *hostResult : int16(noErr);
}
