#pragma once
// The pictures the tool writes (an overlay of strays, a mended mask): PNG
// files written atomically at their output paths, never over a picture the
// run reads, and over another existing file only when asked.
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

#include "cli/datasets/file_gathering.h"
#include "formats/png/png_writer.h"
#include "platform/atomic_file.h"

namespace tintora::cli {

// The files a run reads, by device and inode: a path that names one of
// them, through a link or another spelling too, is never written. Others
// are the files read beside the pictures (the allowed colours, the lists),
// "-" for standard input.
class TFilesRead {
public:
    TFilesRead(const TGatheredFiles& gathered, const std::vector<std::string>& others);
    bool Holds(const std::string& path) const;

private:
    std::set<std::pair<dev_t, ino_t>> identities_;
};

struct TPictureWriteRules {
    const TFilesRead* Read = nullptr;  // the run's own pictures, never written over
    bool Force = false;                // an existing file (not one read) is written over
};

// Makes the folder (and its parents) when it is missing. Raises EInOutError
// naming it when it cannot, or when it is no folder.
void MakeOutputFolder(const std::string& folder);

// A picture written whole under a temporary name beside path, the folders
// between the output folder and it made as needed; Commit puts it in place,
// and a staged picture dropped without it leaves nothing. Both raise
// EInOutError with a message that names path and says what is wrong: the
// file is one the run reads, exists already (without Force), cannot be
// written, or the picture cannot be a PNG (no pixels).
class TStagedPicture {
public:
    TStagedPicture(const std::string& path, const TPngPicture& picture,
                   const TPngLayoutWishes& wishes, const TPictureWriteRules& rules);
    TStagedPicture(TStagedPicture&&) noexcept;
    TStagedPicture& operator=(TStagedPicture&&) noexcept;
    ~TStagedPicture();

    void Commit();
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    std::unique_ptr<TAtomicFile> file_;
};

// Runs step, which makes or commits staged. Whatever it raises, the
// picture is dropped (leaving nothing) and error says why, naming path for
// want of memory; the run goes on with its next file.
template <class Step>
void TryStaging(const std::string& path, std::optional<TStagedPicture>& staged, std::string& error,
                const Step& step) {
    try {
        step();
    } catch (const std::bad_alloc&) {
        staged.reset();
        error = path + ": not written: out of memory";
    } catch (const std::exception& e) {
        staged.reset();
        error = e.what();
    }
}

}  // namespace tintora::cli
