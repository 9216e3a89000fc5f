#include "command/AtomicOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The names of the temporary files that exist, in slots that a signal's
// handler can read without a lock: at most one file at work a thread, and
// at most 1024 threads.
constexpr size_t kSlots = 1024;
std::atomic<char*> slots[kSlots];
static_assert(std::atomic<char*>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "a signal's handler reads the registry");
// Set once the temporaries are being removed for the end of the process;
// from then on a name leaving its slot is never freed, so that the handler
// never reads freed memory.
std::atomic<bool> removing{false};
// Held while a temporary is made, renamed or removed, so that an interrupt
// (which takes it for good) finds every temporary and no rename follows.
std::mutex registryLock;
mode_t newFileMode = 0644;

std::string systemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// Puts a copy of path in a free slot; null when there is no memory or no
// slot.
char* enter(const std::string& path) {
    char* name = strdup(path.c_str());
    if (name == nullptr) {
        return nullptr;
    }
    for (std::atomic<char*>& slot : slots) {
        char* empty = nullptr;
        if (slot.compare_exchange_strong(empty, name)) {
            return name;
        }
    }
    std::free(name);
    return nullptr;
}

void leave(char* name) {
    for (std::atomic<char*>& slot : slots) {
        char* held = name;
        if (slot.compare_exchange_strong(held, nullptr)) {
            break;
        }
    }
    // After the slot is empty: a handler that began removing before saw
    // the name, and this sees that it did.
    if (!removing.load()) {
        std::free(name);
    }
}

void removeAll() {
    removing.store(true);
    for (std::atomic<char*>& slot : slots) {
        if (const char* name = slot.load()) {
            ::unlink(name);
        }
    }
}

}  // namespace

void rememberFileMask() {
    // The mask can only be read by setting one, so it is put back at once. A mask of 022 gives new
    // files 0644.
    const mode_t mask = umask(0);
    umask(mask);
    newFileMode = static_cast<mode_t>(0666 & ~mask);
}

bool AtomicOutput::open(const std::string& output, std::string& error) {
    output_ = output;
    const fs::path path(output);
    const std::string extension = path.extension().string();
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    std::string pattern =
        (folder / ("." + path.stem().string() + ".morvane-XXXXXX" + extension)).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const std::lock_guard<std::mutex> lock(registryLock);
    const int fd = mkstemps(name.data(), static_cast<int>(extension.size()));
    if (fd < 0) {
        error = systemError("cannot create a file in " + folder.string());
        return false;
    }
    temporary_ = name.data();
    fd_ = fd;
    registered_ = enter(temporary_);
    if (registered_ == nullptr) {
        error =
            "cannot write " + output + ": more than " + std::to_string(kSlots) + " outputs at once";
        return false;
    }
    struct stat existing {};
    const mode_t mode =
        ::stat(output.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : newFileMode;
    if (fchmod(fd, mode) != 0) {
        error = systemError(temporary_);
        return false;
    }
    return true;
}

void AtomicOutput::startWriteBack() const {
    if (fd_ >= 0) {
        // libvips writes the file through a descriptor of its own; the pages
        // are the file's, whichever descriptor names it.
        (void)sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
    }
}

bool AtomicOutput::commit(std::string& error) {
    const int synced = fsync(fd_);
    const int closed = ::close(fd_);
    fd_ = -1;
    if (synced != 0 || closed != 0) {
        error = systemError("cannot write " + output_);
        return false;
    }
    const std::lock_guard<std::mutex> lock(registryLock);
    if (std::rename(temporary_.c_str(), output_.c_str()) != 0) {
        error = systemError("cannot write " + output_);
        return false;
    }
    leave(registered_);
    registered_ = nullptr;
    committed_ = true;
    return true;
}

AtomicOutput::~AtomicOutput() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    if (temporary_.empty() || committed_) {
        return;
    }
    const std::lock_guard<std::mutex> lock(registryLock);
    ::unlink(temporary_.c_str());
    if (registered_ != nullptr) {
        leave(registered_);
    }
}

void removeTemporariesForExit() {
    registryLock.lock();  // held until the process ends
    removeAll();
}

void removeTemporariesOnFatalSignal() {
    removeAll();
}
