#pragma once
// A colour's fields as the tables of a set write them, at either depth:
// its channels (an 8-bit word's bytes, a 16-bit word's samples) and its hex,
// #RRGGBB or #RRRRGGGGBBBB, with alpha last (#RRGGBBAA, #RRRRGGGGBBBBAAAA)
// when asked for, as the listings write them.
#include <cstdint>
#include <string>

#include "common/pixmap.h"
#include "common/wide_pixmap.h"

namespace tintora::cli {

struct TColourChannels {
    std::uint32_t Red;
    std::uint32_t Green;
    std::uint32_t Blue;
    std::uint32_t Alpha;
};

inline TColourChannels ChannelsOf(TPixel colour) {
    return {PixelRed(colour), PixelGreen(colour), PixelBlue(colour), PixelAlpha(colour)};
}
inline TColourChannels ChannelsOf(TWidePixel colour) {
    return {WideRed(colour), WideGreen(colour), WideBlue(colour), WideAlpha(colour)};
}

void AppendHex(std::string& text, TPixel colour, bool alpha);
void AppendHex(std::string& text, TWidePixel colour, bool alpha);

}  // namespace tintora::cli
