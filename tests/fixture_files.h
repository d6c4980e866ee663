#pragma once
// Fixture files for the tests: suite files read with a failure that names
// the file instead of a crash on an empty buffer, and a private temporary
// folder that goes with the object, so a failing test leaves nothing behind.
//
// The readers report through fatal GoogleTest assertions; call them as
//   ASSERT_NO_FATAL_FAILURE(ReadFixture(path, bytes));
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace tintora::test_files {

// Why a path cannot be read, in words, or empty when it can.
inline std::string UnreadableBecause(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return "missing";
    if (!std::filesystem::is_regular_file(path, error)) return "not a regular file";
    std::ifstream probe(path, std::ios::binary);
    if (!probe) return std::strerror(errno);
    return {};
}

// Fails the test unless path names a readable file.
inline void RequireFixture(const std::filesystem::path& path) {
    const std::string why = UnreadableBecause(path);
    ASSERT_TRUE(why.empty()) << "fixture " << path.string() << ": " << why;
}

// The whole file; fails the test, naming the file, when it cannot be read.
inline void ReadFixture(const std::filesystem::path& path, std::string& bytes) {
    ASSERT_NO_FATAL_FAILURE(RequireFixture(path));
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    ASSERT_FALSE(in.bad()) << "fixture " << path.string() << ": read error";
}

// A folder of its own under the system's temporary folder, removed with
// everything in it when the object goes, whatever the test's outcome.
class TempFolder {
public:
    explicit TempFolder(const std::string& prefix = "tintora-test") {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        } else {
            ADD_FAILURE() << "cannot create a temporary folder " << pattern << ": "
                          << std::strerror(errno);
        }
    }
    ~TempFolder() {
        if (path_.empty()) return;
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }

    // Writes bytes to a file of that name in the folder and returns its
    // path; a write that fails fails the test, naming the file.
    std::string Write(const std::string& name, const std::string& bytes) const {
        const std::filesystem::path file = path_ / name;
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (path_.empty() || !out) {
            ADD_FAILURE() << "cannot write fixture " << file.string() << ": "
                          << std::strerror(errno);
        }
        return file.string();
    }

private:
    std::filesystem::path path_;
};

}  // namespace tintora::test_files
