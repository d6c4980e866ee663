#include "platform/text_line_reader.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/exceptions.h"
#include "platform/read_open.h"

namespace tintora {

namespace {
constexpr int kCtrlZ = 26;
}

TTextLineReader::TTextLineReader(const std::string& path) : path_(path) {
    const int fd = OpenRegularFileForReading(path);
    file_ = ::fdopen(fd, "rb");
    if (file_ == nullptr) {
        const int error = errno;
        ::close(fd);
        throw EInOutError("Cannot open file \"" + path + "\". " + std::strerror(error));
    }
}

TTextLineReader::~TTextLineReader() {
    if (file_ != nullptr) std::fclose(file_);
}

bool TTextLineReader::AtEnd() {
    if (ended_) return true;
    const int c = std::fgetc(file_);
    if (c == EOF || c == kCtrlZ) {
        ended_ = true;
        return true;
    }
    std::ungetc(c, file_);
    return false;
}

bool TTextLineReader::ReadLine(std::string& line) {
    line.clear();
    if (AtEnd()) return false;
    for (;;) {
        const int c = std::fgetc(file_);
        if (c == EOF) {
            if (std::ferror(file_)) {
                throw EInOutError("Cannot read file \"" + path_ + "\". " + std::strerror(errno));
            }
            ended_ = true;
            break;
        }
        if (c == kCtrlZ) {
            ended_ = true;
            break;
        }
        if (c == '\n') break;
        if (c == '\r') {
            const int next = std::fgetc(file_);
            if (next == '\n') break;
            if (next != EOF) std::ungetc(next, file_);
        }
        line.push_back(static_cast<char>(c));
    }
    return true;
}

}  // namespace tintora
