#pragma once
// Whether a file's first bytes are those of a picture the tool reads: the
// content decides, never the name. The one place that knows the signatures
// for the folder walk and for a picture on standard input.
#include <cstddef>
#include <string>

#include "formats/sniff.h"

namespace tintora::cli {

// Bytes from the start of a file that are enough to decide.
inline constexpr std::size_t kPictureProbeBytes = formats::kSniffBytes;

// The name extension of the importer's formats (".bmp", ".png", ".xbm") for
// this content, or empty; the copy of standard input is named with it.
std::string PictureExtensionOf(const unsigned char* bytes, std::size_t size);

// Any format the tool reads (the importer's and the libraries'), as the
// loader itself decides.
inline bool IsPictureContent(const unsigned char* bytes, std::size_t size) {
    return formats::SniffContent(bytes, size) != formats::TContentFormat::Unknown;
}

}  // namespace tintora::cli
