// A pixel memory for tests: blocks from the run-time library's heap, every
// request recorded, and a refusal where the test wants one (at the n-th
// request, or for every request above a byte limit, so that a block too
// large for the test machine is asked for and refused without being made).
#pragma once

#include <cstdlib>
#include <new>
#include <vector>

#include "imaging/MemorySource.h"
#include "imaging/PixelMemory.h"

namespace testmemory {

struct RecordingMemory {
    std::vector<std::size_t> asked;            // bytes of every request, refused ones included
    int refuseAt = 0;                          // 1-based request to refuse; 0: none
    std::size_t limit = std::size_t(1) << 30;  // larger requests are refused
    long held = 0;                             // blocks handed out and not given back
    MemorySource source{allocate, release, this};

    static void* allocate(void* context, std::size_t bytes) {
        RecordingMemory& self = *static_cast<RecordingMemory*>(context);
        self.asked.push_back(bytes);
        if (int(self.asked.size()) == self.refuseAt || bytes > self.limit) {
            throw std::bad_alloc();
        }
        void* block = std::malloc(bytes != 0 ? bytes : 1);
        if (block == nullptr) {
            throw std::bad_alloc();
        }
        ++self.held;
        return block;
    }
    static void release(void* context, void* block) {
        if (block != nullptr) {
            --static_cast<RecordingMemory*>(context)->held;
            std::free(block);
        }
    }
};

// Installs a memory for the scope, and the one before it again at its end.
class UsingMemory {
  public:
    explicit UsingMemory(const MemorySource& source) : before_(pixelMemory()) {
        usePixelMemory(&source);
    }
    UsingMemory(const UsingMemory&) = delete;
    UsingMemory& operator=(const UsingMemory&) = delete;
    ~UsingMemory() { usePixelMemory(before_); }

  private:
    const MemorySource* before_;
};

}  // namespace testmemory
