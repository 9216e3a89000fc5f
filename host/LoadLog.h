// The load log: one line per loader notification, "%s DllMain: %s" with the
// reason's name and the local time, appended to a fixed text file.
#pragma once

#include <cstddef>

// The log's fixed path.
constexpr const char* kLoadLogPath = "C:\\LoadLogTextFormat.txt";

// Room for any line formatLoadLogLine makes, terminator included.
constexpr std::size_t kLoadLogLineSize = 128;

// A local time as the system clock gives it: the calendar year, the month
// 1 to 12, the day of the month, the weekday 0 (Sunday) to 6, and the time
// of day.
struct LoadLogTime {
    int year;
    int month;
    int day;
    int weekday;
    int hour;
    int minute;
    int second;
};

// The name of a loader reason code: "DLL_PROCESS_DETACH" (0),
// "DLL_PROCESS_ATTACH" (1), "DLL_THREAD_ATTACH" (2), "DLL_THREAD_DETACH" (3),
// "DLL_PROCESS_VERIFIER" (4); "UNKNOWN" for any other code.
const char* loadReasonName(unsigned long reason);

// Writes the line for `reason` at local time `time` into `line` (at most
// `size` bytes, always terminated when `size` is not 0): the reason's name,
// " DllMain: ", then the time in the 24-character form
// "Www Mmm dd hh:mm:ss yyyy" and CR LF, the line end of a Windows text file.
// The day of the month always has two digits ("05", not " 5"). Returns the
// length the full line has, as snprintf would; a field out of its range gives
// "???" or wider digits, never a read outside the name tables. Calls nothing
// and allocates nothing, so it is safe inside DllMain.
std::size_t formatLoadLogLine(char* line, std::size_t size, unsigned long reason,
                              const LoadLogTime& time);

// Appends the line for `reason` at the current local time to the log file:
// opened anew for appending (created when missing, shared for reading and
// writing with other openers), written in one piece and closed again. Only
// the system's file calls, no C run-time streams: this runs under the
// loader's lock, where a stream lock held by another thread would deadlock.
// When the file cannot be opened nothing is written. Windows only.
void appendToLoadLog(unsigned long reason);
