#include "imaging/FullRunProgress.h"

void FullRunProgress::report(uint32_t done) {
    if (progress == nullptr || progress->report == nullptr || error) {
        return;
    }
    try {
        progress->report(progress->context, static_cast<int32_t>(done),
                         static_cast<int32_t>(total));
    } catch (...) {
        error = std::current_exception();
    }
}
