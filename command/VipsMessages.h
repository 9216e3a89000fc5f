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
// libvips' warnings (g_warning in the "VIPS" domain) raised while a thread
// works for one file (opening it, decoding its pixels for the filter stage,
// closing its decoder) are the decoder's, and a decoder warns of damage: the
// warning marks the file damaged and goes into its message, the first of
// its lines. So does libvips' "error in tile", which a cache of libvips'
// says of a piece it failed to compute and leaves black, when it comes from
// the file's decoding: on the thread working for it, or on libvips' own
// threads while its decoder starts (DecoderStart.h). The few warnings that
// undamaged files give (HarmlessWarnings.h) leave the file as it is and are
// shown once for it. Those and the other warnings go through the progress
// bar's message path, never across the bar.
#pragma once

#include <atomic>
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
    // A warning of the file's decoder: the file is damaged.
    void decoderWarned(const std::string& line);
    // A harmless warning of the file's decoder: its text for the user,
    // "<input>: <line>", the first time; "" after.
    std::string harmlessOnce(const std::string& line);
    // A piece of the file's decoding failed and was left black.
    void decoderLostPiece() { damaged_.store(true); }
    // Whether the file's decoder has warned or lost a piece.
    bool damaged() const { return damaged_.load(); }
    // The decoder's warnings and the lines of libvips' errors that are this
    // file's, not taken before, joined with "; ", each once; "" if none.
    std::string take();

  private:
    friend struct MessagePool;
    std::vector<std::string> names_;
    std::vector<std::string> warnings_;  // not yet taken
    std::vector<std::string> harmless_;  // shown
    std::atomic<bool> damaged_{false};
};

// Sends libvips' warnings to bar's messages from now on (null: back to
// standard error, through the same formatting).
void routeVipsWarnings(ProgressBar* bar);

// While it lives, the calling thread decodes for `file`: libvips' warnings
// raised on this thread are that file's decoder's. Scopes nest.
class WorkingFor {
  public:
    explicit WorkingFor(FileMessages* file);
    ~WorkingFor();
    WorkingFor(const WorkingFor&) = delete;
    WorkingFor& operator=(const WorkingFor&) = delete;

  private:
    FileMessages* previous_;
};
