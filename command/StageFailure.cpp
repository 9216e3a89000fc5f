#include "command/StageFailure.h"

void StageFailure::record(Kind kind, const std::string& text) {
    const std::lock_guard<std::mutex> guard(lock_);
    // After a failure libvips stops every thread, most without a word: the
    // first failure with a text is the reason.
    if (kind_ == Kind::none || (kind == kind_ && text_.empty())) {
        kind_ = kind;
        text_ = text;
    }
}

StageFailure::Kind StageFailure::kind() const {
    const std::lock_guard<std::mutex> guard(lock_);
    return kind_;
}

std::string StageFailure::text() const {
    const std::lock_guard<std::mutex> guard(lock_);
    return text_;
}
