#include "platform/read_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/exceptions.h"

namespace tintora {

namespace {

[[noreturn]] void Refuse(const std::string& path, const std::string& reason) {
    throw EFileOpenError(path, reason);
}

}  // namespace

std::string NonRegularFileKind(unsigned mode) {
    // The system has an error text for a folder alone.
    if (S_ISREG(mode)) return {};
    if (S_ISDIR(mode)) return std::strerror(EISDIR);
    if (S_ISFIFO(mode)) return "Not a regular file (a named pipe)";
    if (S_ISCHR(mode)) return "Not a regular file (a character device)";
    if (S_ISBLK(mode)) return "Not a regular file (a block device)";
    if (S_ISSOCK(mode)) return "Not a regular file (a socket)";
    return "Not a regular file";
}

int OpenRegularFileForReading(const std::string& path) {
    // O_NONBLOCK keeps the open of a named pipe without a writer (or of a
    // device that waits for a carrier) from hanging; it is cleared again
    // once the descriptor is known to be a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int openError = errno;
        // A socket cannot be opened at all (ENXIO); naming what it is says
        // more than "No such device or address".
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0) {
            const std::string kind = NonRegularFileKind(info.st_mode);
            if (!kind.empty()) Refuse(path, kind);
        }
        Refuse(path, std::strerror(openError));
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int statError = errno;
        ::close(fd);
        Refuse(path, std::strerror(statError));
    }
    const std::string kind = NonRegularFileKind(info.st_mode);
    if (!kind.empty()) {
        ::close(fd);
        Refuse(path, kind);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int fcntlError = errno;
        ::close(fd);
        Refuse(path, std::strerror(fcntlError));
    }
    return fd;
}

}  // namespace tintora
