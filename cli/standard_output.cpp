#include "cli/standard_output.h"

#include <cstdio>

namespace tintora::cli {

void BufferStandardOutput() { std::setvbuf(stdout, nullptr, _IOFBF, std::size_t{1} << 20); }

void WriteStandardOutput(const char* data, std::size_t size) { std::fwrite(data, 1, size, stdout); }

TTextSink StandardOutputSink() {
    return [](const char* data, std::size_t size) { WriteStandardOutput(data, size); };
}

bool FinishStandardOutput() {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
    std::fprintf(stderr, "tintora-cli: cannot write to standard output\n");
    return false;
}

}  // namespace tintora::cli
