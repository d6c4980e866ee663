#pragma once
// "12/1000 files, 85.3 files/s" on standard error while a run over several
// files goes on, rewritten in place. Only on a terminal: a log file or a
// pipe never sees it.
#include <chrono>
#include <cstddef>

namespace tintora::cli {

class TProgressLine {
public:
    explicit TProgressLine(std::size_t total);
    ~TProgressLine() { Clear(); }
    TProgressLine(const TProgressLine&) = delete;
    TProgressLine& operator=(const TProgressLine&) = delete;

    void Done(std::size_t done);
    // Wipes the line, so that a message can be written in its place.
    void Clear();

private:
    using TClock = std::chrono::steady_clock;
    std::size_t total_;
    bool enabled_;
    bool shown_ = false;
    TClock::time_point started_;
    TClock::time_point lastShown_;
};

}  // namespace tintora::cli
