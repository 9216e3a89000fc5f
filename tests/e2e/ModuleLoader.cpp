// Loads the module for real, as a host does, and uses what its start-up
// provides. Exit code 0 when everything asked for worked, 1 otherwise.
//
//   module_loader MODULE [--threads N] [--dialog] [--hold-log | --share-log]
//     --threads N  start N threads one after another while the module is
//                  loaded, each ending before the next starts
//     --dialog     create dialog 102 from the loaded module's resources and
//                  check its controls and banner (needs a display)
//     --hold-log   hold the load log open without sharing from before the
//                  load until after the unload, so the module cannot open it
//     --share-log  the same, but shared for reading and writing, as another
//                  process that logs would hold it
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/LoadLog.h"

namespace {

int failures = 0;

void fail(const char* what) {
    std::printf("FAIL %s\n", what);
    ++failures;
}

DWORD WINAPI threadBody(LPVOID) {
    return 0;
}

INT_PTR CALLBACK dialogProc(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG;
}

struct ChildCount {
    int all = 0;
    HWND banner = nullptr;
};

BOOL CALLBACK countChild(HWND child, LPARAM param) {
    auto* count = reinterpret_cast<ChildCount*>(param);
    ++count->all;
    const LONG style = GetWindowLongA(child, GWL_STYLE);
    if ((style & SS_TYPEMASK) == SS_BITMAP && (style & SS_SUNKEN) != 0) {
        count->banner = child;
    }
    return TRUE;
}

// Dialog 102 opens from the module, with its trackbars and the banner bitmap
// that the static control loads from the same module.
void checkDialog(HMODULE module) {
    HWND dialog = CreateDialogParamA(module, MAKEINTRESOURCEA(102), nullptr, dialogProc, 0);
    if (dialog == nullptr) {
        fail("dialog 102 does not open");
        return;
    }
    ChildCount count;
    EnumChildWindows(dialog, countChild, reinterpret_cast<LPARAM>(&count));
    if (count.all != 18) {
        fail("dialog 102 does not have 18 controls");
    }
    char className[64] = "";
    GetClassNameA(GetDlgItem(dialog, 1003), className, sizeof className);
    if (lstrcmpiA(className, TRACKBAR_CLASSA) != 0) {
        fail("control 1003 is not a trackbar");
    }
    HBITMAP image = count.banner == nullptr
                        ? nullptr
                        : HBITMAP(SendMessageA(count.banner, STM_GETIMAGE, IMAGE_BITMAP, 0));
    BITMAP bitmap = {};
    if (image == nullptr || GetObjectA(image, sizeof bitmap, &bitmap) == 0) {
        fail("the banner shows no bitmap");
    } else if (bitmap.bmWidth != 256 || bitmap.bmHeight != 48) {
        fail("the banner bitmap is not 256 x 48");
    }
    if (SendMessageA(GetDlgItem(dialog, 1000), STM_GETIMAGE, IMAGE_BITMAP, 0) != 0) {
        fail("the preview surface has an image of its own");
    }
    DestroyWindow(dialog);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(
            stderr,
            "usage: module_loader MODULE [--threads N] [--dialog] [--hold-log | --share-log]\n");
        return 2;
    }
    int threads = 0;
    bool dialog = false, holdLog = false;
    DWORD logSharing = 0;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
            threads = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--dialog") == 0) {
            dialog = true;
        } else if (std::strcmp(argv[i], "--hold-log") == 0) {
            holdLog = true;
        } else if (std::strcmp(argv[i], "--share-log") == 0) {
            holdLog = true;
            logSharing = FILE_SHARE_READ | FILE_SHARE_WRITE;
        } else {
            std::fprintf(stderr, "module_loader: bad option %s\n", argv[i]);
            return 2;
        }
    }
    if (dialog) {
        INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_BAR_CLASSES};
        InitCommonControlsEx(&controls);
    }
    HANDLE log = INVALID_HANDLE_VALUE;
    if (holdLog) {
        log = CreateFileA(kLoadLogPath, GENERIC_READ | GENERIC_WRITE, logSharing, nullptr,
                          OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (log == INVALID_HANDLE_VALUE) {
            std::fprintf(stderr, "module_loader: cannot hold the load log (%lu)\n", GetLastError());
            return 2;
        }
    }
    HMODULE module = LoadLibraryA(argv[1]);
    if (module == nullptr) {
        fail("the module does not load");
    } else {
        if (GetProcAddress(module, "PluginMain") == nullptr) {
            fail("the module has no PluginMain");
        }
        for (int i = 0; i < threads; ++i) {
            HANDLE thread = CreateThread(nullptr, 0, threadBody, nullptr, 0, nullptr);
            if (thread == nullptr) {
                fail("a thread does not start");
                break;
            }
            WaitForSingleObject(thread, INFINITE);
            CloseHandle(thread);
        }
        if (dialog) {
            checkDialog(module);
        }
        FreeLibrary(module);
    }
    if (log != INVALID_HANDLE_VALUE) {
        CloseHandle(log);
    }
    return failures == 0 ? 0 : 1;
}
