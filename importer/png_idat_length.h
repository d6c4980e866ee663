#pragma once
// libspng stops inflating once it holds every scanline and passes over
// whatever follows, in the stream or after it. A picture whose image data
// hold more than it needs is no sound file, so the stream is measured here.
#include <cstdint>

#include "platform/byte_file.h"

namespace tintora {

// Bytes of filtered scanlines (filter bytes included) that a picture of
// this header needs, over all Adam7 passes when interlaced.
std::uint64_t PngScanlineBytes(std::uint32_t width, std::uint32_t height, int bitsPerPixel,
                               bool interlaced);

// Inflates the file's consecutive IDAT chunks without keeping the output
// and raises EPngDecodeError (naming the file) when the stream is not
// exactly `needed` bytes long or data follow the end of the stream.
void CheckIdatStreamLength(TByteFile& file, std::uint64_t needed);

}  // namespace tintora
