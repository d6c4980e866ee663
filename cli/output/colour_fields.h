#pragma once
// A colour's fields as every listing, report and table writes them, at
// either depth: its channels (an 8-bit word's bytes, a 16-bit word's
// samples) and its hex, #RRGGBB or #RRRRGGGGBBBB, with alpha last
// (#RRGGBBAA, #RRRRGGGGBBBBAAAA) when asked for.
#include <cstddef>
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

// The longest hex, #RRRRGGGGBBBBAAAA.
inline constexpr std::size_t kMostHexCharacters = 17;

inline constexpr char kHexDigits[] = "0123456789ABCDEF";

// Writes the hex at out, which has room for kMostHexCharacters, and answers
// the characters written. Words hold alpha above red; it is written last.
// Inline, its size known where alpha is: a listing writes one per colour.
inline std::size_t PutHex(char* out, TPixel colour, bool alpha) {
    out[0] = '#';
    for (int i = 0; i < 6; ++i) out[1 + i] = kHexDigits[(colour >> (20 - 4 * i)) & 0xFu];
    if (!alpha) return 7;
    out[7] = kHexDigits[colour >> 28];
    out[8] = kHexDigits[(colour >> 24) & 0xFu];
    return 9;
}
inline std::size_t PutHex(char* out, TWidePixel colour, bool alpha) {
    out[0] = '#';
    for (int i = 0; i < 12; ++i) out[1 + i] = kHexDigits[(colour >> (44 - 4 * i)) & 0xFu];
    if (!alpha) return 13;
    for (int i = 0; i < 4; ++i) out[13 + i] = kHexDigits[(colour >> (60 - 4 * i)) & 0xFu];
    return 17;
}

void AppendHex(std::string& text, TPixel colour, bool alpha);
void AppendHex(std::string& text, TWidePixel colour, bool alpha);

std::string HexText(TPixel colour, bool alpha = false);
std::string HexText(TWidePixel colour, bool alpha = false);

}  // namespace tintora::cli
