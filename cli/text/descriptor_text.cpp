#include "cli/text/descriptor_text.h"

#include <unistd.h>

#include "platform/descriptor_read.h"

namespace tintora::cli {

std::string ReadToEnd(int fd, const std::string& shownName) {
    std::string text;
    char buffer[64 * 1024];
    while (const std::size_t got = ReadUpTo(fd, buffer, sizeof buffer, shownName)) {
        text.append(buffer, got);
        if (got < sizeof buffer) break;
    }
    return text;
}

TDescriptorCloser::~TDescriptorCloser() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace tintora::cli
