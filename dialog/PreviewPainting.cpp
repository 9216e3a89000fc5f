#include "dialog/PreviewPainting.h"

// The block goes to the platform unchanged as the bits of a 32-bit
// device-dependent bitmap: its rows, byte order and spare byte are already
// what such a bitmap holds. Every object made here is gone on return.
void paintToWindow(const PixelBuffer& buffer, HWND window) {
    if (buffer.pixels == nullptr) {
        return;
    }
    const int w = static_cast<int>(buffer.width);
    const int h = static_cast<int>(buffer.height);
    HBITMAP bitmap = CreateBitmap(w, h, 1, 32, buffer.pixels);
    HDC windowDc = GetDC(window);
    HDC memoryDc = CreateCompatibleDC(windowDc);
    // Without any of the three nothing is drawn this time; the next refresh
    // tries again. Blitting from a memory context without our bitmap would
    // paint its stand-in bitmap instead.
    if (bitmap != nullptr && windowDc != nullptr && memoryDc != nullptr) {
        HGDIOBJ kept = SelectObject(memoryDc, bitmap);
        BitBlt(windowDc, 0, 0, w, h, memoryDc, 0, 0, SRCCOPY);
        SelectObject(memoryDc, kept);
    }
    if (windowDc != nullptr) {
        ReleaseDC(window, windowDc);
    }
    if (memoryDc != nullptr) {
        DeleteDC(memoryDc);
    }
    if (bitmap != nullptr) {
        DeleteObject(bitmap);
    }
}
