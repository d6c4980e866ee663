#pragma once
#include <string>

namespace tintora {

// The text from the last "." of the file name, dot included; empty when the
// name has none. A dot before the last "/", "\" or ":" belongs to a folder
// and does not count.
std::string ExtractFileExt(const std::string& FileName);

}  // namespace tintora
