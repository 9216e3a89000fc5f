/*
 * Walks the import table of a module already mapped in memory and overwrites the address slots of
 * one named function. The module reads these slots at each imported call, so later calls land in
 * the replacement, which must have the same signature and calling convention.
 */
#include "tools/testhost/ModuleImports.h"

#include <cstring>

namespace {

// The slot may lie in a read-only page, so the page is made writable for the one store and then
// gets its old protection back.
void patch(void** slot, void* replacement) {
    DWORD old = 0;
    VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &old);
    *slot = replacement;
    VirtualProtect(slot, sizeof(void*), old, &old);
}

}  // namespace

bool redirectImport(HMODULE module, const char* name, void* replacement) {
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
        // Without this table the names are lost, since the loader has overwritten the FirstThunk
        // entries with addresses.
        if (import->OriginalFirstThunk == 0) {
            continue;
        }
        // Both tables run in step: the name at index 3 belongs to the address slot at index 3.
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) {
                continue;
            }
            const char* imported = reinterpret_cast<const char*>(
                reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData)->Name);
            if (std::strcmp(imported, name) == 0) {
                patch(reinterpret_cast<void**>(&slots->u1.Function), replacement);
                found = true;
            }
        }
    }
    return found;
}
