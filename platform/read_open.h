#pragma once
// Opens a path for reading without ever blocking on it. Only regular files
// pass: a folder, a named pipe, a device or a socket raises EInOutError with
// a message naming the path, as does any failure of the open itself.
#include <string>

#include "platform/exceptions.h"

namespace tintora {

// Why a path could not be opened for reading: the message names the path,
// Reason() is the system's reason alone ("No such file or directory",
// "Not a regular file (a named pipe)"), for a line that names it already.
class EFileOpenError : public EInOutError {
public:
    EFileOpenError(const std::string& path, const std::string& reason)
        : EInOutError("Cannot open file \"" + path + "\". " + reason), reason_(reason) {}
    const std::string& Reason() const { return reason_; }

private:
    std::string reason_;
};

// Answers a descriptor in blocking mode, opened read-only and close-on-exec;
// the caller owns it.
int OpenRegularFileForReading(const std::string& path);

// What a file of this mode is, for a refusal ("Is a directory", "Not a
// regular file (a named pipe)", ...); empty for a regular file.
std::string NonRegularFileKind(unsigned mode);

}  // namespace tintora
