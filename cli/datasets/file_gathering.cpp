#include "cli/datasets/file_gathering.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <set>
#include <utility>

#include "cli/commands/exit_codes.h"
#include "cli/datasets/picture_content.h"
#include "cli/text/descriptor_text.h"
#include "platform/descriptor_read.h"
#include "platform/exceptions.h"
#include "platform/read_open.h"

namespace tintora::cli {

namespace {

struct TCloseDir {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

void AddProblem(TGatheredFiles& into, const std::string& path, const std::string& message) {
    into.Problems.push_back({path, message, kExitUnreadable});
}

std::string Joined(const std::string& folder, const char* name) {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

// What an entry is, without following a link; DT_UNKNOWN (some file
// systems never fill it in) asks the file system.
unsigned char EntryType(DIR* dir, const dirent& entry) {
    if (entry.d_type != DT_UNKNOWN) return entry.d_type;
    struct stat info {};
    if (::fstatat(::dirfd(dir), entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) return DT_UNKNOWN;
    if (S_ISDIR(info.st_mode)) return DT_DIR;
    if (S_ISREG(info.st_mode)) return DT_REG;
    if (S_ISLNK(info.st_mode)) return DT_LNK;
    return DT_UNKNOWN;
}

// One folder's entries: files to probe go to candidates, folders to
// pending. A link is followed only to see whether it leads to a file.
void ListFolder(const std::string& folder, std::vector<std::string>& pending,
                std::vector<std::string>& candidates, TGatheredFiles& into) {
    std::unique_ptr<DIR, TCloseDir> dir(::opendir(folder.c_str()));
    if (!dir) {
        AddProblem(into, folder, std::string("Cannot read folder: ") + std::strerror(errno));
        return;
    }
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (entry == nullptr) {
            if (errno != 0) {
                AddProblem(into, folder,
                           std::string("Cannot read folder: ") + std::strerror(errno));
            }
            return;
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = Joined(folder, entry->d_name);
        switch (EntryType(dir.get(), *entry)) {
            case DT_DIR:
                pending.push_back(path);
                break;
            case DT_REG:
                candidates.push_back(path);
                break;
            case DT_LNK: {
                struct stat target {};
                if (::stat(path.c_str(), &target) != 0) {
                    AddProblem(into, path,
                               std::string("Symbolic link leads nowhere: ") + std::strerror(errno));
                } else if (S_ISREG(target.st_mode)) {
                    candidates.push_back(path);
                }
                break;
            }
            default:
                break;
        }
    }
}

// The first bytes of a file and which file it is (device, inode); false
// with a problem kept when it cannot be read.
bool Probe(const std::string& path, unsigned char* bytes, std::size_t& size,
           std::pair<dev_t, ino_t>& identity, TGatheredFiles& into) {
    int fd = -1;
    try {
        fd = OpenRegularFileForReading(path);
    } catch (const EFileOpenError& e) {
        AddProblem(into, path, e.Reason());  // the line names the path already
        return false;
    } catch (const EInOutError& e) {
        AddProblem(into, path, e.what());
        return false;
    }
    const TDescriptorCloser closer(fd);
    struct stat info {};
    if (::fstat(fd, &info) == 0) identity = {info.st_dev, info.st_ino};
    try {
        size = ReadUpTo(fd, bytes, kPictureProbeBytes, "file");
    } catch (const EInOutError& e) {
        AddProblem(into, path, e.what());
        return false;
    }
    return true;
}

}  // namespace

void WalkFolder(const std::string& folder, const TContentTest& isWanted, TGatheredFiles& into) {
    // A stack of folders rather than recursion: a deep tree cannot run the
    // thread out of stack.
    std::vector<std::string> pending{folder};
    std::vector<std::string> candidates;
    while (!pending.empty()) {
        const std::string next = std::move(pending.back());
        pending.pop_back();
        ListFolder(next, pending, candidates, into);
    }
    // std::string compares as unsigned bytes: the order of the whole paths,
    // whatever the locale and whatever bytes the names hold.
    std::sort(candidates.begin(), candidates.end());
    // A file reached both by its own name and through a link (or through
    // two links) is one file: counted once, under the first path in order.
    std::set<std::pair<dev_t, ino_t>> seen;
    const std::size_t prefix = Joined(folder, "").size();
    unsigned char bytes[kPictureProbeBytes];
    for (const std::string& path : candidates) {
        std::size_t size = 0;
        std::pair<dev_t, ino_t> identity{};
        if (!Probe(path, bytes, size, identity, into) || !isWanted(bytes, size)) continue;
        if (seen.insert(identity).second) into.Add(path, prefix);
    }
}

void KeepWanted(const std::vector<std::string>& names, const TContentTest& isWanted,
                TGatheredFiles& into) {
    unsigned char bytes[kPictureProbeBytes];
    for (const std::string& path : names) {
        std::size_t size = 0;
        std::pair<dev_t, ino_t> identity{};
        if (Probe(path, bytes, size, identity, into) && isWanted(bytes, size)) {
            into.Add(path);
        }
    }
}

std::vector<std::string> SplitFileList(const std::string& text, bool nulSeparated) {
    const char separator = nulSeparated ? '\0' : '\n';
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string::npos) end = text.size();
        if (end > start) names.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

std::string ReadFileList(const std::string& list) {
    const bool standardInput = list == "-";
    // The message goes after the list's name, so it does not name it again.
    const int fd = standardInput ? STDIN_FILENO : ::open(list.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw EInOutError(std::string("Cannot open the file list: ") + std::strerror(errno));
    const TDescriptorCloser closer(standardInput ? -1 : fd);
    return ReadToEnd(fd, standardInput ? "the file list on standard input" : "the file list");
}

}  // namespace tintora::cli
