#include "dialog/ParametersDialog.h"

#include <commctrl.h>

#include <exception>

#include "dialog/BannerPicture.h"
#include "dialog/DialogPlacement.h"
#include "dialog/LegalNotice.h"
#include "dialog/PreviewPainting.h"
#include "dialog/PreviewScrolling.h"
#include "resources/DialogIds.h"
#include "run/DocumentBuffer.h"
#include "run/FilterWorkspace.h"
#include "run/PreviewComputation.h"

namespace {

enum ControlId : int {
    okButton = KELVORIN_ID_OK,
    cancelButton = KELVORIN_ID_CANCEL,
    previewControl = KELVORIN_ID_PREVIEW,
    lightSlider = KELVORIN_ID_LIGHT,
    darkSlider = KELVORIN_ID_DARK,
    methodSlider = KELVORIN_ID_METHOD,
    lightText = KELVORIN_ID_LIGHT_TEXT,
    darkText = KELVORIN_ID_DARK_TEXT,
    noticeText = KELVORIN_ID_NOTICE,
    horizontalScroll = KELVORIN_ID_HORIZONTAL,
    verticalScroll = KELVORIN_ID_VERTICAL,
};

// Posted to the dialog when its scale or size may have changed, so that the
// preview is measured after the dialog manager has moved the controls.
constexpr UINT kFollowPreviewSize = WM_APP + 1;

enum DialogResult : INT_PTR {
    resultOk = 0,
    resultCancel = 1,
};

// The error a message handler raised, waiting for DialogBoxParamA to return.
std::exception_ptr pendingError;

FilterWorkspace* workspaceOf(HWND dialog) {
    return reinterpret_cast<FilterWorkspace*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

void refreshPreview(HWND dialog, FilterWorkspace& workspace) {
    HWND preview = GetDlgItem(dialog, previewControl);
    computePreview(workspace);
    paintToWindow(workspace.previewBuffer, preview);
}

void setUpSlider(HWND dialog, int id, int minimum, int maximum, int tickFrequency, int32_t value) {
    HWND slider = GetDlgItem(dialog, id);
    SendMessageA(slider, TBM_SETRANGE, TRUE, MAKELPARAM(minimum, maximum));
    SendMessageA(slider, TBM_SETTICFREQ, tickFrequency, 0);
    SendMessageA(slider, TBM_SETPOS, TRUE, value);
}

void setScrollPosition(HWND scrollBar, uint32_t position) {
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_POS | SIF_TRACKPOS;
    info.nPos = static_cast<int>(position);
    info.nTrackPos = static_cast<int>(position);
    SetScrollInfo(scrollBar, SB_CTL, &info, TRUE);
}

void setScrollRange(HWND scrollBar, uint32_t maximum, uint32_t position) {
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_POS | SIF_TRACKPOS;
    info.nMin = 0;
    info.nMax = static_cast<int>(maximum);
    info.nPage = 0;
    info.nPos = static_cast<int>(position);
    info.nTrackPos = static_cast<int>(position);
    SetScrollInfo(scrollBar, SB_CTL, &info, TRUE);
}

// The preview control's client size, which the preview fills.
SIZE previewControlSize(HWND dialog) {
    RECT client{};
    GetClientRect(GetDlgItem(dialog, previewControl), &client);
    return SIZE{client.right > 0 ? client.right : 0, client.bottom > 0 ? client.bottom : 0};
}

// Gives the preview its control's size and the range of each scroll bar the
// document's extent less the preview's; place(old, oldExtent, extent, max)
// chooses each new position. Returns whether the preview's size changed.
template <typename Place>
bool fitPreview(HWND dialog, FilterWorkspace& workspace, Place place) {
    const uint32_t oldWidth = workspace.previewBuffer.width;
    const uint32_t oldHeight = workspace.previewBuffer.height;
    const SIZE control = previewControlSize(dialog);
    workspace.sizePreview(uint32_t(control.cx), uint32_t(control.cy));
    const uint32_t width = workspace.previewBuffer.width;
    const uint32_t height = workspace.previewBuffer.height;
    const PreviewRange across = previewRange(documentBuffer.width, width);
    const PreviewRange down = previewRange(documentBuffer.height, height);
    workspace.previewLeft = place(workspace.previewLeft, oldWidth, width, across);
    workspace.previewTop = place(workspace.previewTop, oldHeight, height, down);
    workspace.previewLeftMax = across.max;
    workspace.previewTopMax = down.max;
    setScrollRange(GetDlgItem(dialog, horizontalScroll), across.max, workspace.previewLeft);
    setScrollRange(GetDlgItem(dialog, verticalScroll), down.max, workspace.previewTop);
    return width != oldWidth || height != oldHeight;
}

// When the dialog opens: the window in the middle of each range.
void setUpPreview(HWND dialog, FilterWorkspace& workspace) {
    fitPreview(dialog, workspace,
               [](uint32_t, uint32_t, uint32_t, const PreviewRange& range) { return range.start; });
}

// After the control changed size: the preview takes the new size, keeping
// the document pixel at its middle where the ranges allow, and is drawn
// again with the rest of the dialog.
void followPreviewSize(HWND dialog, FilterWorkspace& workspace) {
    fitBanner(dialog);
    const bool resized = fitPreview(
        dialog, workspace,
        [](uint32_t old, uint32_t oldExtent, uint32_t extent, const PreviewRange& range) {
            return resizedPosition(old, oldExtent, extent, range.max);
        });
    if (resized) {
        // The controls are drawn again now, the preview control's new area
        // erased with them, and then the preview over it.
        RedrawWindow(dialog, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        refreshPreview(dialog, workspace);
    }
}

void initialise(HWND dialog, FilterWorkspace& workspace) {
    placeDialog(dialog);
    setUpSlider(dialog, lightSlider, 0, 32, 2, workspace.light);
    SetDlgItemInt(dialog, lightText, static_cast<UINT>(workspace.light), FALSE);
    setUpSlider(dialog, darkSlider, 0, 32, 2, workspace.dark);
    SetDlgItemInt(dialog, darkText, static_cast<UINT>(workspace.dark), FALSE);
    setUpSlider(dialog, methodSlider, 1, 2, 1, workspace.method);
    setUpPreview(dialog, workspace);
    fitBanner(dialog);
    SetDlgItemTextA(dialog, noticeText, legalNotice);
}

// Takes each slider's position that differs from the workspace, showing it
// in its text box; every change recomputes the preview.
void followSliders(HWND dialog, FilterWorkspace& workspace) {
    struct Slider {
        int id;
        int32_t& value;
        int textId;
    };
    const Slider sliders[] = {
        {lightSlider, workspace.light, lightText},
        {darkSlider, workspace.dark, darkText},
        {methodSlider, workspace.method, 0},
    };
    for (const Slider& slider : sliders) {
        const int32_t position =
            static_cast<int32_t>(SendMessageA(GetDlgItem(dialog, slider.id), TBM_GETPOS, 0, 0));
        if (position == slider.value) {
            continue;
        }
        slider.value = position;
        if (slider.textId != 0) {
            SetDlgItemInt(dialog, slider.textId, static_cast<UINT>(position), FALSE);
        }
        refreshPreview(dialog, workspace);
    }
}

// The released thumb's 32-bit position, asked of the scroll bar itself: the
// message's word holds only 16 bits.
uint32_t releasedThumb(HWND scrollBar, WPARAM wParam, uint32_t maximum) {
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_TRACKPOS;
    if (!GetScrollInfo(scrollBar, SB_CTL, &info)) {
        info.nTrackPos = -1;
    }
    return thumbPosition(HIWORD(wParam), info.nTrackPos, maximum);
}

void scrollPreview(HWND dialog, FilterWorkspace& workspace, HWND scrollBar, WPARAM wParam,
                   uint32_t& position, uint32_t maximum, uint32_t extent) {
    const uint32_t code = LOWORD(wParam);
    const uint32_t thumb =
        code == scrollThumbPosition ? releasedThumb(scrollBar, wParam, maximum) : position;
    const uint32_t next = scrollTarget(code, position, maximum, thumb, previewStep(extent));
    if (next == position) {
        return;
    }
    position = next;
    // The scroll bar does not move its thumb by itself.
    setScrollPosition(scrollBar, next);
    refreshPreview(dialog, workspace);
}

INT_PTR handleMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        FilterWorkspace* workspace = reinterpret_cast<FilterWorkspace*>(lParam);
        if (workspace != nullptr) {
            initialise(dialog, *workspace);
        }
        // The dialog manager gives the focus to the first tab stop, OK.
        return TRUE;
    }
    FilterWorkspace* workspace = workspaceOf(dialog);
    switch (message) {
        case WM_COMMAND:
            if (LOWORD(wParam) == okButton) {
                EndDialog(dialog, resultOk);
                return TRUE;
            }
            if (LOWORD(wParam) == cancelButton) {
                // Also what Esc and the close box send.
                EndDialog(dialog, resultCancel);
                return TRUE;
            }
            return FALSE;
        case WM_PAINT:
            // No BeginPaint: the preview is drawn through the control's own
            // device context and the dialog manager paints the rest.
            if (workspace != nullptr) {
                refreshPreview(dialog, *workspace);
            }
            return FALSE;
        case WM_HSCROLL:
            if (workspace == nullptr) {
                return FALSE;
            }
            followSliders(dialog, *workspace);
            if (reinterpret_cast<HWND>(lParam) == GetDlgItem(dialog, horizontalScroll)) {
                scrollPreview(dialog, *workspace, reinterpret_cast<HWND>(lParam), wParam,
                              workspace->previewLeft, workspace->previewLeftMax,
                              workspace->previewBuffer.width);
            }
            return FALSE;
        case WM_VSCROLL:
            if (workspace != nullptr &&
                reinterpret_cast<HWND>(lParam) == GetDlgItem(dialog, verticalScroll)) {
                scrollPreview(dialog, *workspace, reinterpret_cast<HWND>(lParam), wParam,
                              workspace->previewTop, workspace->previewTopMax,
                              workspace->previewBuffer.height);
            }
            return FALSE;
        case WM_DPICHANGED:
        case WM_SIZE:
            // The dialog manager resizes the controls for the new scale
            // around these; the preview follows once it is done.
            PostMessageA(dialog, kFollowPreviewSize, 0, 0);
            return FALSE;
        case kFollowPreviewSize:
            if (workspace != nullptr) {
                followPreviewSize(dialog, *workspace);
            }
            return TRUE;
        case WM_DESTROY:
            releaseBanner(dialog);
            return FALSE;
        default:
            return FALSE;
    }
}

void keepError(HWND dialog) {
    if (!pendingError) {
        pendingError = std::current_exception();
    }
    EndDialog(dialog, resultCancel);
}

}  // namespace

INT_PTR CALLBACK parametersDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        return handleMessage(dialog, message, wParam, lParam);
    } catch (...) {
        keepError(dialog);
    }
    return FALSE;
}

void raisePendingDialogError() {
    if (pendingError) {
        std::exception_ptr error = pendingError;
        pendingError = nullptr;
        std::rethrow_exception(error);
    }
}
