// Worker threads everywhere but Windows: std::thread, a mutex with a
// condition variable for the barrier, and the process's processor set.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

#include "imaging/WorkerThreads.h"

namespace {

// The round number is what makes the barrier reusable: a waiter leaves when it differs from the
// one it arrived in, even if arrivals for the next round have already begun.
struct BarrierState {
    std::mutex lock;
    std::condition_variable condition;
    unsigned count = 0;
    unsigned arrived = 0;
    unsigned round = 0;
};
static_assert(sizeof(BarrierState) <= 192, "the barrier's state fits its room");
static_assert(alignof(BarrierState) <= 16, "the barrier's room is aligned for its state");

BarrierState& stateOf(unsigned char* room) {
    return *std::launder(reinterpret_cast<BarrierState*>(room));
}

// Counts one arrival, the lock held; the last of a round starts the next
// one and wakes the others (true).
bool arriveHeld(BarrierState& state) {
    // With a count of 3, the first two arrivals return false and the third closes the round. A
    // count of 1 never waits.
    if (++state.arrived < state.count) {
        return false;
    }
    state.arrived = 0;
    ++state.round;
    state.condition.notify_all();
    return true;
}

}  // namespace

unsigned availableProcessors() {
#if defined(__linux__)
    // The affinity set can be smaller than the machine; if it cannot be read, the hardware count
    // below stands in, which may be 0 when unknown.
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) {
            return static_cast<unsigned>(count);
        }
    }
#endif
    const unsigned count = std::thread::hardware_concurrency();
    return count > 0 ? count : 1;
}

bool startWorkerThread(WorkerThread& thread) {
    // Stays null if the start fails, so joining such a record returns at once.
    thread.handle = nullptr;
    try {
        WorkerThread* record = &thread;
        thread.handle = new std::thread([record] { record->entry(record->argument); });
    } catch (const std::system_error&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void joinWorkerThread(WorkerThread& thread) {
    std::thread* running = static_cast<std::thread*>(thread.handle);
    if (running == nullptr) {
        return;
    }
    // The join must come first: destroying a std::thread that is still joinable ends the process.
    running->join();
    delete running;
    thread.handle = nullptr;
}

WorkerBarrier::WorkerBarrier(unsigned count) {
    BarrierState* state = new (state_) BarrierState;
    state->count = count;
}

WorkerBarrier::~WorkerBarrier() {
    // Built by placement new in raw bytes, so the state needs its destructor called by hand.
    stateOf(state_).~BarrierState();
}

void WorkerBarrier::setCount(unsigned count) {
    BarrierState& state = stateOf(state_);
    const std::lock_guard<std::mutex> hold(state.lock);
    // Wakes nobody and closes no round; only an arrival compares against the count. Lowering it to
    // the number already waiting would leave them asleep.
    state.count = count;
}

void WorkerBarrier::arriveAndWait() {
    BarrierState& state = stateOf(state_);
    std::unique_lock<std::mutex> hold(state.lock);
    // Read before arriveHeld, which may advance it.
    const unsigned round = state.round;
    if (!arriveHeld(state)) {
        state.condition.wait(hold, [&] { return state.round != round; });
    }
}

void WorkerBarrier::arriveAndWaitPolling(unsigned milliseconds, void (*whileWaiting)(void*),
                                         void* context) {
    BarrierState& state = stateOf(state_);
    std::unique_lock<std::mutex> hold(state.lock);
    const unsigned round = state.round;
    if (arriveHeld(state)) {
        return;
    }
    // The round is tested again after a timeout, since it may have ended just then, and after each
    // callback, since a wake-up sent while the lock was released is not received.
    while (state.round == round) {
        if (state.condition.wait_for(hold, std::chrono::milliseconds(milliseconds)) ==
                std::cv_status::timeout &&
            state.round == round) {
            hold.unlock();
            whileWaiting(context);
            hold.lock();
        }
    }
}
