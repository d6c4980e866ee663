#include "platform/byte_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/exceptions.h"
#include "platform/read_open.h"

namespace tintora {

void TByteFile::Open(const std::string& path) {
    Close();
    path_ = path;
    const int fd = OpenRegularFileForReading(path);
    file_ = ::fdopen(fd, "rb");
    if (file_ == nullptr) {
        const int error = errno;
        ::close(fd);
        errno = error;
        Fail("open");
    }
}

std::size_t TByteFile::BlockRead(void* buffer, std::size_t count) {
    if (file_ == nullptr) throw EInOutError("File not open");
    if (count == 0) return 0;
    const std::size_t delivered = std::fread(buffer, 1, count, file_);
    if (delivered < count && std::ferror(file_)) Fail("read");
    return delivered;
}

std::size_t TByteFile::ReadAt(std::int64_t position, void* buffer, std::size_t count) const {
    if (file_ == nullptr) throw EInOutError("File not open");
    if (position < 0) {
        throw EInOutError("Cannot read at negative position " + std::to_string(position) +
                          " in file \"" + path_ + "\"");
    }
    std::size_t delivered = 0;
    while (delivered < count) {
        const ssize_t got = ::pread(::fileno(file_), static_cast<char*>(buffer) + delivered,
                                    count - delivered, static_cast<off_t>(position) +
                                                           static_cast<off_t>(delivered));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) Fail("read");
        if (got == 0) break;
        delivered += static_cast<std::size_t>(got);
    }
    return delivered;
}

std::int64_t TByteFile::Position() const {
    if (file_ == nullptr) throw EInOutError("File not open");
    const long position = std::ftell(file_);
    if (position < 0) Fail("tell position in");
    return position;
}

void TByteFile::Seek(std::int64_t position) {
    if (file_ == nullptr) throw EInOutError("File not open");
    if (position < 0) {
        throw EInOutError("Cannot seek to negative position " + std::to_string(position) +
                          " in file \"" + path_ + "\"");
    }
    if (std::fseek(file_, static_cast<long>(position), SEEK_SET) != 0) Fail("seek in");
}

std::int64_t TByteFile::Size() const {
    if (file_ == nullptr) throw EInOutError("File not open");
    struct stat info {};
    if (::fstat(::fileno(file_), &info) != 0) Fail("measure");
    return info.st_size;
}

void TByteFile::Close() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

void TByteFile::Fail(const char* what) const {
    throw EInOutError(std::string("Cannot ") + what + " file \"" + path_ + "\". " +
                      std::strerror(errno));
}

}  // namespace tintora
