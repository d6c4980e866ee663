/*
 * Gathers everything a descriptor yields into one string, and closes an owned descriptor when its
 * holder goes out of scope.
 */
#include "cli/descriptor_text.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/exceptions.h"

namespace tintora::cli {

std::string ReadToEnd(int fd, const std::string& shownName) {
    std::string text;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0) return text;
        if (got < 0) {
            // Kept at once, since later calls may change errno; a read that a signal interrupted
            // (EINTR) is tried again.
            const int readError = errno;
            if (readError == EINTR) continue;
            throw EInOutError("Cannot read " + shownName + ": " + std::strerror(readError));
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

TDescriptorCloser::~TDescriptorCloser() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace tintora::cli
