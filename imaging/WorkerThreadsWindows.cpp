// Worker threads on Windows: CreateThread, an SRW lock with a condition
// variable for the barrier, and the process's affinity mask for the count.
#include <windows.h>

#include <new>

#include "imaging/WorkerThreads.h"

namespace {

DWORD WINAPI threadMain(LPVOID parameter) {
    WorkerThread* thread = static_cast<WorkerThread*>(parameter);
    thread->entry(thread->argument);
    return 0;
}

// Workers need little stack: the kernels keep their state in registers and
// small arrays. Reserved, not committed, so a 32-bit host's address space
// is spared.
constexpr SIZE_T kStackReserve = 256 * 1024;

struct BarrierState {
    SRWLOCK lock;
    CONDITION_VARIABLE condition;
    unsigned count;
    unsigned arrived;
    unsigned round;
};
static_assert(sizeof(BarrierState) <= 192, "the barrier's state fits its room");

BarrierState& stateOf(unsigned char* room) {
    return *std::launder(reinterpret_cast<BarrierState*>(room));
}

// Counts one arrival, the lock held; the last of a round starts the next
// one and wakes the others (true).
bool arriveHeld(BarrierState& state) {
    if (++state.arrived < state.count) {
        return false;
    }
    state.arrived = 0;
    ++state.round;
    WakeAllConditionVariable(&state.condition);
    return true;
}

}  // namespace

unsigned availableProcessors() {
    DWORD_PTR processMask = 0;
    DWORD_PTR systemMask = 0;
    unsigned count = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask)) {
        for (; processMask != 0; processMask &= processMask - 1) {
            ++count;
        }
    }
    if (count == 0) {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        count = info.dwNumberOfProcessors;
    }
    return count > 0 ? count : 1;
}

bool startWorkerThread(WorkerThread& thread) {
    HANDLE handle = CreateThread(nullptr, kStackReserve, threadMain, &thread,
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    thread.handle = handle;
    return handle != nullptr;
}

void joinWorkerThread(WorkerThread& thread) {
    if (thread.handle == nullptr) {
        return;
    }
    WaitForSingleObject(thread.handle, INFINITE);
    CloseHandle(thread.handle);
    thread.handle = nullptr;
}

WorkerBarrier::WorkerBarrier(unsigned count) {
    BarrierState* state = new (state_) BarrierState;
    InitializeSRWLock(&state->lock);
    InitializeConditionVariable(&state->condition);
    state->count = count;
    state->arrived = 0;
    state->round = 0;
}

WorkerBarrier::~WorkerBarrier() {
    // SRW locks and condition variables hold no resources.
    stateOf(state_).~BarrierState();
}

void WorkerBarrier::setCount(unsigned count) {
    BarrierState& state = stateOf(state_);
    AcquireSRWLockExclusive(&state.lock);
    state.count = count;
    ReleaseSRWLockExclusive(&state.lock);
}

void WorkerBarrier::arriveAndWait() {
    BarrierState& state = stateOf(state_);
    AcquireSRWLockExclusive(&state.lock);
    const unsigned round = state.round;
    if (!arriveHeld(state)) {
        while (state.round == round) {
            SleepConditionVariableSRW(&state.condition, &state.lock, INFINITE, 0);
        }
    }
    ReleaseSRWLockExclusive(&state.lock);
}

void WorkerBarrier::arriveAndWaitPolling(unsigned milliseconds, void (*whileWaiting)(void*),
                                         void* context) {
    BarrierState& state = stateOf(state_);
    AcquireSRWLockExclusive(&state.lock);
    const unsigned round = state.round;
    if (!arriveHeld(state)) {
        while (state.round == round) {
            if (!SleepConditionVariableSRW(&state.condition, &state.lock, milliseconds, 0) &&
                state.round == round) {
                ReleaseSRWLockExclusive(&state.lock);
                whileWaiting(context);
                AcquireSRWLockExclusive(&state.lock);
            }
        }
    }
    ReleaseSRWLockExclusive(&state.lock);
}
