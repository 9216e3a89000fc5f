#include "dialog/ParametersDialog.h"

#include <commctrl.h>

#include <exception>

#include "dialog/DialogPlacement.h"
#include "dialog/LegalNotice.h"
#include "dialog/PreviewPainting.h"
#include "dialog/PreviewScrolling.h"
#include "resources/DialogIds.h"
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

// Sizes a scroll bar to the document extent and opens the preview window in
// the middle of the range.
void setUpScrollBar(HWND scrollBar, uint32_t documentExtent, uint32_t& position,
                    uint32_t& maximum) {
    const PreviewRange range = previewRange(documentExtent);
    maximum = range.max;
    position = range.start;
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_POS | SIF_TRACKPOS;
    info.nMin = 0;
    info.nMax = static_cast<int>(range.max);
    info.nPage = 0;
    info.nPos = static_cast<int>(range.start);
    info.nTrackPos = static_cast<int>(range.start);
    SetScrollInfo(scrollBar, SB_CTL, &info, TRUE);
}

void initialise(HWND dialog, FilterWorkspace& workspace) {
    placeDialog(dialog);
    setUpSlider(dialog, lightSlider, 0, 32, 2, workspace.light);
    SetDlgItemInt(dialog, lightText, static_cast<UINT>(workspace.light), FALSE);
    setUpSlider(dialog, darkSlider, 0, 32, 2, workspace.dark);
    SetDlgItemInt(dialog, darkText, static_cast<UINT>(workspace.dark), FALSE);
    setUpSlider(dialog, methodSlider, 1, 2, 1, workspace.method);
    setUpScrollBar(GetDlgItem(dialog, horizontalScroll), workspace.backupBuffer.width,
                   workspace.previewLeft, workspace.previewLeftMax);
    setUpScrollBar(GetDlgItem(dialog, verticalScroll), workspace.backupBuffer.height,
                   workspace.previewTop, workspace.previewTopMax);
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
                   uint32_t& position, uint32_t maximum) {
    const uint32_t code = LOWORD(wParam);
    const uint32_t thumb =
        code == scrollThumbPosition ? releasedThumb(scrollBar, wParam, maximum) : position;
    const uint32_t next = scrollTarget(code, position, maximum, thumb);
    if (next == position) {
        return;
    }
    position = next;
    // The scroll bar does not move its thumb by itself.
    setScrollPosition(scrollBar, next);
    refreshPreview(dialog, workspace);
}

// The banner's bitmap is loaded by its static control from the template.
// When the dialog goes, the bitmap is taken back from the control and
// deleted: once taken back it is ours on every platform, so it is neither
// left behind by a control that keeps it (wine's does) nor deleted twice.
void releaseBanner(HWND dialog) {
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        char className[16] = {};
        const LONG style = GetWindowLongA(child, GWL_STYLE);
        if (GetDlgCtrlID(child) == previewControl || (style & SS_TYPEMASK) != SS_BITMAP ||
            GetClassNameA(child, className, sizeof className) == 0 ||
            lstrcmpiA(className, "Static") != 0) {
            continue;
        }
        HGDIOBJ bitmap =
            reinterpret_cast<HGDIOBJ>(SendMessageA(child, STM_SETIMAGE, IMAGE_BITMAP, 0));
        if (bitmap != nullptr) {
            DeleteObject(bitmap);
        }
    }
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
                              workspace->previewLeft, workspace->previewLeftMax);
            }
            return FALSE;
        case WM_VSCROLL:
            if (workspace != nullptr &&
                reinterpret_cast<HWND>(lParam) == GetDlgItem(dialog, verticalScroll)) {
                scrollPreview(dialog, *workspace, reinterpret_cast<HWND>(lParam), wParam,
                              workspace->previewTop, workspace->previewTopMax);
            }
            return FALSE;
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
