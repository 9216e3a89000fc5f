/*
 * Measures the process's GDI and USER objects, windows and memory, and judges whether they grew.
 * ResourceWatch compares the first and last of the samples its caller takes; OpenDialogWatch takes
 * its own on a second thread while a dialog is open and compares early samples with late ones.
 * Both get their numbers from sampleProcessUsage. OpenDialogWatch has no lock on its samples, so
 * stop must come before check.
 */
#include "tools/testhost/ResourceWatch.h"

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

// Tries each index from 1 to 0xFFFF as a bare handle and counts those for which GetObjectType
// names a type.
unsigned long probeGdiHandles() {
    unsigned long count = 0;
    for (ULONG_PTR index = 1; index < 0x10000; ++index) {
        if (GetObjectType(reinterpret_cast<HGDIOBJ>(index)) != 0) {
            ++count;
        }
    }
    return count;
}

BOOL CALLBACK countChild(HWND, LPARAM counter) {
    ++*reinterpret_cast<unsigned long*>(counter);
    return TRUE;
}

// EnumChildWindows also visits the children of children, so one call covers the whole tree below
// the window.
void countWithChildren(HWND window, unsigned long& count) {
    ++count;
    EnumChildWindows(window, countChild, reinterpret_cast<LPARAM>(&count));
}

// Windows of other processes are passed over, and TRUE is returned for them too, as FALSE would
// end the enumeration.
BOOL CALLBACK countTopLevel(HWND window, LPARAM counter) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId()) {
        countWithChildren(window, *reinterpret_cast<unsigned long*>(counter));
    }
    return TRUE;
}

unsigned long countWindows() {
    unsigned long count = 0;
    EnumWindows(countTopLevel, reinterpret_cast<LPARAM>(&count));
    // EnumWindows does not list message-only windows, so these are walked separately under
    // HWND_MESSAGE, each search going on after the window found last.
    for (HWND w = FindWindowExA(HWND_MESSAGE, nullptr, nullptr, nullptr); w != nullptr;
         w = FindWindowExA(HWND_MESSAGE, w, nullptr, nullptr)) {
        DWORD process = 0;
        GetWindowThreadProcessId(w, &process);
        if (process == GetCurrentProcessId()) {
            countWithChildren(w, count);
        }
    }
    return count;
}

}  // namespace

ProcessUsage sampleProcessUsage() {
    const HANDLE self = GetCurrentProcess();
    // Zeroed first, so the memory fields read 0 when GetProcessMemoryInfo fails.
    ProcessUsage usage{};
    usage.gdiObjects = GetGuiResources(self, GR_GDIOBJECTS);
    usage.userObjects = GetGuiResources(self, GR_USEROBJECTS);
    usage.gdiHandles = probeGdiHandles();
    usage.windows = countWindows();
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    if (GetProcessMemoryInfo(self, &counters, sizeof(counters))) {
        usage.privateBytes = counters.PagefileUsage;
        usage.workingSet = counters.WorkingSetSize;
    }
    return usage;
}

void ResourceWatch::sample() {
    last_ = sampleProcessUsage();
    // Only the first call sets first_; last_ is replaced each time, so samples in between do not
    // enter the check.
    if (samples_++ == 0) {
        first_ = last_;
    }
}

bool ResourceWatch::check(const char* what) const {
    if (samples_ < 2) {
        std::fprintf(stderr, "testhost: %s: too few runs to watch for growth\n", what);
        return false;
    }
    const ProcessUsage& a = first_;
    const ProcessUsage& b = last_;
    std::printf(
        "%s: GDI objects %lu -> %lu, USER objects %lu -> %lu, GDI handles %lu -> %lu, "
        "windows %lu -> %lu, private %llu -> %llu bytes, working set %llu -> %llu bytes\n",
        what, a.gdiObjects, b.gdiObjects, a.userObjects, b.userObjects, a.gdiHandles, b.gdiHandles,
        a.windows, b.windows, static_cast<unsigned long long>(a.privateBytes),
        static_cast<unsigned long long>(b.privateBytes),
        static_cast<unsigned long long>(a.workingSet),
        static_cast<unsigned long long>(b.workingSet));
    bool ok = true;
    // Object counts get no slack: one more than in the first sample fails.
    if (b.gdiObjects > a.gdiObjects || b.userObjects > a.userObjects ||
        b.gdiHandles > a.gdiHandles || b.windows > a.windows) {
        std::fprintf(stderr, "testhost: %s: GDI or USER objects grew\n", what);
        ok = false;
    }
    // The slack is added to the first value instead of subtracting the two, which would wrap when
    // memory shrank. With 10,000,000 bytes at first and a slack of 1,048,576, up to 11,048,576
    // passes.
    if (b.privateBytes > a.privateBytes + slack_) {
        std::fprintf(stderr, "testhost: %s: private memory grew by %llu bytes\n", what,
                     static_cast<unsigned long long>(b.privateBytes - a.privateBytes));
        ok = false;
    }
    return ok;
}

namespace {

bool ownedDialogOpen(HWND owner) {
    HWND candidate = nullptr;
    // "#32770" is the window class of Windows dialogs. Passing the last candidate back in makes
    // the search go on behind it in the window order.
    while ((candidate = FindWindowExA(nullptr, candidate, "#32770", nullptr)) != nullptr) {
        if (GetWindow(candidate, GW_OWNER) == owner && IsWindowVisible(candidate)) {
            return true;
        }
    }
    return false;
}

// The lowest (or highest) value of a field over samples [begin, end).
template <class Field>
uint64_t extreme(const std::vector<ProcessUsage>& samples, size_t begin, size_t end, Field field,
                 bool lowest) {
    // The range must hold at least one sample; check sees to that, as 9 samples or more make a
    // third at least 3.
    uint64_t result = field(samples[begin]);
    for (size_t i = begin + 1; i < end; ++i) {
        result = lowest ? std::min<uint64_t>(result, field(samples[i]))
                        : std::max<uint64_t>(result, field(samples[i]));
    }
    return result;
}

}  // namespace

// The fields are set before the thread exists, so it starts with the new owner and an empty list.
// A running watch must be stopped first: assigning to a std::thread that is still joinable ends
// the program.
void OpenDialogWatch::start(void* ownerWindow) {
    owner_ = ownerWindow;
    stopping_ = false;
    samples_.clear();
    thread_ = std::thread([this] { watch(); });
}

// The joinable test lets the destructor call this again after an explicit stop, or without any
// start. Once join returns, samples_ belongs to the caller alone.
void OpenDialogWatch::stop() {
    if (thread_.joinable()) {
        stopping_ = true;
        thread_.join();
    }
}

void OpenDialogWatch::watch() {
    while (!stopping_) {
        // Nothing is recorded while no dialog is up, so time before it opens or after it closes
        // does not enter the comparison.
        if (ownedDialogOpen(static_cast<HWND>(owner_))) {
            samples_.push_back(sampleProcessUsage());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

bool OpenDialogWatch::check(const char* what) const {
    const size_t n = samples_.size();
    if (n < 9) {
        std::fprintf(stderr, "testhost: %s: the dialog was open for only %zu samples\n", what, n);
        return false;
    }
    // With 10 samples a third is 3: samples 0 to 2 are compared with 7 to 9, and the middle four
    // are not used.
    const size_t third = n / 3;
    struct Count {
        const char* name;
        uint64_t (*field)(const ProcessUsage&);
        uint64_t slack;
    };
    const Count counts[] = {
        {"GDI objects", [](const ProcessUsage& u) { return uint64_t(u.gdiObjects); }, 0},
        {"USER objects", [](const ProcessUsage& u) { return uint64_t(u.userObjects); }, 0},
        {"GDI handles", [](const ProcessUsage& u) { return uint64_t(u.gdiHandles); }, 0},
        {"windows", [](const ProcessUsage& u) { return uint64_t(u.windows); }, 0},
        {"private bytes", [](const ProcessUsage& u) { return u.privateBytes; }, slack_},
    };
    bool ok = true;
    std::printf("%s: %zu samples while the dialog was open:", what, n);
    for (const Count& c : counts) {
        // Early counts of 40, 42, 41 give 42. Late counts of 41, 45, 44 give 41 and pass, while
        // 43, 45, 44 give 43 and fail.
        const uint64_t early = extreme(samples_, 0, third, c.field, false);
        const uint64_t late = extreme(samples_, n - third, n, c.field, true);
        // The address test finds the last entry, to end the printed line there; its index must
        // follow when counts gains or loses an entry.
        std::printf(" %s %llu -> %llu%s", c.name, static_cast<unsigned long long>(early),
                    static_cast<unsigned long long>(late), &c == &counts[4] ? "\n" : ",");
        if (late > early + c.slack) {
            std::fprintf(stderr, "testhost: %s: %s grew while the dialog was open\n", what, c.name);
            ok = false;
        }
    }
    return ok;
}
