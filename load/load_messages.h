#pragma once
// The words put around what a load reported: a short read, and a message
// with the file's name taken out for a line that names it already.
#include <string>

#include "importer/short_read.h"

namespace tintora::load {

// What a file that ended early left out, e.g. "the file ends after 1,200
// of 3,000 pixel rows; the missing pixels are counted as black".
std::string ShortReadText(const TShortRead& shortRead);

// An error message of the platform or a reader with the file's name taken
// out, for a line that names the file already: `Cannot open file "a.png".
// No such file` becomes `Cannot open the file. No such file`.
std::string WithoutFileName(const std::string& message, const std::string& file);

// Digits in groups of three: 1200 becomes "1,200".
std::string GroupedNumber(std::uint64_t value);

}  // namespace tintora::load
