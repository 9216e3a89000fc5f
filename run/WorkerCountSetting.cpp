/*
 * Turns the text of an environment variable into a worker count, where 0 stands for no usable
 * setting, be it unset or malformed.
 */
#include "run/WorkerCountSetting.h"

#include "imaging/WorkerCount.h"
#include "run/EnvironmentVariable.h"

namespace {

constexpr char kVariable[] = "KELVORIN_THREADS";

bool isSpace(char c) {
    return c == ' ' || c == '\t';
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
    for (; *text >= '0' && *text <= '9'; ++text) {
        digits = true;
        const unsigned digit = static_cast<unsigned>(*text - '0');
        // Stays a little above the cap, so that huge numbers cannot wrap.
        value = value > kMaxWorkers ? value : value * 10 + digit;
    }
    while (isSpace(*text)) {
        ++text;
    }
    // Anything after the number voids the whole setting: "4x" gives 0, not 4, while " 4 " gives 4.
    if (!digits || *text != '\0') {
        return 0;
    }
    return value > kMaxWorkers ? kMaxWorkers : value;
}

unsigned workerCountSetting() {
    char text[32];
    if (!readEnvironmentVariable(kVariable, text, sizeof text)) {
        return 0;
    }
    // A plain "0" also comes out as 0, so it reads as no setting.
    return parseWorkerCount(text);
}
