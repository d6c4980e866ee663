#pragma once
// Opens a path for reading without ever blocking on it. Only regular files
// pass: a folder, a named pipe, a device or a socket raises EInOutError with
// a message naming the path, as does any failure of the open itself.
#include <string>

namespace tintora {

// Answers a descriptor in blocking mode, opened read-only and close-on-exec;
// the caller owns it.
int OpenRegularFileForReading(const std::string& path);

// What a file of this mode is, for a refusal ("Is a directory", ...); empty
// for a regular file.
std::string NonRegularFileKind(unsigned mode);

}  // namespace tintora
