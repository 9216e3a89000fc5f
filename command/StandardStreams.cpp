#include "command/StandardStreams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

StandardStreams holdStandardStreams() {
    StandardStreams streams;
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        if (fd == STDOUT_FILENO) {
            streams.outputClosed = true;
        }
        const int null = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        // open gives the lowest free number, normally fd itself as lower ones are already filled;
        // only another number needs copying over.
        if (null >= 0 && null != fd) {
            (void)dup2(null, fd);
            ::close(null);
        }
    }
    return streams;
}

bool writeStandardOutput(const StandardStreams& streams, const std::string& text,
                         std::string& error) {
    if (streams.outputClosed) {
        error = "standard output is closed";
        return false;
    }
    // Cleared so that strerror does not name an older error.
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    if (std::fflush(stdout) != 0 || !written || std::ferror(stdout) != 0) {
        error = std::string("cannot write to standard output: ") +
                (errno != 0 ? std::strerror(errno) : "write error");
        return false;
    }
    return true;
}
