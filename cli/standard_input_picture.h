#pragma once
// A picture given as "-": standard input, which may be a pipe, is copied
// to a temporary file that the importer reads like any other, and which
// goes with the object. The file's name ends in the extension its content
// calls for, so the content decides the reader here too.
#include <string>

namespace tintora::cli {

// The name under which standard input is given and reported.
inline constexpr const char* kStandardInputName = "-";

class TStandardInputCopy {
public:
    // Raises EInOutError when standard input cannot be read, and Exception
    // when the temporary file cannot be written.
    TStandardInputCopy();
    ~TStandardInputCopy();
    TStandardInputCopy(const TStandardInputCopy&) = delete;
    TStandardInputCopy& operator=(const TStandardInputCopy&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// text with every mention of the copy's path replaced by "-", so that a
// message names what the user gave.
std::string NamedAsGiven(std::string text, const std::string& copyPath);

}  // namespace tintora::cli
