// Watches the test host process across repeated runs: its GDI and USER
// objects and its memory. The first sample is taken after a warm-up run, so
// what the system sets up once (classes, fonts, the loader's tables) is not
// counted as growth.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

struct ProcessUsage {
    // GetGuiResources. Wine answers 0 for both, so the two counts below
    // stand in for them there.
    unsigned long gdiObjects;
    unsigned long userObjects;
    // Live GDI objects found by their handle table index (wine accepts a
    // handle without its generation word; Windows finds none this way).
    unsigned long gdiHandles;
    // The process's windows: top-level, message-only and all their children.
    unsigned long windows;
    uint64_t privateBytes;  // PagefileUsage: committed private memory
    uint64_t workingSet;
};

ProcessUsage sampleProcessUsage();

class ResourceWatch {
  public:
    // memorySlack: the growth of private memory from the first to the last
    // sample that is still taken for the allocator's noise.
    explicit ResourceWatch(uint64_t memorySlack) : slack_(memorySlack) {}
    void sample();
    // Prints the first and last samples; false when any object count grew
    // or private memory grew by more than the slack.
    bool check(const char* what) const;

  private:
    uint64_t slack_;
    int samples_ = 0;
    ProcessUsage first_{};
    ProcessUsage last_{};
};

// Samples the process from a thread of its own while a dialog owned by the
// host window is open, so that what grows only while the dialog stays open
// (and would be gone once it closes) shows too. A sample may fall in the
// middle of a paint and see its short-lived objects, so the check compares
// the lowest counts of the last third of the samples with the highest of the
// first third: objects left behind by each refresh raise even the lowest.
class OpenDialogWatch {
  public:
    explicit OpenDialogWatch(uint64_t memorySlack) : slack_(memorySlack) {}
    ~OpenDialogWatch() { stop(); }
    OpenDialogWatch(const OpenDialogWatch&) = delete;
    OpenDialogWatch& operator=(const OpenDialogWatch&) = delete;

    void start(void* ownerWindow);
    void stop();
    // Prints the comparison; false when there were too few samples, or when
    // an object count or (beyond the slack) private memory grew.
    bool check(const char* what) const;

  private:
    void watch();

    uint64_t slack_;
    void* owner_ = nullptr;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    std::vector<ProcessUsage> samples_;
};
