#include "dialog/BannerPicture.h"

#include <new>
#include <vector>

#include "dialog/BannerScaling.h"
#include "host/ModuleInstance.h"
#include "resources/DialogIds.h"

namespace {

// The banner: the dialog's bitmap static other than the preview.
HWND bannerControl(HWND dialog) {
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        char className[16] = {};
        const LONG style = GetWindowLongA(child, GWL_STYLE);
        if (GetDlgCtrlID(child) != KELVORIN_ID_PREVIEW && (style & SS_TYPEMASK) == SS_BITMAP &&
            GetClassNameA(child, className, sizeof className) != 0 &&
            lstrcmpiA(className, "Static") == 0) {
            return child;
        }
    }
    return nullptr;
}

// The bitmap's pixels as 32-bit words, rows top down; empty when they
// cannot be read.
std::vector<uint32_t> pixelsOf(HBITMAP bitmap, int width, int height) {
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(nullptr);
    const int rows =
        GetDIBits(screen, bitmap, 0, UINT(height), pixels.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    if (rows != height) {
        pixels.clear();
    }
    return pixels;
}

// Bitmap 112 at the given size: the resource itself at its own size, else a
// new 32-bit bitmap of its pixels scaled. Null when it cannot be made.
HBITMAP scaledBanner(const BannerSize& size, const BITMAP& original, HBITMAP loaded) {
    if (size.width == uint32_t(original.bmWidth) && size.height == uint32_t(original.bmHeight)) {
        return loaded;
    }
    HBITMAP scaled = nullptr;
    try {
        const std::vector<uint32_t> source = pixelsOf(loaded, original.bmWidth, original.bmHeight);
        if (!source.empty()) {
            std::vector<uint32_t> pixels(size_t(size.width) * size.height);
            scaleSmoothly(source.data(), uint32_t(original.bmWidth), uint32_t(original.bmHeight),
                          pixels.data(), size.width, size.height);
            scaled = CreateBitmap(int(size.width), int(size.height), 1, 32, pixels.data());
        }
    } catch (...) {
        // Refused memory: the loaded bitmap goes, the error goes on to
        // fitBanner.
        DeleteObject(loaded);
        throw;
    }
    DeleteObject(loaded);
    return scaled;
}

// The dialog's dots per inch: its window's own where the platform says
// (hosts that follow each monitor's scale), else the display's.
uint32_t dialogDpi(HWND dialog) {
    using DpiForWindow = UINT(WINAPI*)(HWND);
    HMODULE user = GetModuleHandleA("user32.dll");
    const DpiForWindow dpiForWindow =
        user != nullptr ? reinterpret_cast<DpiForWindow>(
                              reinterpret_cast<void*>(GetProcAddress(user, "GetDpiForWindow")))
                        : nullptr;
    if (dpiForWindow != nullptr) {
        const UINT dpi = dpiForWindow(dialog);
        if (dpi != 0) {
            return dpi;
        }
    }
    HDC dc = GetDC(dialog);
    const int dpi = dc != nullptr ? GetDeviceCaps(dc, LOGPIXELSY) : 0;
    if (dc != nullptr) {
        ReleaseDC(dialog, dc);
    }
    return dpi > 0 ? uint32_t(dpi) : 0;
}

// Whether the control already shows a bitmap of that size: then it stays,
// so that the scale of one keeps the template's own bitmap.
bool showsSize(HWND banner, const BannerSize& size) {
    HGDIOBJ shown = reinterpret_cast<HGDIOBJ>(SendMessageA(banner, STM_GETIMAGE, IMAGE_BITMAP, 0));
    BITMAP current{};
    return shown != nullptr && GetObjectA(shown, sizeof current, &current) != 0 &&
           uint32_t(current.bmWidth) == size.width && uint32_t(current.bmHeight) == size.height;
}

}  // namespace

void fitBanner(HWND dialog) {
    HWND banner = bannerControl(dialog);
    if (banner == nullptr) {
        return;
    }
    RECT frame{KELVORIN_BANNER_X, KELVORIN_BANNER_Y, KELVORIN_BANNER_X + KELVORIN_BANNER_WIDTH,
               KELVORIN_BANNER_Y + KELVORIN_BANNER_HEIGHT};
    MapDialogRect(dialog, &frame);
    HBITMAP loaded = static_cast<HBITMAP>(LoadImageA(getModuleInstance(),
                                                     MAKEINTRESOURCEA(KELVORIN_BANNER_BITMAP),
                                                     IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    BITMAP original{};
    if (loaded == nullptr || GetObjectA(loaded, sizeof original, &original) == 0 ||
        original.bmWidth <= 0 || original.bmHeight <= 0) {
        if (loaded != nullptr) {
            DeleteObject(loaded);
        }
        return;
    }
    const BannerSize size = bannerSize(dialogDpi(dialog), uint32_t(frame.right - frame.left),
                                       uint32_t(frame.bottom - frame.top),
                                       uint32_t(original.bmWidth), uint32_t(original.bmHeight));
    if (showsSize(banner, size)) {
        DeleteObject(loaded);
        return;
    }
    HBITMAP picture = nullptr;
    try {
        picture = scaledBanner(size, original, loaded);
    } catch (const std::bad_alloc&) {
        // The banner only decorates: short of memory it keeps the bitmap it
        // shows, and the run goes on.
        return;
    }
    if (picture == nullptr) {
        return;
    }
    HGDIOBJ previous = reinterpret_cast<HGDIOBJ>(
        SendMessageA(banner, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture)));
    if (previous != nullptr && previous != picture) {
        DeleteObject(previous);
    }
    // The control is the picture's size, borders included, as a bitmap
    // static makes itself at the template's own scale.
    SetWindowPos(banner, nullptr, frame.left, frame.top, int(size.width), int(size.height),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(banner, nullptr, TRUE);
}

void releaseBanner(HWND dialog) {
    HWND banner = bannerControl(dialog);
    if (banner == nullptr) {
        return;
    }
    HGDIOBJ bitmap = reinterpret_cast<HGDIOBJ>(SendMessageA(banner, STM_SETIMAGE, IMAGE_BITMAP, 0));
    if (bitmap != nullptr) {
        DeleteObject(bitmap);
    }
}
