// The platform's threads for the workers of a full run, and what they wait
// on: Windows threads in the module, std::thread elsewhere. The only file of
// the imaging core whose implementation differs by platform
// (WorkerThreadsWindows.cpp, WorkerThreadsStd.cpp).
#pragma once

// The processors this process may run on; at least 1.
unsigned availableProcessors();

// One worker thread: it runs entry(argument) and ends. The record is the
// caller's and must stay in place until joinWorkerThread has returned.
struct WorkerThread {
    void (*entry)(void* argument);
    void* argument;
    void* handle;  // the platform's, set by startWorkerThread
};

// Starts the thread; false (and nothing started) when the platform refuses.
// Allocates nothing in the module.
bool startWorkerThread(WorkerThread& thread);
// Waits until the thread has ended and gives its handle back.
void joinWorkerThread(WorkerThread& thread);

// A reusable barrier: each arrival waits until `count` threads have arrived
// in the current round, then all of them go on. Every arrival and departure
// orders memory, so what one worker wrote before a round is seen by all
// after it.
class WorkerBarrier {
  public:
    explicit WorkerBarrier(unsigned count);
    ~WorkerBarrier();
    WorkerBarrier(const WorkerBarrier&) = delete;
    WorkerBarrier& operator=(const WorkerBarrier&) = delete;

    // Changes the count while the current round has fewer arrivals than
    // the new count (for a team that turned out smaller than planned).
    void setCount(unsigned count);
    void arriveAndWait();
    // The same, but every `milliseconds` while it waits it calls
    // whileWaiting(context), with the barrier not held.
    void arriveAndWaitPolling(unsigned milliseconds, void (*whileWaiting)(void* context),
                              void* context);

  private:
    // The platform's lock, condition and counters, built in place.
    alignas(16) unsigned char state_[192];
};
