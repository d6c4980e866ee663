/*
 * Copies standard input into a temporary file, so that piped data has a path like a picture on
 * disk. The constructor reads a first block, picks the file's extension from those bytes, then
 * alternates writing and reading until the input ends. The copy lives as long as its object, and
 * the destructor unlinks it. NamedAsGiven turns the copy's path inside a text back into the name
 * for standard input.
 */
#include "cli/standard_input_picture.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "cli/picture_content.h"
#include "platform/exceptions.h"

namespace tintora::cli {

namespace {

// Reads up to size bytes, fewer only at the end of the input.
std::size_t ReadInput(unsigned char* buffer, std::size_t size) {
    // A pipe may hand over less than asked: at 4096 bytes a time, a 65536-byte block takes 16
    // reads. Filling it gives the type detection as much content as there is.
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(STDIN_FILENO, buffer + done, size - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0)
            throw EInOutError(std::string("Cannot read standard input: ") + std::strerror(errno));
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

void WriteAll(int fd, const unsigned char* data, std::size_t size, const std::string& path) {
    while (size != 0) {
        const ssize_t put = ::write(fd, data, size);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) {
            throw Exception("Cannot write the copy of standard input " + path + ": " +
                            std::strerror(errno));
        }
        data += put;
        size -= static_cast<std::size_t>(put);
    }
}

}  // namespace

TStandardInputCopy::TStandardInputCopy() {
    static constexpr std::size_t kBlock = 1 << 16;
    auto block = std::make_unique<unsigned char[]>(kBlock);
    std::size_t got = ReadInput(block.get(), kBlock);
    // Unknown content still gets a file; the importer then refuses it by
    // name as it refuses any file of an unknown type.
    std::string extension = PictureExtensionOf(block.get(), got);
    if (extension.empty()) extension = ".unknown";

    std::error_code error;
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error) folder = "/tmp";
    std::string pattern = (folder / ("tintora-stdin-XXXXXX" + extension)).string();
    // The suffix length tells mkstemps where the six X's end; it overwrites them in place, so
    // pattern then holds the real path.
    const int fd = ::mkstemps(pattern.data(), static_cast<int>(extension.size()));
    if (fd < 0) {
        throw Exception("Cannot make a copy of standard input in " + folder.string() + ": " +
                        std::strerror(errno));
    }
    path_ = pattern;
    // A constructor that throws gets no destructor call, so the file must be removed here.
    try {
        while (got != 0) {
            WriteAll(fd, block.get(), got, path_);
            got = ReadInput(block.get(), kBlock);
        }
    } catch (...) {
        ::close(fd);
        ::unlink(path_.c_str());
        throw;
    }
    if (::close(fd) != 0) {
        // Kept because unlink may overwrite errno.
        const int closeError = errno;
        ::unlink(path_.c_str());
        throw Exception("Cannot write the copy of standard input " + path_ + ": " +
                        std::strerror(closeError));
    }
}

TStandardInputCopy::~TStandardInputCopy() {
    if (!path_.empty()) ::unlink(path_.c_str());
}

std::string NamedAsGiven(std::string text, const std::string& copyPath) {
    // An empty path would match at every position.
    if (copyPath.empty()) return text;
    for (std::size_t at = text.find(copyPath); at != std::string::npos;
         at = text.find(copyPath, at + 1)) {
        text.replace(at, copyPath.size(), kStandardInputName);
    }
    return text;
}

}  // namespace tintora::cli
