// The parameters dialog (template 102): three sliders, the scrollable
// preview (one document pixel to one screen pixel over its whole control,
// at least 192 x 192) and the legal notice. It keeps no state of its own
// besides the workspace pointer, which arrives with WM_INITDIALOG and is kept
// in the window's DWLP_USER slot. Ends with 0 for OK and 1 for Cancel.
#pragma once

#include <windows.h>

INT_PTR CALLBACK parametersDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// An error raised while the dialog handled a message cannot pass the dialog
// manager's frames: the procedure keeps it, ends the dialog as Cancel, and
// the caller of DialogBoxParamA raises it again from here.
void raisePendingDialogError();
