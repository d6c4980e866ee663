#include "cli/standard_output.h"

#include <cstdio>

namespace tintora::cli {

bool WriteStandardOutput(const std::string& text) {
    const std::size_t written = std::fwrite(text.data(), 1, text.size(), stdout);
    const bool flushed = std::fflush(stdout) == 0;
    if (written == text.size() && flushed) return true;
    std::fprintf(stderr, "tintora-cli: cannot write to standard output\n");
    return false;
}

}  // namespace tintora::cli
