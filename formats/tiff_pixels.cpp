#include "formats/tiff_pixels.h"

#include <cstring>

namespace tintora::formats {

std::uint32_t PackedSample(const std::uint8_t* row, std::size_t index, int bits) {
    if (bits == 8) return row[index];
    if (bits == 16) {
        std::uint16_t value;
        std::memcpy(&value, row + 2 * index, 2);
        return value;
    }
    const std::size_t firstBit = index * static_cast<std::size_t>(bits);
    std::uint32_t value = 0;
    for (int b = 0; b < bits; ++b) {
        const std::size_t at = firstBit + static_cast<std::size_t>(b);
        value = (value << 1) | ((row[at >> 3] >> (7 - (at & 7))) & 1u);
    }
    return value;
}

std::uint8_t SampleTo8Bits(std::uint32_t value, int bits) {
    if (bits == 8) return static_cast<std::uint8_t>(value);
    if (bits == 16) return ReduceSample16(static_cast<std::uint16_t>(value));
    const std::uint32_t max = (std::uint32_t{1} << bits) - 1;
    return static_cast<std::uint8_t>((value * 255 * 2 + max) / (2 * max));
}

std::uint16_t SampleTo16Bits(std::uint32_t value, int bits) {
    if (bits <= 8) return static_cast<std::uint16_t>(SampleTo8Bits(value, bits) * 257u);
    if (bits == 16) return static_cast<std::uint16_t>(value);
    const std::uint64_t max = (std::uint64_t{1} << bits) - 1;
    return static_cast<std::uint16_t>((value * std::uint64_t{65535} * 2 + max) / (2 * max));
}

namespace {

std::uint8_t MapEntry(const TTiffPixelRule& rule, std::uint16_t entry) {
    return static_cast<std::uint8_t>(rule.EightBitMap ? entry : entry >> 8);
}

std::uint8_t Ink(std::uint8_t ink, std::uint8_t black) {
    return static_cast<std::uint8_t>(((255u - ink) * (255u - black) + 127) / 255);
}

std::uint16_t Ink16(std::uint16_t ink, std::uint16_t black) {
    return static_cast<std::uint16_t>(
        ((65535u - std::uint64_t{ink}) * (65535u - std::uint64_t{black}) + 32767) / 65535);
}

}  // namespace

TPixel TiffPixel(const TTiffPixelRule& rule, const std::uint32_t* samples) {
    const int bits = rule.BitsPerSample;
    const std::uint8_t alpha =
        rule.HasAlpha ? SampleTo8Bits(samples[rule.ColourSamples], bits) : 0xFF;
    switch (rule.Colour) {
        case TTiffColour::MinIsWhite: {
            const std::uint8_t grey = 255 - SampleTo8Bits(samples[0], bits);
            return MakePixel(grey, grey, grey, alpha);
        }
        case TTiffColour::MinIsBlack: {
            const std::uint8_t grey = SampleTo8Bits(samples[0], bits);
            return MakePixel(grey, grey, grey, alpha);
        }
        case TTiffColour::Palette: {
            const std::uint32_t i = samples[0];  // below 2^bits, the map's size
            return MakePixel(MapEntry(rule, rule.Red[i]), MapEntry(rule, rule.Green[i]),
                             MapEntry(rule, rule.Blue[i]), alpha);
        }
        case TTiffColour::Rgb:
            return MakePixel(SampleTo8Bits(samples[0], bits), SampleTo8Bits(samples[1], bits),
                             SampleTo8Bits(samples[2], bits), alpha);
        case TTiffColour::Cmyk: {
            const std::uint8_t black = SampleTo8Bits(samples[3], bits);
            return MakePixel(Ink(SampleTo8Bits(samples[0], bits), black),
                             Ink(SampleTo8Bits(samples[1], bits), black),
                             Ink(SampleTo8Bits(samples[2], bits), black), alpha);
        }
    }
    return 0;
}

TWidePixel TiffWidePixel(const TTiffPixelRule& rule, const std::uint32_t* samples) {
    const int bits = rule.BitsPerSample;
    // Palette colours, and inks of 8 bits or fewer, are 8-bit values: the
    // 8-bit rule, then x 257.
    if (rule.Colour == TTiffColour::Palette || (rule.Colour == TTiffColour::Cmyk && bits <= 8)) {
        return WidenPixel(TiffPixel(rule, samples));
    }
    const std::uint16_t alpha =
        rule.HasAlpha ? SampleTo16Bits(samples[rule.ColourSamples], bits) : 0xFFFF;
    switch (rule.Colour) {
        case TTiffColour::MinIsWhite: {
            const auto grey = static_cast<std::uint16_t>(65535u - SampleTo16Bits(samples[0], bits));
            return MakeWidePixel(grey, grey, grey, alpha);
        }
        case TTiffColour::MinIsBlack: {
            const std::uint16_t grey = SampleTo16Bits(samples[0], bits);
            return MakeWidePixel(grey, grey, grey, alpha);
        }
        case TTiffColour::Rgb:
            return MakeWidePixel(SampleTo16Bits(samples[0], bits), SampleTo16Bits(samples[1], bits),
                                 SampleTo16Bits(samples[2], bits), alpha);
        case TTiffColour::Cmyk: {
            const std::uint16_t black = SampleTo16Bits(samples[3], bits);
            return MakeWidePixel(Ink16(SampleTo16Bits(samples[0], bits), black),
                                 Ink16(SampleTo16Bits(samples[1], bits), black),
                                 Ink16(SampleTo16Bits(samples[2], bits), black), alpha);
        }
        case TTiffColour::Palette:
            break;
    }
    return 0;
}

bool IsEightBitColourMap(const std::uint16_t* red, const std::uint16_t* green,
                         const std::uint16_t* blue, std::size_t entries) {
    for (std::size_t i = 0; i < entries; ++i) {
        if (red[i] >= 256 || green[i] >= 256 || blue[i] >= 256) return false;
    }
    return true;
}

}  // namespace tintora::formats
