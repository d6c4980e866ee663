#pragma once
// A read-only file of bytes: a path opened once, a descriptor handed over,
// or bytes already in memory. Reads at or past the end deliver fewer bytes
// (or none) without an error; only the operating system's own failures raise
// EInOutError. Seeking past the end is allowed.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace tintora {

class TByteFile {
public:
    TByteFile() = default;
    explicit TByteFile(const std::string& path) { Open(path); }
    ~TByteFile() { Close(); }
    TByteFile(const TByteFile&) = delete;
    TByteFile& operator=(const TByteFile&) = delete;

    // Opens a regular file by its path (anything else raises EInOutError).
    void Open(const std::string& path);
    // Takes over an open descriptor, closing it with the file; it is read
    // from its start. name is what messages call it.
    void Adopt(int descriptor, const std::string& name);
    // Reads size bytes at bytes, which keep (if set) holds alive for as long
    // as the file needs them; otherwise the caller keeps them.
    void OpenMemory(const std::uint8_t* bytes, std::size_t size, const std::string& name,
                    std::shared_ptr<const void> keep = nullptr);

    bool IsOpen() const { return file_ != nullptr || memory_ != nullptr; }
    // Reads up to count bytes into buffer; answers the number delivered.
    std::size_t BlockRead(void* buffer, std::size_t count);
    // The same from position on, leaving the position where it is; threads
    // may read side by side so.
    std::size_t ReadAt(std::int64_t position, void* buffer, std::size_t count) const;
    std::int64_t Position() const;
    void Seek(std::int64_t position);
    std::int64_t Size() const;
    void Close();
    // The name messages give the file: its path, or the name it was given.
    const std::string& Path() const { return path_; }
    // The descriptor read, or -1 for bytes in memory.
    int Descriptor() const { return file_ != nullptr ? ::fileno(file_) : -1; }
    // The whole content when it lies in memory; null otherwise.
    const std::uint8_t* MemoryBytes() const { return memory_; }

private:
    [[noreturn]] void Fail(const char* what) const;
    void RequireOpen() const;

    std::FILE* file_ = nullptr;
    const std::uint8_t* memory_ = nullptr;
    std::size_t memorySize_ = 0;
    std::int64_t memoryPosition_ = 0;
    std::shared_ptr<const void> keep_;
    std::string path_;
};

}  // namespace tintora
