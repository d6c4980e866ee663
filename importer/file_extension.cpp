/*
 * Finds a file name's extension with one backward search for a dot or path separator.
 */
#include "importer/file_extension.h"

namespace tintora {

std::string ExtractFileExt(const std::string& FileName) {
    const std::size_t dot = FileName.find_last_of(".\\:/");
    if (dot == std::string::npos || FileName[dot] != '.') return {};
    return FileName.substr(dot);
}

}  // namespace tintora
