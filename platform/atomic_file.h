#pragma once
// A file that appears whole or not at all. It is written under a temporary
// name in the folder of its final name (created with O_EXCL, so two writers
// never share one) and renamed into place by Commit; until then nothing is
// at the final name, and a file dropped without Commit, or whose writing
// raised, takes its temporary with it.
//
// A run stopped by a signal (see RemoveTemporariesWhenStopped) leaves no
// temporary either: only a SIGKILL or a crash of the machine can.
#include <cstddef>
#include <memory>
#include <string>

#include "platform/exceptions.h"

namespace tintora {

// The final name was taken when Commit came to it, and replacing was not
// allowed; the temporary is gone.
class EFileExists : public EInOutError {
public:
    explicit EFileExists(const std::string& path)
        : EInOutError(path + ": the file exists already"), path_(path) {}
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

enum class TReplace { Never, Allowed };

class TAtomicFile {
public:
    // Creates the temporary beside path; the folder must exist. Raises
    // EInOutError naming path when it cannot.
    TAtomicFile(std::string path, TReplace replace);
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    // Every byte, or EInOutError naming the final path (a full disk, say).
    void Write(const void* data, std::size_t size);
    // Flushes the bytes to the disk and gives the file its final name:
    // after a crash of the machine the name holds the whole file, never an
    // empty one. With TReplace::Never a file at that name (made meanwhile
    // too) is kept and EFileExists raised. Called once; when it raises,
    // the temporary is gone.
    void Commit();

    const std::string& Path() const { return path_; }
    const std::string& TemporaryPath() const { return temporary_; }

private:
    void MoveIntoPlace();
    void Discard() noexcept;
    void LetGoOfSlot() noexcept;

    std::string path_;
    std::string temporary_;
    std::unique_ptr<char[]> sweepName_;  // what the signal handler removes
    TReplace replace_;
    int fd_ = -1;
    int slot_ = -1;  // in the registry of temporaries a stopping signal removes
    bool committed_ = false;
};

// From now on SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGPIPE first remove the
// temporaries of every TAtomicFile not yet committed, then end the process
// as they would have; a signal ignored when this is called stays ignored.
// Once per process, before the first TAtomicFile; more calls do nothing.
void RemoveTemporariesWhenStopped();

}  // namespace tintora
