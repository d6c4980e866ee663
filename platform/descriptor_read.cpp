#include "platform/descriptor_read.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/exceptions.h"

namespace tintora {

std::size_t ReadUpTo(int fd, void* buffer, std::size_t count, const std::string& shownName) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::read(fd, static_cast<char*>(buffer) + done, count - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            throw EInOutError("Cannot read " + shownName + ": " + std::strerror(errno));
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

}  // namespace tintora
