#pragma once
// How a TIFF directory's samples become pixel words, apart from libtiff, so
// that the rules can be read (and tested) in one place:
//   - every sample is first brought to 8 bits: v for 8 bits, round(v / 257)
//     = (v x 255 + 32895) >> 16 for 16 bits (as the PNG path does), and
//     round(v x 255 / (2^n - 1)) for other depths; a palette index stays as
//     it is;
//   - grey (black or white is zero), palette, RGB, and CMYK as ink amounts:
//     R = (255 - C) x (255 - K) / 255 rounded, and so on;
//   - a palette's 16-bit colour map entry v is v >> 8, as libtiff's RGBA
//     interface reads it: writers store an 8-bit value either as v x 256 or
//     as v x 257, and both come back; a map whose entries all lie below 256
//     is taken as 8-bit, as some writers store it;
//   - an alpha sample, associated or unassociated, is kept beside the colour
//     samples as stored: associated colours are not divided back out, and
//     unassociated ones are not multiplied in.
// Kept at 16 bits (TiffWidePixel), a sample of 16 bits is taken as stored,
// one of 9 to 15 bits is scaled by round(v x 65535 / (2^n - 1)), and one of
// 8 bits or fewer is its 8-bit value x 257, as is a palette's colour (its
// map read as above); CMYK of more than 8 bits is R = (65535 - C) x
// (65535 - K) / 65535 rounded, and so on.
#include <cstdint>
#include <string>

#include "common/pixmap.h"
#include "common/wide_pixmap.h"

namespace tintora::formats {

enum class TTiffColour : std::uint8_t { MinIsWhite, MinIsBlack, Palette, Rgb, Cmyk };

struct TTiffPixelRule {
    TTiffColour Colour = TTiffColour::MinIsBlack;
    int BitsPerSample = 8;
    int ColourSamples = 1;  // 1, 3 or 4
    bool HasAlpha = false;  // the sample after the colour samples
    // Palette only: 2^BitsPerSample entries each.
    const std::uint16_t* Red = nullptr;
    const std::uint16_t* Green = nullptr;
    const std::uint16_t* Blue = nullptr;
    bool EightBitMap = false;

    int UsedSamples() const { return ColourSamples + (HasAlpha ? 1 : 0); }
    // Whether the colour samples are wider than 8 bits: a palette's index
    // is no colour sample.
    bool WideSamples() const { return BitsPerSample > 8 && Colour != TTiffColour::Palette; }
};

// A sample of `bits` bits, the index-th in a row packed most significant
// bit first; 16-bit samples in host order, as libtiff hands them over.
std::uint32_t PackedSample(const std::uint8_t* row, std::size_t index, int bits);

// A sample brought to 8 bits by the rule above.
std::uint8_t SampleTo8Bits(std::uint32_t value, int bits);

// A sample brought to 16 bits by the rule above.
std::uint16_t SampleTo16Bits(std::uint32_t value, int bits);

// The pixel of the used samples, raw as read (palette index, or samples of
// BitsPerSample bits).
TPixel TiffPixel(const TTiffPixelRule& rule, const std::uint32_t* samples);
// The same at 16 bits a sample.
TWidePixel TiffWidePixel(const TTiffPixelRule& rule, const std::uint32_t* samples);

// Whether the colour map's entries all lie below 256.
bool IsEightBitColourMap(const std::uint16_t* red, const std::uint16_t* green,
                         const std::uint16_t* blue, std::size_t entries);

}  // namespace tintora::formats
