#pragma once
// Decoders of one stored bitmap line into pixel words, one per bit depth.
// Each reads exactly BmpLineBytesDecoded(...) bytes of `line` and writes
// `width` words of `row`.
#include <cstdint>

#include "common/pixmap.h"
#include "importer/bmp_structs.h"

namespace tintora {

struct TBmpChannelMasks {
    std::uint32_t Red = 0;
    std::uint32_t Green = 0;
    std::uint32_t Blue = 0;
    std::uint32_t Alpha = 0;
    bool HasAlpha = false;  // only version-4 and version-5 headers carry an alpha mask
};

// floor((value AND mask) x 255 / mask), the product formed in 64 bits. A
// channel whose mask is 0 is absent from the file and reads as 0.
std::uint8_t ScaleMaskedChannel(std::uint32_t value, std::uint32_t mask);
TPixel DecodeMaskedPixel(std::uint32_t value, const TBmpChannelMasks& masks);

inline TPixel BmpPaletteColour(const TRGBQuad& entry) {
    return MakePixel(entry.rgbRed, entry.rgbGreen, entry.rgbBlue, 255);
}

// None of them touches the importer: they are given the colour table or the
// masks they read, so that helper threads may run them side by side.
void DecodeIndexed1Row(const TRGBQuad* palette, const std::uint8_t* line, TPixel* row,
                       std::int64_t width);
void DecodeIndexed4Row(const TRGBQuad* palette, const std::uint8_t* line, TPixel* row,
                       std::int64_t width);
void DecodeIndexed8Row(const TRGBQuad* palette, const std::uint8_t* line, TPixel* row,
                       std::int64_t width);
void DecodeBgr24Row(const std::uint8_t* line, TPixel* row, std::int64_t width);
void DecodeMasked16Row(const TBmpChannelMasks& masks, const std::uint8_t* line, TPixel* row,
                       std::int64_t width);
void DecodeMasked32Row(const TBmpChannelMasks& masks, const std::uint8_t* line, TPixel* row,
                       std::int64_t width);

}  // namespace tintora
