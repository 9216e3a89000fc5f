// The module's global allocation operators: everything the module creates
// dynamically lives in host memory. Linked into the module only; test
// programs keep the run-time library's operators unless a test installs a host.
#include <cstddef>
#include <new>

#include "host/HostMemory.h"

// The standard's contract: a request that cannot be served raises
// std::bad_alloc, never the host's code, which would pass through standard
// library frames that do not expect it.
static void* allocateFromHost(std::size_t size) {
    try {
        return hostAllocate(size);
    } catch (HostError) {
        throw std::bad_alloc();
    }
}

void* operator new(std::size_t size) {
    return allocateFromHost(size);
}
void* operator new[](std::size_t size) {
    return allocateFromHost(size);
}
void operator delete(void* block) noexcept {
    hostFree(block);
}
void operator delete[](void* block) noexcept {
    hostFree(block);
}
void operator delete(void* block, std::size_t) noexcept {
    hostFree(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    hostFree(block);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocateFromHost(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    hostFree(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    hostFree(block);
}
