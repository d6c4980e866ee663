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
#include "importer/bmp_decode.h"
#include "importer/image_importer.h"
#include "platform/exceptions.h"

namespace tintora::fuzz {

// The fuzzers' size ceiling, the one place to change it. A map at the
// ceiling is created and filled up to twice per input (answered yes, then
// no), and a tall one is read a row at a time, so this budget sets the pace:
// 64 KiB (at most 16 384 pixels, or 1 024 rows, since every row costs its
// own bookkeeping too) keeps every target above a thousand inputs a second
// while the readers still stretch, pad and walk images of many rows.
inline constexpr std::int64_t kFuzzMaxBytes = std::int64_t{64} << 10;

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

// The threads a load decodes with, 1 to 4, from the input's last byte. The
// byte stays part of the file: a picture's trailing byte seldom steers its
// reader, so the seeds keep their meaning. Bitmaps are read side by side
// from a few hundred bytes of lines on, in windows of a few lines, so that
// small inputs reach those paths under the fuzzers' size ceiling.
inline unsigned DecodeThreadsOf(const std::uint8_t* data, std::size_t size) {
    SetBmpSideBySide({256, 512});
    return size == 0 ? 1 : 1 + data[size - 1] % 4;
}

// prepare sets the importer's properties before the load.
inline void LoadWithAnswer(const std::string& path, TImageFileType type, bool answer,
                           void (*prepare)(TSelvaneImageImporter&) = nullptr,
                           unsigned threads = 1) {
    TSelvaneImageImporter importer;
    importer.DecodeThreads = threads;
    if (prepare != nullptr) prepare(importer);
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
    SetPixmapLimits({kFuzzMaxBytes});
    MemoryFile file(data, size);
    const unsigned threads = DecodeThreadsOf(data, size);
    LoadWithAnswer(file.Path(), type, true, nullptr, threads);
    LoadWithAnswer(file.Path(), type, false, nullptr, threads);
    return 0;
}

}  // namespace tintora::fuzz
