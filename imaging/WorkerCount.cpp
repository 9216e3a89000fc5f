/*
 * Settles how many workers to use: a forced count wins, then a usable number in the environment
 * variable, then the available processors, each capped at kMaxWorkers. The flag in the result is
 * true for the first two sources and false for the processor count.
 */
#include "imaging/WorkerCount.h"

#include "imaging/WorkerThreads.h"

namespace {

unsigned forcedCount = 0;

constexpr char kVariable[] = "KELVORIN_THREADS";

bool isSpace(char c) {
    return c == ' ' || c == '\t';
}

unsigned capped(unsigned count) {
    return count > kMaxWorkers ? kMaxWorkers : count;
}

}  // namespace

unsigned parseWorkerCount(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    while (isSpace(*text)) {
        ++text;
    }
    unsigned value = 0;
    bool digits = false;
    // With the cap at 32, "400" goes 4, 40 and stays at 40, which capped turns into 32.
    for (; *text >= '0' && *text <= '9'; ++text) {
        digits = true;
        const unsigned digit = static_cast<unsigned>(*text - '0');
        // Stays a little above the cap, so that huge numbers cannot wrap.
        value = value > kMaxWorkers ? value : value * 10 + digit;
    }
    while (isSpace(*text)) {
        ++text;
    }
    // Text after the number, as in "4x", voids it all.
    if (!digits || *text != '\0') {
        return 0;
    }
    return capped(value);
}

WorkerCount chooseWorkerCount() {
    if (forcedCount != 0) {
        return WorkerCount{capped(forcedCount), true};
    }
    char text[32];
    if (readEnvironmentVariable(kVariable, text, sizeof text)) {
        const unsigned count = parseWorkerCount(text);
        if (count != 0) {
            return WorkerCount{count, true};
        }
    }
    return WorkerCount{capped(availableProcessors()), false};
}

void forceWorkerCount(unsigned count) {
    forcedCount = count;
}
