/*
 * Sorts libvips' messages by the file they concern, though several files may be worked on at once.
 * Warnings arrive through a GLib handler on the thread that raised them, where a thread-local
 * pointer tells whose they are; errors come from libvips' shared buffer and are matched to files
 * by the names in their text. One mutex guards the pool of unclaimed lines, the list of live files
 * and each file's own names and lines. A file's message is put together when it is asked for, from
 * its warnings and the errors it can claim.
 */
#include "command/VipsMessages.h"

#include <vips/vips.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>
#include <cstdio>
#include <cstring>

#include "command/DecoderStart.h"
#include "command/HarmlessWarnings.h"
#include "command/ProgressBar.h"

namespace {

// Atomic, since a warning may come on any thread while routeVipsWarnings sets another bar.
std::atomic<ProgressBar*> warningBar{nullptr};
// One for each thread: null means that the thread is not working for a file, and its warnings are
// then shown at once.
thread_local FileMessages* workingFor = nullptr;

// Lines joined with "; ", without the trailing newline and spaces.
std::string oneLine(const char* text) {
    std::string line = text != nullptr ? text : "";
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) {
        line.pop_back();
    }
    std::string joined;
    for (const char c : line) {
        if (c == '\n') {
            joined += "; ";
        } else {
            joined += c;
        }
    }
    return joined;
}

// One line for the user, between redraws of the bar while it is shown.
void show(const std::string& line) {
    if (ProgressBar* bar = warningBar.load()) {
        bar->message(line);
    } else {
        std::fprintf(stderr, "morvane: %s\n", line.c_str());
    }
}

void onWarning(const gchar* /*domain*/, GLogLevelFlags /*level*/, const gchar* text,
               gpointer /*data*/) {
    // Called on whichever thread warned, from C: nothing may throw out.
    try {
        // A cache of libvips' says "error in tile L x T" of each piece it
        // failed to compute, and leaves the piece black.
        if (text != nullptr && std::strncmp(text, "error in tile", 13) == 0) {
            // Either way the line itself is not shown; only the loss of a piece is passed on, by a
            // different route when this thread has no file.
            if (workingFor != nullptr) {
                workingFor->decoderLostPiece();
            } else {
                pieceLostOnLibvipsThread();
            }
            return;
        }
        const std::string line = oneLine(text);
        if (workingFor != nullptr && harmlessWarning(line)) {
            // harmlessOnce gives an empty string for a line this file has already had. It has let
            // go of the pool's lock by the time show takes the bar's, so the two are not held
            // together.
            const std::string shown = workingFor->harmlessOnce(line);
            if (!shown.empty()) {
                show(shown);
            }
        } else if (workingFor != nullptr) {
            // Kept and not shown: the line marks the file as damaged and comes out in its message
            // through take.
            workingFor->decoderWarned(line);
        } else {
            show("libvips warning: " + line);
        }
    } catch (...) {
        std::fputs("morvane: libvips warning (not shown: no memory)\n", stderr);
    }
}

}  // namespace

// The files at work and the lines of libvips' errors not yet claimed.
struct MessagePool {
    static std::mutex lock;
    static std::vector<const FileMessages*> files;
    static std::vector<std::string> lines;

    // Whether line names path: as a whole name, not the end of a longer
    // one ("a.png" is not named by "cut-a.png").
    static bool names(const std::string& line, const std::string& path) {
        const auto partOfName = [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '_' ||
                   c == '-' || c == '/';
        };
        // The search goes on after a rejected match, as the name may stand alone further along the
        // line.
        for (size_t at = line.find(path); at != std::string::npos; at = line.find(path, at + 1)) {
            const size_t after = at + path.size();
            // A full stop after the name is accepted when it ends the line or a space follows, as
            // at the end of a sentence: "cannot read a.png." names a.png, "a.png.bak" does not.
            if ((at == 0 || !partOfName(line[at - 1])) &&
                (after == line.size() || !partOfName(line[after]) ||
                 (line[after] == '.' && (after + 1 == line.size() || line[after + 1] == ' ')))) {
                return true;
            }
        }
        return false;
    }

    // Reads the file's names, which alsoNamed may extend from another thread: the caller must hold
    // the lock.
    static bool names(const std::string& line, const FileMessages& file) {
        for (const std::string& name : file.names_) {
            if (names(line, name)) {
                return true;
            }
        }
        return false;
    }

    // Moves what libvips has kept into the pool, a line each.
    static void collect() {
        // The caller holds the pool's lock, which is not recursive, so this must not take it
        // again.
        char* text = vips_error_buffer_copy();  // copies and clears under libvips' lock
        const std::string all = text != nullptr ? text : "";
        g_free(text);
        size_t start = 0;
        while (start < all.size()) {
            size_t end = all.find('\n', start);
            if (end == std::string::npos) {
                // A last line without a newline still counts; empty lines are dropped below.
                end = all.size();
            }
            std::string line = all.substr(start, end - start);
            while (!line.empty() && line.back() == ' ') {
                line.pop_back();
            }
            if (!line.empty()) {
                lines.push_back(line);
            }
            start = end + 1;
        }
    }
};

std::mutex MessagePool::lock;
std::vector<const FileMessages*> MessagePool::files;
std::vector<std::string> MessagePool::lines;

// From here on other files leave alone the errors that name this input.
FileMessages::FileMessages(const std::string& input) : names_{input} {
    const std::lock_guard<std::mutex> guard(MessagePool::lock);
    MessagePool::files.push_back(this);
}

FileMessages::~FileMessages() {
    const std::lock_guard<std::mutex> guard(MessagePool::lock);
    auto& files = MessagePool::files;
    files.erase(std::remove(files.begin(), files.end(), this), files.end());
    auto& lines = MessagePool::lines;
    // Unclaimed lines naming this file go with it. Once it is off the list they would name no live
    // file, and the next take would claim them for another.
    lines.erase(
        std::remove_if(lines.begin(), lines.end(),
                       [&](const std::string& line) { return MessagePool::names(line, *this); }),
        lines.end());
}

// Call before errors can name the path: until then they count as nobody's and go to whichever file
// asks first.
void FileMessages::alsoNamed(const std::string& path) {
    const std::lock_guard<std::mutex> guard(MessagePool::lock);
    names_.push_back(path);
}

void FileMessages::decoderWarned(const std::string& line) {
    const std::lock_guard<std::mutex> guard(MessagePool::lock);
    damaged_.store(true);
    warnings_.push_back(line);
}

std::string FileMessages::harmlessOnce(const std::string& line) {
    const std::lock_guard<std::mutex> guard(MessagePool::lock);
    if (std::find(harmless_.begin(), harmless_.end(), line) != harmless_.end()) {
        return "";
    }
    harmless_.push_back(line);
    return names_.front() + ": " + line;
}

// The message is empty when nothing was kept. Taking clears the warnings and claimed errors, so a
// second call gives only what came since; the damaged mark stays.
std::string FileMessages::take() {
    const std::lock_guard<std::mutex> guard(MessagePool::lock);
    MessagePool::collect();
    std::vector<std::string> mine;
    for (std::string& line : warnings_) {
        // Repeated warnings are reported once, in the order they first came.
        if (std::find(mine.begin(), mine.end(), line) == mine.end()) {
            mine.push_back(std::move(line));
        }
    }
    warnings_.clear();
    std::vector<std::string> left;
    for (std::string& line : MessagePool::lines) {
        bool ours = MessagePool::names(line, *this);
        if (!ours) {
            // A line that names no live file, such as "out of memory", goes to the first file that
            // asks. With a.png and b.png at work, a line naming b.png is left for b.png.
            ours = std::none_of(
                MessagePool::files.begin(), MessagePool::files.end(),
                [&](const FileMessages* other) { return MessagePool::names(line, *other); });
        }
        if (!ours) {
            left.push_back(std::move(line));
        } else if (std::find(mine.begin(), mine.end(), line) == mine.end()) {
            // A claimed line that repeats one already in the message lands in neither list and so
            // is dropped.
            mine.push_back(std::move(line));
        }
    }
    MessagePool::lines = std::move(left);
    std::string message;
    for (const std::string& line : mine) {
        message += (message.empty() ? "" : "; ") + line;
    }
    return message;
}

void routeVipsWarnings(ProgressBar* bar) {
    // A static's initialiser runs once, even with several threads calling, so later calls change
    // only the bar and do not add a second handler.
    static const bool installed = [] {
        g_log_set_handler("VIPS",
                          static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL |
                                                      G_LOG_LEVEL_MESSAGE),
                          onWarning, nullptr);
        return true;
    }();
    (void)installed;
    warningBar.store(bar);
}

// The former file is saved before the body replaces it, so that scopes can nest.
WorkingFor::WorkingFor(FileMessages* file) : previous_(workingFor) {
    workingFor = file;
}

// Must run on the thread that made the object, and in reverse order when nested, because it
// restores that thread's own pointer.
WorkingFor::~WorkingFor() {
    workingFor = previous_;
}
