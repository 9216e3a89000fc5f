/*
 * Hands out the scratch of a thread_local holder: the thread's first call constructs it, and a
 * null from kelvorin_scratch_new then stays for that thread's life.
 */
#include "python/extension/ThreadScratch.h"

namespace kelvorin_python {

namespace {

struct ScratchHolder {
    kelvorin_scratch* scratch = kelvorin_scratch_new();
    ScratchHolder() = default;
    ScratchHolder(const ScratchHolder&) = delete;
    ScratchHolder& operator=(const ScratchHolder&) = delete;
    ~ScratchHolder() { kelvorin_scratch_free(scratch); }
};

}  // namespace

kelvorin_scratch* threadScratch() {
    thread_local ScratchHolder holder;
    return holder.scratch;
}

}  // namespace kelvorin_python
