#include "platform/byte_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/exceptions.h"
#include "platform/read_open.h"

namespace tintora {

void TByteFile::Open(const std::string& path) {
    Close();
    path_ = path;
    Adopt(OpenRegularFileForReading(path), path);
}

void TByteFile::Adopt(int descriptor, const std::string& name) {
    Close();
    path_ = name;
    file_ = ::fdopen(descriptor, "rb");
    if (file_ == nullptr) {
        const int error = errno;
        ::close(descriptor);
        errno = error;
        Fail("open");
    }
    // A descriptor handed over may have been read from already (standard
    // input redirected from a file); the picture starts at its first byte.
    // One that cannot seek is read from where it stands.
    std::fseek(file_, 0, SEEK_SET);
    std::clearerr(file_);
}

void TByteFile::OpenMemory(const std::uint8_t* bytes, std::size_t size, const std::string& name,
                           std::shared_ptr<const void> keep) {
    Close();
    path_ = name;
    keep_ = std::move(keep);
    // An empty block still counts as open.
    static constexpr std::uint8_t kNothing = 0;
    memory_ = bytes != nullptr ? bytes : &kNothing;
    memorySize_ = bytes != nullptr ? size : 0;
    memoryPosition_ = 0;
}

void TByteFile::RequireOpen() const {
    if (!IsOpen()) throw EInOutError("File not open");
}

std::size_t TByteFile::BlockRead(void* buffer, std::size_t count) {
    RequireOpen();
    if (count == 0) return 0;
    if (memory_ != nullptr) {
        const std::size_t delivered = ReadAt(memoryPosition_, buffer, count);
        memoryPosition_ += static_cast<std::int64_t>(delivered);
        return delivered;
    }
    const std::size_t delivered = std::fread(buffer, 1, count, file_);
    if (delivered < count && std::ferror(file_)) Fail("read");
    return delivered;
}

std::size_t TByteFile::ReadAt(std::int64_t position, void* buffer, std::size_t count) const {
    RequireOpen();
    if (position < 0) {
        throw EInOutError("Cannot read at negative position " + std::to_string(position) +
                          " in file \"" + path_ + "\"");
    }
    if (memory_ != nullptr) {
        if (static_cast<std::uint64_t>(position) >= memorySize_) return 0;
        const std::size_t delivered =
            std::min(count, memorySize_ - static_cast<std::size_t>(position));
        if (delivered > 0) std::memcpy(buffer, memory_ + position, delivered);
        return delivered;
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
    RequireOpen();
    if (memory_ != nullptr) return memoryPosition_;
    const long position = std::ftell(file_);
    if (position < 0) Fail("tell position in");
    return position;
}

void TByteFile::Seek(std::int64_t position) {
    RequireOpen();
    if (position < 0) {
        throw EInOutError("Cannot seek to negative position " + std::to_string(position) +
                          " in file \"" + path_ + "\"");
    }
    if (memory_ != nullptr) {
        memoryPosition_ = position;
        return;
    }
    if (std::fseek(file_, static_cast<long>(position), SEEK_SET) != 0) Fail("seek in");
}

std::int64_t TByteFile::Size() const {
    RequireOpen();
    if (memory_ != nullptr) return static_cast<std::int64_t>(memorySize_);
    struct stat info {};
    if (::fstat(::fileno(file_), &info) != 0) Fail("measure");
    return info.st_size;
}

void TByteFile::Close() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    memory_ = nullptr;
    memorySize_ = 0;
    memoryPosition_ = 0;
    keep_.reset();
}

void TByteFile::Fail(const char* what) const {
    throw EInOutError(std::string("Cannot ") + what + " file \"" + path_ + "\". " +
                      std::strerror(errno));
}

}  // namespace tintora
