// Writing the load log on Windows with the system's own file calls: this runs
// inside DllMain under the loader's lock, where the C run-time library's
// stream locks may be held by a thread that the process exit has already
// ended. The file is opened for appending only, so every write lands at its
// end, and shared for reading and writing, so other processes that load the
// module can log at the same time.
#include <windows.h>

#include "host/LoadLog.h"

void appendToLoadLog(unsigned long reason) {
    const HANDLE file =
        CreateFileA(kLoadLogPath, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    SYSTEMTIME now;
    GetLocalTime(&now);
    const LoadLogTime time = {now.wYear, now.wMonth,  now.wDay,   now.wDayOfWeek,
                              now.wHour, now.wMinute, now.wSecond};
    char line[kLoadLogLineSize];
    std::size_t length = formatLoadLogLine(line, sizeof line, reason, time);
    if (length >= sizeof line) {
        length = sizeof line - 1;
    }
    // One write of the whole line; errors while writing or closing change
    // nothing for the module.
    DWORD written = 0;
    WriteFile(file, line, static_cast<DWORD>(length), &written, nullptr);
    CloseHandle(file);
}
