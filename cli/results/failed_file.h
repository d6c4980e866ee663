#pragma once
// A file of a set that was not counted, as results record it: its name, the
// exit status its failure called for, and the words standard error gave.
#include <string>

namespace tintora::cli {

struct TFailedFile {
    std::string File;
    int Status = 0;
    std::string Message;
    friend bool operator==(const TFailedFile&, const TFailedFile&) = default;
};

}  // namespace tintora::cli
