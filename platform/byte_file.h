#pragma once
// A read-only file of bytes. Reads at or past the end deliver fewer bytes
// (or none) without an error; only the operating system's own failures raise
// EInOutError. Seeking past the end is allowed.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace tintora {

class TByteFile {
public:
    TByteFile() = default;
    explicit TByteFile(const std::string& path) { Open(path); }
    ~TByteFile() { Close(); }
    TByteFile(const TByteFile&) = delete;
    TByteFile& operator=(const TByteFile&) = delete;

    void Open(const std::string& path);
    bool IsOpen() const { return file_ != nullptr; }
    // Reads up to count bytes into buffer; answers the number delivered.
    std::size_t BlockRead(void* buffer, std::size_t count);
    // The same from position on, leaving the position where it is; threads
    // may read side by side so.
    std::size_t ReadAt(std::int64_t position, void* buffer, std::size_t count) const;
    std::int64_t Position() const;
    void Seek(std::int64_t position);
    std::int64_t Size() const;
    void Close();
    const std::string& Path() const { return path_; }

private:
    [[noreturn]] void Fail(const char* what) const;

    std::FILE* file_ = nullptr;
    std::string path_;
};

}  // namespace tintora
