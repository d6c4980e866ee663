#pragma once
// Whether a path can be read as a picture at all, asked before any reader
// sees it: whatever its name says, a folder, a named pipe, a device or a
// missing file is no picture, and the system's reason says why. A check of
// what the file holds belongs after this one.
#include <optional>
#include <string>

namespace tintora::cli {

// Nothing when the path names a regular file that can be opened for
// reading; otherwise the reason, in the system's words where it has them
// ("No such file or directory", "Is a directory", "Permission denied").
// Never blocks: a named pipe is told by its kind, never opened.
std::optional<std::string> UnopenableBecause(const std::string& path);

}  // namespace tintora::cli
