#include "command/VipsMessages.h"

#include <vips/vips.h>

#include <atomic>
#include <cstdio>

#include "command/ProgressBar.h"

namespace {

std::atomic<ProgressBar*> warningBar{nullptr};
thread_local const std::string* workingFor = nullptr;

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

void onWarning(const gchar* /*domain*/, GLogLevelFlags /*level*/, const gchar* text,
               gpointer /*data*/) {
    // Called on whichever thread warned, from C: nothing may throw out.
    try {
        std::string line = workingFor != nullptr ? *workingFor + ": " : std::string();
        line += "libvips warning: " + oneLine(text);
        if (ProgressBar* bar = warningBar.load()) {
            bar->message(line);
        } else {
            std::fprintf(stderr, "morvane: %s\n", line.c_str());
        }
    } catch (...) {
        std::fputs("morvane: libvips warning (not shown: no memory)\n", stderr);
    }
}

}  // namespace

std::string takeVipsMessage() {
    char* text = vips_error_buffer_copy();  // copies and clears under libvips' lock
    std::string message = oneLine(text);
    g_free(text);
    return message;
}

void routeVipsWarnings(ProgressBar* bar) {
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

WorkingFor::WorkingFor(const std::string* name) : previous_(workingFor) {
    workingFor = name;
}

WorkingFor::~WorkingFor() {
    workingFor = previous_;
}
