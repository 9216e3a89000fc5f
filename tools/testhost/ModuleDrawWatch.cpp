#include "tools/testhost/ModuleDrawWatch.h"

#include <atomic>
#include <utility>

#include "tools/testhost/ModuleImports.h"

namespace {

std::atomic<long> paints{0};
std::function<void()>* imageLoaded = nullptr;  // made once, never freed

std::function<void()>& imageCallback() {
    if (imageLoaded == nullptr) {
        imageLoaded = new std::function<void()>;
    }
    return *imageLoaded;
}

BOOL WINAPI watchedBitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX,
                          int sourceY, DWORD operation) {
    ++paints;
    return BitBlt(dest, x, y, width, height, source, sourceX, sourceY, operation);
}

HANDLE WINAPI watchedLoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int width, int height,
                                UINT flags) {
    HANDLE image = LoadImageA(instance, name, type, width, height, flags);
    std::function<void()> callback;
    std::swap(callback, imageCallback());
    if (callback) {
        callback();
    }
    return image;
}

}  // namespace

void watchModuleDrawing(HMODULE module) {
    redirectImport(module, "BitBlt", reinterpret_cast<void*>(watchedBitBlt));
    redirectImport(module, "LoadImageA", reinterpret_cast<void*>(watchedLoadImageA));
}

long modulePaintCount() {
    return paints.load();
}

void onNextModuleImageLoad(std::function<void()> callback) {
    imageCallback() = std::move(callback);
}
