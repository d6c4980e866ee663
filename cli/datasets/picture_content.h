#pragma once
// Whether a file's first bytes are those of a picture the tool reads: the
// content decides, never the name. The one place that knows the signatures
// for the folder walk.
#include <cstddef>
#include <string>

#include "formats/sniff.h"

namespace tintora::cli {

// Bytes from the start of a file that are enough to decide.
inline constexpr std::size_t kPictureProbeBytes = formats::kSniffBytes;

// Any format the tool reads (the importer's and the libraries'), as the
// loader itself decides.
inline bool IsPictureContent(const unsigned char* bytes, std::size_t size) {
    return formats::SniffContent(bytes, size) != formats::TContentFormat::Unknown;
}

}  // namespace tintora::cli
