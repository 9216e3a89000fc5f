/*
 * Keeps one share of work per file and draws their average as a bar on standard error. The public
 * methods take the lock and then call draw or clear, which expect it to be held and do not take it
 * themselves.
 */
#include "command/ProgressBar.h"

#include <unistd.h>

#include <cstdio>
#include <numeric>

namespace {

constexpr int kBarWidth = 30;

}  // namespace

ProgressBar::ProgressBar(bool shown, size_t files)
    : shown_(shown && isatty(STDERR_FILENO) != 0), shares_(files, 0.0) {}

void ProgressBar::update(size_t index, double fraction) {
    const std::lock_guard<std::mutex> guard(lock_);
    // Clamped so that the average, and with it the bar's filled length, stays in range.
    shares_[index] = fraction < 0 ? 0 : fraction > 1 ? 1 : fraction;
    draw(false);
}

void ProgressBar::fileDone(size_t index) {
    const std::lock_guard<std::mutex> guard(lock_);
    shares_[index] = 1;
    ++done_;
    draw(true);
}

void ProgressBar::message(const std::string& line) {
    const std::lock_guard<std::mutex> guard(lock_);
    clear();
    std::fprintf(stderr, "morvane: %s\n", line.c_str());
    draw(true);
}

void ProgressBar::finish() {
    const std::lock_guard<std::mutex> guard(lock_);
    clear();
    // From here on draw returns at once, so a late update cannot bring the bar back.
    shown_ = false;
}

void ProgressBar::clearForExit() {
    // Waiting for the lock could hold up the exit, so a busy bar is left as it is.
    if (lock_.try_lock()) {
        clear();
        lock_.unlock();
    }
}

void ProgressBar::clear() {
    if (drawn_) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        drawn_ = false;
    }
}

void ProgressBar::draw(bool force) {
    if (!shown_) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    // Forced draws skip the time limit, so finished files and messages show at once.
    if (!force && drawn_ && now - lastDraw_ < std::chrono::milliseconds(100)) {
        return;
    }
    lastDraw_ = now;
    const double total = std::accumulate(shares_.begin(), shares_.end(), 0.0);
    const double share = shares_.empty() ? 1.0 : total / double(shares_.size());
    // With two files, one done and one half done, the share is 0.75: 22 of 30 cells and 75%.
    const int filled = static_cast<int>(share * kBarWidth);
    char bar[kBarWidth + 1];
    for (int i = 0; i < kBarWidth; ++i) {
        bar[i] = i < filled ? '#' : '-';
    }
    bar[kBarWidth] = '\0';
    if (shares_.size() > 1) {
        std::fprintf(stderr, "\rmorvane [%s] %3d%%  %zu/%zu files", bar,
                     static_cast<int>(share * 100), done_, shares_.size());
    } else {
        std::fprintf(stderr, "\rmorvane [%s] %3d%%", bar, static_cast<int>(share * 100));
    }
    std::fflush(stderr);
    drawn_ = true;
}
