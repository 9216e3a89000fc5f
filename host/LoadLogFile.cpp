// Writing the load log on Windows: a shared open of the fixed path in text
// mode, so each "\n" goes out as CR LF and other processes that load the
// module can log at the same time. C stdio only: this runs inside DllMain,
// before and after the module's allocation operators can reach a host.
#include <share.h>

#include <cstdio>
#include <ctime>

#include "host/LoadLog.h"

void appendToLoadLog(unsigned long reason) {
    std::FILE* file = _fsopen(kLoadLogPath, "a+", _SH_DENYNO);
    if (file == nullptr) {
        return;
    }
    const std::time_t now = std::time(nullptr);
    // The loader serialises DllMain calls, so localtime's shared result is safe.
    const std::tm* local = std::localtime(&now);
    if (local != nullptr) {
        char line[kLoadLogLineSize];
        formatLoadLogLine(line, sizeof line, reason, *local);
        std::fputs(line, file);
    }
    std::fclose(file);
}
