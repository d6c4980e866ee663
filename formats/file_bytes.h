#pragma once
#include <string>

#include "formats/format_report.h"

namespace tintora::formats {

// The whole file in memory, as the libraries read from memory: a file that
// cannot be opened or read raises EInOutError naming it.
TFileBytes ReadFileBytes(const std::string& path);

}  // namespace tintora::formats
