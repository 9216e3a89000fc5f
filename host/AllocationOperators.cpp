// The module's global allocation operators: everything the module creates
// dynamically lives in host memory. Linked into the module only; test
// programs keep the run-time library's operators unless a test installs a host.
#include <cstddef>
#include <new>

#include "host/HostMemory.h"

// A request that does not fit the host's 32-bit byte count is refused like any
// other the host cannot satisfy.
static void* allocateFromHost(std::size_t size) {
    if (size > 0xFFFFFFFFu) {
        throw HostError(memFullErr);
    }
    return hostAllocate(static_cast<uint32>(size));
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
