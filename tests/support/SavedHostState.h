// The host state of the module as a test found it, put back when the test
// ends, so that no later test sees pointers into a host that is gone.
#pragma once

#include "host/HostState.h"

namespace testrun {

struct SavedHostState {
    int16* result = hostResult;
    intptr_t* data = hostData;
    FilterRecord* record = currentFilterRecord;
    SPBasicSuite* suite = basicSuite;
    BufferProcs* procs = bufferProcs;

    void restore() const {
        hostResult = result;
        hostData = data;
        currentFilterRecord = record;
        basicSuite = suite;
        bufferProcs = procs;
    }
};

}  // namespace testrun
