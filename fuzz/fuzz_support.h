#pragma once
// Shared by the fuzz targets: hands arbitrary bytes to the importer as a
// file of a given type, once with every question answered yes (to reach the
// deepest paths) and once answered no. Exceptions of the importer's own
// family are defined outcomes; anything else escapes and is a finding.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/pixmap.h"
#include "importer/image_importer.h"
#include "platform/exceptions.h"

namespace tintora::fuzz {

class MemoryFile {
public:
    MemoryFile(const std::uint8_t* data, std::size_t size) {
        fd_ = ::memfd_create("tintora-fuzz", MFD_CLOEXEC);
        std::size_t written = 0;
        while (fd_ >= 0 && written < size) {
            const ssize_t n = ::write(fd_, data + written, size - written);
            if (n <= 0) break;
            written += static_cast<std::size_t>(n);
        }
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    ~MemoryFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    const std::string& Path() const { return path_; }

private:
    int fd_ = -1;
    std::string path_;
};

inline void LoadWithAnswer(const std::string& path, TImageFileType type, bool answer) {
    TSelvaneImageImporter importer;
    importer.DoLog = true;
    std::size_t logged = 0;
    importer.OnLogItem = [&logged](const std::string& line, bool) { logged += line.size(); };
    importer.OnError = [answer](const std::string&, bool, bool& proceed, const std::string&) {
        proceed = answer;
    };
    try {
        importer.LoadImage(path, type);
    } catch (const Exception&) {
        // Refusals, I/O errors, size ceilings and conversion errors are all
        // defined outcomes.
    }
}

inline int FuzzOneInput(const std::uint8_t* data, std::size_t size, TImageFileType type) {
    // Keep maps small enough that a hostile header cannot make one run slow.
    SetPixmapLimits({std::int64_t{1} << 24});
    MemoryFile file(data, size);
    LoadWithAnswer(file.Path(), type, true);
    LoadWithAnswer(file.Path(), type, false);
    return 0;
}

}  // namespace tintora::fuzz
