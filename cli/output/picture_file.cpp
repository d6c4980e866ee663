#include "cli/output/picture_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace tintora::cli {

namespace {

constexpr const char* kExistsText = ": exists already; --force writes over it";

void MakeParentFolders(const std::string& path) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (parent.empty()) return;
    std::error_code error;
    std::filesystem::create_directories(parent, error);
    if (error) throw EInOutError(parent.string() + ": " + error.message());
}

}  // namespace

TFilesRead::TFilesRead(const TGatheredFiles& gathered, const std::vector<std::string>& others) {
    const auto add = [this](bool standardInput, const std::string& path) {
        struct stat info {};
        // A file that cannot be looked at now fails its load; standard
        // input is what descriptor 0 is.
        const int rc = standardInput ? ::fstat(STDIN_FILENO, &info) : ::stat(path.c_str(), &info);
        if (rc == 0) identities_.insert({info.st_dev, info.st_ino});
    };
    for (std::size_t i = 0; i < gathered.Files.size(); ++i) {
        add(gathered.IsStandardInput(i), gathered.Files[i]);
    }
    for (const std::string& path : others) add(path == "-", path);
}

bool TFilesRead::Holds(const std::string& path) const {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && identities_.contains({info.st_dev, info.st_ino});
}

void MakeOutputFolder(const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) throw EInOutError(folder + ": " + error.message());
    if (!std::filesystem::is_directory(folder, error)) {
        throw EInOutError(folder + ": " + std::strerror(ENOTDIR));
    }
}

TStagedPicture::TStagedPicture(const std::string& path, const TPngPicture& picture,
                               const TPngLayoutWishes& wishes, const TPictureWriteRules& rules)
    : path_(path) {
    if (rules.Read != nullptr && rules.Read->Holds(path)) {
        throw EInOutError(path + ": is a file this run reads, and is never written over");
    }
    // Looked at first to spare the work; the rename into place is what
    // makes sure.
    struct stat info {};
    if (!rules.Force && ::lstat(path.c_str(), &info) == 0) throw EInOutError(path + kExistsText);
    MakeParentFolders(path);
    file_ = std::make_unique<TAtomicFile>(path, rules.Force ? TReplace::Allowed : TReplace::Never);
    try {
        WritePng(
            picture, ChoosePngLayout(picture, wishes),
            [this](const std::uint8_t* bytes, std::size_t size) { file_->Write(bytes, size); });
    } catch (const EPngEncodeError& e) {
        throw EInOutError(path + ": " + e.what());
    }
}

TStagedPicture::TStagedPicture(TStagedPicture&&) noexcept = default;
TStagedPicture& TStagedPicture::operator=(TStagedPicture&&) noexcept = default;
TStagedPicture::~TStagedPicture() = default;

void TStagedPicture::Commit() {
    try {
        file_->Commit();
    } catch (const EFileExists&) {
        throw EInOutError(path_ + kExistsText);
    }
}

}  // namespace tintora::cli
