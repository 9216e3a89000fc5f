// libvips' errors and warnings, each kept with the file it belongs to.
//
// libvips keeps one error buffer for the whole process, and several files
// are at work at once. So a failure's text is taken from the buffer (and
// the buffer cleared) on the thread that found the failure, at once: the
// filter stage takes the decoder's text on the thread whose read failed,
// the file's own thread takes the rest right after the call that failed.
// Two failures within the same few microseconds could still share a
// buffer; nothing else mixes them.
//
// libvips' warnings (g_warning in the "VIPS" domain) go through the
// progress bar's message path, never across the bar. A warning raised while
// a thread works for one file (reading its header, or decoding its pixels
// for the filter stage) names that file.
#pragma once

#include <string>

class ProgressBar;

// The text libvips has kept since the last take, its lines joined with
// "; ", and the buffer cleared; "" if none.
std::string takeVipsMessage();

// Sends libvips' warnings to bar's messages from now on (null: back to
// standard error, through the same formatting).
void routeVipsWarnings(ProgressBar* bar);

// While it lives, the calling thread works for the file `name`: libvips'
// warnings raised on this thread name it. Scopes nest.
class WorkingFor {
  public:
    explicit WorkingFor(const std::string* name);
    ~WorkingFor();
    WorkingFor(const WorkingFor&) = delete;
    WorkingFor& operator=(const WorkingFor&) = delete;

  private:
    const std::string* previous_;
};
