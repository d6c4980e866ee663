#pragma once
// Everything the tool prints on standard output goes through one large
// stdio buffer: millions of lines cost a few dozen system calls.
#include <string>

#include "analysis/colour_tally.h"

namespace tintora::cli {

// Gives standard output a buffer of 1 MiB; call before anything is written.
void BufferStandardOutput();
// Appends to standard output.
void WriteStandardOutput(const char* data, std::size_t size);
inline void WriteStandardOutput(const std::string& text) {
    WriteStandardOutput(text.data(), text.size());
}
TTextSink StandardOutputSink();
// Flushes; false (and a message on standard error) when anything failed.
bool FinishStandardOutput();

}  // namespace tintora::cli
