#pragma once
// Whether a file's first bytes are those of a picture the tool reads: the
// content decides, never the name. The one place that knows the signatures
// for the folder walk and for a picture on standard input.
#include <cstddef>
#include <string>

namespace tintora::cli {

// Bytes from the start of a file that are enough to decide.
inline constexpr std::size_t kPictureProbeBytes = 256;

// The name extension under which the importer reads this content (".bmp",
// ".png", ".xbm"), or empty when it is no picture the tool reads.
std::string PictureExtensionOf(const unsigned char* bytes, std::size_t size);

inline bool IsPictureContent(const unsigned char* bytes, std::size_t size) {
    return !PictureExtensionOf(bytes, size).empty();
}

}  // namespace tintora::cli
