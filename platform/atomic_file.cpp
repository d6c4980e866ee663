#include "platform/atomic_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>

namespace tintora {

// The registry of live temporaries, for the signal handler.
//
// A slot is Free, Claimed (its owner is filling it in), Live (the handler
// may remove its file) or Held (the handler is removing it; the process is
// ending). The handler only ever moves Live to Held, so an owner that finds
// its slot Held when it lets go knows that the handler may still read the
// name and leaves the name's memory alone (the process ends a moment later).
//
// A temporary is created and registered with the stopping signals blocked
// on that thread and `creating` raised: the handler, on some other thread,
// waits until no creation is under way before it sweeps, so no temporary is
// ever made without the sweep seeing it. Once `stopping` is set, nothing
// new is created.
namespace {

// Every signal that ends a process by default and may be caught; those of a
// fault (SIGSEGV, SIGBUS, ...) are left alone, as the process is not sound.
constexpr int kStopSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,   SIGPIPE, SIGALRM,
                                SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF};
constexpr int kSlots = 2048;  // -j allows 1024 files at a time, each one temporary
enum : int { kFree, kClaimed, kLive, kHeld };

struct TSlot {
    std::atomic<int> State{kFree};
    std::atomic<const char*> Name{nullptr};
};

TSlot slots[kSlots];
std::atomic<bool> stopping{false};
std::atomic<int> creating{0};
std::atomic<unsigned long long> nextNumber{0};

void SweepAndEnd(int signal) {
    const int interrupted = errno;  // a handler leaves errno as it found it
    stopping.store(true);
    // A creation under way finishes in microseconds; one interrupted by
    // this very handler never will, and has not made its file yet.
    for (int waited = 0; creating.load() != 0 && waited < 200; ++waited) {
        const timespec millisecond{0, 1000000};
        ::nanosleep(&millisecond, nullptr);
    }
    for (TSlot& slot : slots) {
        int live = kLive;
        if (slot.State.compare_exchange_strong(live, kHeld)) ::unlink(slot.Name.load());
    }
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    ::sigemptyset(&plain.sa_mask);
    ::sigaction(signal, &plain, nullptr);
    // Delivered, and fatal, as soon as the handler returns.
    ::raise(signal);
    errno = interrupted;
}

// Blocks the stopping signals on this thread for its lifetime.
class TStopSignalsBlocked {
public:
    TStopSignalsBlocked() {
        sigset_t stop;
        ::sigemptyset(&stop);
        for (const int signal : kStopSignals) ::sigaddset(&stop, signal);
        ::pthread_sigmask(SIG_BLOCK, &stop, &previous_);
    }
    ~TStopSignalsBlocked() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    TStopSignalsBlocked(const TStopSignalsBlocked&) = delete;
    TStopSignalsBlocked& operator=(const TStopSignalsBlocked&) = delete;

private:
    sigset_t previous_;
};

int Register(const char* name) noexcept {
    for (int i = 0; i < kSlots; ++i) {
        int free = kFree;
        if (slots[i].State.compare_exchange_strong(free, kClaimed)) {
            slots[i].Name.store(name);
            slots[i].State.store(kLive);
            return i;
        }
    }
    return -1;  // more than the registry holds: written as well, only not swept
}

// False when the handler holds the slot and may still read its name.
bool Unregister(int slot) noexcept {
    if (slot < 0) return true;
    int live = kLive;
    return slots[slot].State.compare_exchange_strong(live, kFree);
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// ".NAME.PID.N.tmp" beside the final name: hidden from a listing, and far
// enough below NAME_MAX even for a final name of its full length.
std::string TemporaryName(const std::string& path) {
    const std::string folder = FolderOf(path);
    const std::string name = path.substr(folder.size()).substr(0, 200);
    return folder + "." + name + "." + std::to_string(::getpid()) + "." +
           std::to_string(nextNumber.fetch_add(1)) + ".tmp";
}

[[noreturn]] void Fail(const std::string& path, int error) {
    throw EInOutError(path + ": " + std::strerror(error));
}

}  // namespace

TAtomicFile::TAtomicFile(std::string path, TReplace replace)
    : path_(std::move(path)), replace_(replace) {
    const TStopSignalsBlocked blocked;
    creating.fetch_add(1);
    struct TCreationDone {
        ~TCreationDone() { creating.fetch_sub(1); }
    } done;
    if (stopping.load()) throw EInOutError(path_ + ": not written, the run is stopping");
    // The name is only ever ours: O_EXCL, and a leftover of another process
    // that had our number passes to the next name.
    for (int attempt = 0; fd_ < 0; ++attempt) {
        temporary_ = TemporaryName(path_);
        fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd_ < 0 && (errno != EEXIST || attempt == 100)) Fail(path_, errno);
    }
    sweepName_ = std::make_unique<char[]>(temporary_.size() + 1);
    std::memcpy(sweepName_.get(), temporary_.c_str(), temporary_.size() + 1);
    slot_ = Register(sweepName_.get());
}

TAtomicFile::~TAtomicFile() {
    if (!committed_) Discard();
}

void TAtomicFile::Discard() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    ::unlink(temporary_.c_str());
    LetGoOfSlot();
}

void TAtomicFile::LetGoOfSlot() noexcept {
    // Held by the handler, which may read the name still: the name stays,
    // and the process ends a moment later.
    if (!Unregister(slot_)) static_cast<void>(sweepName_.release());
    slot_ = -1;
}

void TAtomicFile::Write(const void* data, std::size_t size) {
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd_, at, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            Fail(path_, errno);
        }
        at += written;
        size -= static_cast<std::size_t>(written);
    }
}

void TAtomicFile::Commit() {
    try {
        MoveIntoPlace();
    } catch (...) {
        // Whatever went wrong, the temporary goes now, not with the object.
        Discard();
        throw;
    }
    committed_ = true;
    LetGoOfSlot();
}

void TAtomicFile::MoveIntoPlace() {
    // Without the flush a crash soon after the rename could leave the name
    // on an empty file on some file systems (ext4 with delayed allocation).
    if (::fdatasync(fd_) != 0) Fail(path_, errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) Fail(path_, errno);
    if (replace_ == TReplace::Allowed) {
        if (::rename(temporary_.c_str(), path_.c_str()) != 0) Fail(path_, errno);
        return;
    }
    if (::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, path_.c_str(), RENAME_NOREPLACE) == 0) {
        return;
    }
    if (errno == EEXIST) throw EFileExists(path_);
    if (errno != EINVAL && errno != ENOSYS) Fail(path_, errno);
    // A file system without the no-replace rename: a hard link is made only
    // where no name is, which is the same promise.
    if (::link(temporary_.c_str(), path_.c_str()) != 0) {
        if (errno == EEXIST) throw EFileExists(path_);
        Fail(path_, errno);
    }
    ::unlink(temporary_.c_str());
}

void RemoveTemporariesWhenStopped() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (const int signal : kStopSignals) {
            struct sigaction current {};
            // A signal ignored, or taken by a handler of someone else's (a
            // profiler's SIGPROF), is left as it is.
            if (::sigaction(signal, nullptr, &current) != 0 ||
                (current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) {
                continue;
            }
            struct sigaction sweep {};
            sweep.sa_handler = SweepAndEnd;
            ::sigemptyset(&sweep.sa_mask);
            for (const int other : kStopSignals) ::sigaddset(&sweep.sa_mask, other);
            ::sigaction(signal, &sweep, nullptr);
        }
    });
}

}  // namespace tintora
