#include "host/LoadLog.h"

#include <cstdio>

namespace {

const char* const kReasonNames[] = {
    "DLL_PROCESS_DETACH", "DLL_PROCESS_ATTACH",   "DLL_THREAD_ATTACH",
    "DLL_THREAD_DETACH",  "DLL_PROCESS_VERIFIER",
};
const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

template <std::size_t N>
const char* nameAt(const char* const (&names)[N], int index) {
    return index >= 0 && static_cast<std::size_t>(index) < N ? names[index] : "???";
}

}  // namespace

const char* loadReasonName(unsigned long reason) {
    const std::size_t count = sizeof kReasonNames / sizeof kReasonNames[0];
    return reason < count ? kReasonNames[reason] : "UNKNOWN";
}

// Built by hand rather than with asctime: C libraries differ in how they pad
// the day of the month, and the log always has a leading zero.
std::size_t formatLoadLogLine(char* line, std::size_t size, unsigned long reason,
                              const std::tm& time) {
    char timeText[64];
    std::snprintf(timeText, sizeof timeText, "%s %s %02d %02d:%02d:%02d %d\n",
                  nameAt(kWeekdays, time.tm_wday), nameAt(kMonths, time.tm_mon), time.tm_mday,
                  time.tm_hour, time.tm_min, time.tm_sec, time.tm_year + 1900);
    const int length =
        std::snprintf(line, size, "%s DllMain: %s", loadReasonName(reason), timeText);
    return length < 0 ? 0 : static_cast<std::size_t>(length);
}
