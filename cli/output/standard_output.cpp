#include "cli/output/standard_output.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace tintora::cli {

namespace {

constexpr std::size_t kBufferBytes = std::size_t{1} << 20;

// The pending bytes, and the first write error (0: none yet). Only the
// calling thread of a run writes to standard output.
struct TOutputState {
    std::vector<char> pending;
    int error = 0;
    bool reported = false;
    int terminal = -1;  // unknown until asked
};

TOutputState& State() {
    static TOutputState state;
    return state;
}

bool OnTerminal() {
    TOutputState& s = State();
    if (s.terminal < 0) s.terminal = ::isatty(STDOUT_FILENO) == 1 ? 1 : 0;
    return s.terminal == 1;
}

// Writes the first `count` pending bytes and drops them from the buffer.
// After a failure nothing more is written; the bytes are dropped all the same.
void WriteOut(std::size_t count) {
    TOutputState& s = State();
    const char* data = s.pending.data();
    std::size_t left = count;
    while (left > 0 && s.error == 0) {
        const ssize_t written = ::write(STDOUT_FILENO, data, left);
        if (written < 0) {
            if (errno != EINTR) s.error = errno;
            continue;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    s.pending.erase(s.pending.begin(), s.pending.begin() + static_cast<std::ptrdiff_t>(count));
}

// Bytes up to and including the last line break held; 0 when none.
std::size_t CompleteLineBytes() {
    const std::vector<char>& pending = State().pending;
    for (std::size_t i = pending.size(); i > 0; --i) {
        if (pending[i - 1] == '\n') return i;
    }
    return 0;
}

bool ReportFailure(const char* what, int error) {
    TOutputState& s = State();
    if (s.reported) return false;
    s.reported = true;
    std::fprintf(stderr, "tintora-cli: cannot write to %s: %s\n", what, std::strerror(error));
    return false;
}

}  // namespace

void GuardStandardDescriptors() {
    for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // open() takes the lowest free descriptor, which is this one when
        // every lower one is open; otherwise it is moved there.
        const int opened = ::open("/dev/null", O_RDONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

void WriteStandardOutput(const char* data, std::size_t size) {
    TOutputState& s = State();
    if (s.error != 0) return;
    if (s.pending.capacity() < kBufferBytes) s.pending.reserve(kBufferBytes);
    s.pending.insert(s.pending.end(), data, data + size);
    if (s.pending.size() < kBufferBytes) return;
    // Full: out with the whole lines. A single line longer than the buffer
    // has to go as it is.
    const std::size_t whole = CompleteLineBytes();
    WriteOut(whole != 0 ? whole : s.pending.size());
}

TTextSink StandardOutputSink() {
    return [](const char* data, std::size_t size) { WriteStandardOutput(data, size); };
}

void SettleStandardOutput() {
    if (State().error != 0) return;
    if (OnTerminal()) {
        if (const std::size_t whole = CompleteLineBytes()) WriteOut(whole);
        return;
    }
    // A pipe with no reader left polls as an error at once; asking costs
    // one system call and no bytes.
    pollfd out{STDOUT_FILENO, 0, 0};
    if (::poll(&out, 1, 0) == 1 && (out.revents & POLLERR) != 0) FlushStandardOutput();
}

void FlushStandardOutput() { WriteOut(State().pending.size()); }

bool StandardOutputFailed() { return State().error != 0; }

bool FinishStandardOutput() {
    FlushStandardOutput();
    const int error = State().error;
    if (error == 0) return true;
    return ReportFailure("standard output", error);
}

}  // namespace tintora::cli
