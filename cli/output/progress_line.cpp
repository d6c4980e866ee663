#include "cli/output/progress_line.h"

#include <unistd.h>

#include <cstdio>

namespace tintora::cli {

TProgressLine::TProgressLine(std::size_t total)
    : total_(total),
      enabled_(total > 1 && ::isatty(STDERR_FILENO) == 1),
      started_(TClock::now()),
      lastShown_(started_) {}

void TProgressLine::Done(std::size_t done) {
    if (!enabled_) return;
    const TClock::time_point now = TClock::now();
    // A few updates a second are enough to read and cost nothing.
    if (done != total_ && now - lastShown_ < std::chrono::milliseconds(100)) return;
    lastShown_ = now;
    const double seconds = std::chrono::duration<double>(now - started_).count();
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0.0;
    std::fprintf(stderr, "\r\033[K%zu/%zu files, %.1f files/s", done, total_, rate);
    std::fflush(stderr);
    shown_ = true;
}

void TProgressLine::Clear() {
    if (!shown_) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    shown_ = false;
}

}  // namespace tintora::cli
