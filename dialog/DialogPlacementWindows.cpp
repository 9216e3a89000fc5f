/*
 * Gathers the window measurements in screen pixels, leaves the arithmetic to dialogPosition and
 * applies the answer with a single move.
 */
#include <windows.h>

#include "dialog/DialogPlacement.h"

void placeDialog(HWND dialog) {
    // For a pop-up window GetParent returns its owner.
    HWND reference = GetParent(dialog);
    if (reference == nullptr) {
        reference = GetDesktopWindow();
    }
    RECT client{0, 0, 0, 0};
    GetClientRect(reference, &client);
    POINT topLeft{client.left, client.top};
    POINT bottomRight{client.right, client.bottom};
    // GetClientRect answers relative to the client area itself, so both corners must be converted
    // before they can be compared with screen sizes.
    ClientToScreen(reference, &topLeft);
    ClientToScreen(reference, &bottomRight);

    const bool hasSystemMenu = (GetWindowLongA(dialog, GWL_STYLE) & WS_SYSMENU) != 0;
    RECT outer{0, 0, 0, 0};
    GetWindowRect(dialog, &outer);
    const int32_t width = outer.right - outer.left;
    const int32_t height = outer.bottom - outer.top;

    const DialogPosition position =
        dialogPosition(ScreenRect{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y}, width,
                       height, GetSystemMetrics(SM_CXSIZE), hasSystemMenu,
                       GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    SetWindowPos(dialog, nullptr, position.x, position.y, width, height, SWP_NOZORDER);
}
