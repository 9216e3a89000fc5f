// Reading the property list from the module file with the Windows resource
// functions. The module is mapped as data only: its DllMain does not run.
#include <windows.h>

#include <vector>

#include "tools/testhost/PropertyList.h"

bool readFilterProperties(const char* modulePath, FilterProperties& out, std::string& error) {
    HMODULE module = LoadLibraryExA(modulePath, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (module == nullptr) {
        error = std::string("cannot open ") + modulePath + " as data (error " +
                std::to_string(GetLastError()) + ")";
        return false;
    }
    const WORD language = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_UK);
    HRSRC resource = FindResourceExA(module, "PIPL", MAKEINTRESOURCEA(16000), language);
    const void* data = nullptr;
    DWORD size = 0;
    if (resource != nullptr) {
        data = LockResource(LoadResource(module, resource));
        size = SizeofResource(module, resource);
    }
    if (data == nullptr) {
        FreeLibrary(module);
        error = std::string(modulePath) + " has no property list PIPL 16000 in language 0x0809";
        return false;
    }
    const std::vector<uint8_t> bytes(static_cast<const uint8_t*>(data),
                                     static_cast<const uint8_t*>(data) + size);
    FreeLibrary(module);
    return parseFilterProperties(bytes.data(), bytes.size(), out, error);
}
