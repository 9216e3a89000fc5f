// Where the imaging core takes its blocks from. The core knows no host: the
// layer that owns a buffer hands it a source (the module's is host memory,
// tests use their own).
#pragma once

#include <cstddef>

struct MemorySource {
    // Returns a block of `bytes` bytes, contents undefined. Never returns
    // null: a refusal raises (the source's own error, or std::bad_alloc) and
    // hands nothing out.
    void* (*allocate)(void* context, std::size_t bytes);
    // Gives back a block that allocate handed out; null does nothing. Never
    // raises.
    void (*release)(void* context, void* block);
    void* context;
};
