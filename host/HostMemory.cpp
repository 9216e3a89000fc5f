#include "host/HostMemory.h"

#include "host/HostState.h"
#include "host/ProcessHeap.h"

namespace {

// Blocks from the buffer procs or the process heap, by address, so that each
// goes back where it came from. A fixed table: the registry itself must not
// allocate. The module holds a handful of blocks at a time (the document,
// the preview's buffer and scratch, the full run's scratch, a few small
// objects).
struct HeldBlock {
    void* address;       // null: the entry is free
    BufferProcs* procs;  // null: the process heap
    BufferID id;
};
constexpr size_t kHeldBlockLimit = 128;
HeldBlock heldBlocks[kHeldBlockLimit];

HeldBlock* findHeld(const void* address) {
    for (HeldBlock& held : heldBlocks) {
        if (held.address == address) {
            return &held;
        }
    }
    return nullptr;
}

// Allocate, lock, unlock and free are procs 1 to 4.
bool usable(const BufferProcs* procs) {
    return procs != nullptr && procs->numBufferProcs >= 4 && procs->allocateProc != nullptr &&
           procs->lockProc != nullptr && procs->unlockProc != nullptr && procs->freeProc != nullptr;
}

void* fromBasicSuite(size_t size) {
    void* block = nullptr;
    if (basicSuite->AllocateBlock(size, &block) != 0 || block == nullptr) {
        // Every refusal is reported as memFullErr, whatever the host's code;
        // so is a success that hands out no block.
        throw HostError(memFullErr);
    }
    return block;
}

// A locked buffer: its address stays valid until it is unlocked.
void* fromBufferProcs(BufferProcs* procs, size_t size, HeldBlock& slot) {
    BufferID id = nullptr;
    int16 code = memFullErr;
    const uint64_t bytes = size;
    if (bytes <= uint64_t(INT32_MAX)) {
        code = procs->allocateProc(static_cast<int32>(bytes), &id);
    } else if (bytes <= uint64_t(INT64_MAX) && procs->numBufferProcs >= 7 &&
               procs->allocateProc64 != nullptr) {
        code = procs->allocateProc64(int64(bytes), &id);
    }
    if (code != noErr || id == nullptr) {
        throw HostError(memFullErr);
    }
    void* address = procs->lockProc(id, 1);
    if (address == nullptr) {
        procs->freeProc(id);
        throw HostError(memFullErr);
    }
    slot = HeldBlock{address, procs, id};
    return address;
}

}  // namespace

void* hostAllocate(size_t size) {
    if (basicSuite != nullptr) {
        return fromBasicSuite(size);
    }
    HeldBlock* slot = findHeld(nullptr);
    if (slot == nullptr) {
        throw HostError(memFullErr);
    }
    if (usable(bufferProcs)) {
        return fromBufferProcs(bufferProcs, size, *slot);
    }
    void* address = processHeapAllocate(size);
    if (address == nullptr) {
        throw HostError(memFullErr);
    }
    *slot = HeldBlock{address, nullptr, nullptr};
    return address;
}

void hostFree(void* block) noexcept {
    if (block == nullptr) {
        return;
    }
    if (HeldBlock* held = findHeld(block)) {
        const HeldBlock taken = *held;
        *held = HeldBlock{nullptr, nullptr, nullptr};
        if (taken.procs != nullptr) {
            taken.procs->unlockProc(taken.id);
            taken.procs->freeProc(taken.id);
        } else {
            processHeapFree(taken.address);
        }
        return;
    }
    if (basicSuite != nullptr) {
        basicSuite->FreeBlock(block);
    }
}

size_t heldOlderStyleBlocks() noexcept {
    size_t count = 0;
    for (const HeldBlock& held : heldBlocks) {
        count += held.address != nullptr ? 1 : 0;
    }
    return count;
}
