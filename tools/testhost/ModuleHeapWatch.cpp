#include "tools/testhost/ModuleHeapWatch.h"

#include <cstring>
#include <set>

namespace {

int allocations = 0;
int refuseAllocationAt = 0;
std::set<void*>* live = nullptr;  // made once, never freed: outlives every module

std::set<void*>& liveBlocks() {
    if (live == nullptr) {
        live = new std::set<void*>;
    }
    return *live;
}

LPVOID WINAPI watchedHeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes) {
    ++allocations;
    if (allocations == refuseAllocationAt) {
        return nullptr;
    }
    void* block = HeapAlloc(heap, flags, bytes);
    if (block != nullptr) {
        liveBlocks().insert(block);
    }
    return block;
}

BOOL WINAPI watchedHeapFree(HANDLE heap, DWORD flags, LPVOID block) {
    liveBlocks().erase(block);
    return HeapFree(heap, flags, block);
}

void patch(void** slot, void* replacement) {
    DWORD old = 0;
    VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &old);
    *slot = replacement;
    VirtualProtect(slot, sizeof(void*), old, &old);
}

}  // namespace

bool watchModuleHeap(HMODULE module) {
    auto* base = reinterpret_cast<unsigned char*>(module);
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (directory.VirtualAddress == 0) {
        return false;
    }
    bool found = false;
    for (auto* import = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         import->Name != 0; ++import) {
        if (import->OriginalFirstThunk == 0) {
            continue;
        }
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) {
                continue;
            }
            const char* name = reinterpret_cast<const char*>(
                reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData)->Name);
            void** slot = reinterpret_cast<void**>(&slots->u1.Function);
            if (std::strcmp(name, "HeapAlloc") == 0) {
                patch(slot, reinterpret_cast<void*>(watchedHeapAlloc));
                found = true;
            } else if (std::strcmp(name, "HeapFree") == 0) {
                patch(slot, reinterpret_cast<void*>(watchedHeapFree));
            }
        }
    }
    return found;
}

void resetModuleHeapWatch(int refuseAt) {
    allocations = 0;
    refuseAllocationAt = refuseAt;
    liveBlocks().clear();
}

int moduleHeapAllocations() {
    return allocations;
}

size_t moduleHeapBlocksLive() {
    return liveBlocks().size();
}
