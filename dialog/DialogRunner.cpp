// The module's side of showParametersDialog: dialog 102 from the module's own
// resources, modal over the host's window.
#include <windows.h>

#include "dialog/DialogRunner.h"
#include "dialog/ParametersDialog.h"
#include "host/HostState.h"
#include "host/ModuleInstance.h"
#include "resources/DialogIds.h"
#include "run/FilterWorkspace.h"

namespace {

// The host window is the first member of what platformData points to. A
// host that offers none gets an unowned dialog instead of a crash.
HWND hostWindow() {
    if (currentFilterRecord == nullptr || currentFilterRecord->platformData == nullptr) {
        return nullptr;
    }
    return static_cast<HWND>(currentFilterRecord->platformData->hwnd);
}

}  // namespace

intptr_t showParametersDialog(FilterWorkspace& workspace) {
    const INT_PTR result =
        DialogBoxParamA(getModuleInstance(), MAKEINTRESOURCEA(KELVORIN_PARAMETERS_DIALOG),
                        hostWindow(), parametersDialogProc, reinterpret_cast<LPARAM>(&workspace));
    // A host error kept by the dialog procedure continues from here, now that
    // no Windows frame lies between it and runDialog.
    raisePendingDialogError();
    return result;
}
