// libvips' errors and warnings, each kept with the file it belongs to.
//
// libvips keeps one error buffer for the whole process, and several files
// are at work at once. So a failure's text is taken from the buffer on the
// thread that found the failure, at once: the filter stage takes the
// decoder's text on the thread whose read failed, the file's own thread
// takes the rest right after the call that failed. What is taken goes to a
// pool of lines shared by the files at work, from which each file claims
// the lines that name it (its input or its temporary output) and those
// that name no file at work; a line naming another file at work stays for
// that file. So a message never carries another file's name; two failures
// without names at the same moment could still share their lines.
//
// libvips' warnings (g_warning in the "VIPS" domain) go through the
// progress bar's message path, never across the bar. A warning raised while
// a thread works for one file (reading its header, or decoding its pixels
// for the filter stage) names that file. libvips' "error in tile" warnings,
// one for each piece that a failure stopped, are left out: the failure is
// the file's message.
#pragma once

#include <string>
#include <vector>

class ProgressBar;

// One file's share of libvips' messages, while the file is at work. Safe
// to use from several threads.
class FileMessages {
  public:
    explicit FileMessages(const std::string& input);
    // Drops the lines left for this file.
    ~FileMessages();
    FileMessages(const FileMessages&) = delete;
    FileMessages& operator=(const FileMessages&) = delete;

    // Another name libvips may give this file in its messages.
    void alsoNamed(const std::string& path);
    // The lines of libvips' errors that are this file's, joined with "; ",
    // each once; "" if none.
    std::string take();

    const std::string& input() const { return names_.front(); }

  private:
    friend struct MessagePool;
    std::vector<std::string> names_;
};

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
