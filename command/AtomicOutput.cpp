#include "command/AtomicOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::mutex registryLock;
std::set<std::string> registry;  // temporary files that exist
mode_t newFileMode = 0644;

std::string systemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

}  // namespace

void rememberFileMask() {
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
    registry.insert(temporary_);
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
    registry.erase(temporary_);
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
    registry.erase(temporary_);
}

void removeTemporariesForExit() {
    registryLock.lock();  // held until the process ends
    for (const std::string& path : registry) {
        ::unlink(path.c_str());
    }
}
