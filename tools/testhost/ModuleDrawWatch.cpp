#include "tools/testhost/ModuleDrawWatch.h"

#include <atomic>
#include <utility>

#include "tools/testhost/ModuleImports.h"

namespace {

std::atomic<long> paints{0};
std::atomic<int> dialogUnitsPercent{100};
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
    // Swapping with an empty function disarms the callback before it runs, so it fires once and
    // may itself arm another for a later load.
    std::swap(callback, imageCallback());
    if (callback) {
        callback();
    }
    return image;
}

BOOL WINAPI watchedMapDialogRect(HWND dialog, LPRECT rect) {
    const BOOL mapped = MapDialogRect(dialog, rect);
    const int percent = dialogUnitsPercent.load();
    if (mapped && rect != nullptr && percent != 100) {
        // MulDiv rounds to the nearest: a width of 75 at 110 percent is 82.5 and becomes 83.
        rect->right = rect->left + MulDiv(rect->right - rect->left, percent, 100);
        rect->bottom = rect->top + MulDiv(rect->bottom - rect->top, percent, 100);
    }
    return mapped;
}

}  // namespace

void watchModuleDrawing(HMODULE module) {
    redirectImport(module, "BitBlt", reinterpret_cast<void*>(watchedBitBlt));
    redirectImport(module, "LoadImageA", reinterpret_cast<void*>(watchedLoadImageA));
    redirectImport(module, "MapDialogRect", reinterpret_cast<void*>(watchedMapDialogRect));
}

long modulePaintCount() {
    return paints.load();
}

void onNextModuleImageLoad(std::function<void()> callback) {
    imageCallback() = std::move(callback);
}

void scaleModuleDialogUnits(int percent) {
    dialogUnitsPercent = percent;
}
