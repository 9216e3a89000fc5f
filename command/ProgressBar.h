// The progress bar on standard error, for one file or a batch: the share of
// the work done over all files, with the files done. Drawn only when
// standard error is a terminal and --quiet was not given, at most ten times
// a second; messages go to standard error in every case, the bar cleared
// around them. Safe to call from several threads.
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

class ProgressBar {
  public:
    ProgressBar(bool shown, size_t files);

    // fraction: the share of file `index` done, 0 to 1.
    void update(size_t index, double fraction);
    void fileDone(size_t index);
    // One line (without its newline) for the user.
    void message(const std::string& line);
    // Clears the bar at the end of the run.
    void finish();
    // For an interrupt, from any thread: clears the bar unless it is being
    // drawn at this moment.
    void clearForExit();

  private:
    void draw(bool force);
    void clear();

    std::mutex lock_;
    bool shown_;
    bool drawn_ = false;
    size_t done_ = 0;
    std::vector<double> shares_;
    std::chrono::steady_clock::time_point lastDraw_{};
};
