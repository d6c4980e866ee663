#pragma once
#include <string>

namespace tintora::cli {

// Writes the whole text to standard output in one buffered write, so that
// millions of lines cost one system call, not one each. False on failure.
bool WriteStandardOutput(const std::string& text);

}  // namespace tintora::cli
