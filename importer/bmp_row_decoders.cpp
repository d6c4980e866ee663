#include "importer/bmp_row_decoders.h"

namespace tintora {

std::uint8_t ScaleMaskedChannel(std::uint32_t value, std::uint32_t mask) {
    if (mask == 0) return 0;
    return static_cast<std::uint8_t>(std::uint64_t{value & mask} * 255 / mask);
}

TPixel DecodeMaskedPixel(std::uint32_t value, const TBmpChannelMasks& masks) {
    // A version-4/5 header without an alpha channel (mask 0) describes an
    // opaque picture, the same as a header that has no alpha mask at all.
    const std::uint8_t alpha =
        masks.HasAlpha && masks.Alpha != 0 ? ScaleMaskedChannel(value, masks.Alpha) : 255;
    return MakePixel(ScaleMaskedChannel(value, masks.Red), ScaleMaskedChannel(value, masks.Green),
                     ScaleMaskedChannel(value, masks.Blue), alpha);
}

void DecodeIndexed1Row(const TRGBQuad* palette, const std::uint8_t* line, TPixel* row,
                       std::int64_t width) {
    std::int64_t written = 0;
    for (std::int64_t i = 0; written < width; ++i) {
        // The most significant bit is the leftmost pixel.
        for (int b = 7; b >= 0 && written < width; --b) {
            row[written++] = BmpPaletteColour(palette[(line[i] >> b) & 1]);
        }
    }
}

void DecodeIndexed4Row(const TRGBQuad* palette, const std::uint8_t* line, TPixel* row,
                       std::int64_t width) {
    for (std::int64_t i = 0; 2 * i < width; ++i) {
        row[2 * i] = BmpPaletteColour(palette[line[i] >> 4]);
        // An odd width leaves the last byte's low nibble unused.
        if (2 * i + 1 < width) row[2 * i + 1] = BmpPaletteColour(palette[line[i] & 0x0F]);
    }
}

void DecodeIndexed8Row(const TRGBQuad* palette, const std::uint8_t* line, TPixel* row,
                       std::int64_t width) {
    for (std::int64_t c = 0; c < width; ++c) row[c] = BmpPaletteColour(palette[line[c]]);
}

void DecodeBgr24Row(const std::uint8_t* line, TPixel* row, std::int64_t width) {
    // The line buffer and the pixel row never overlap; saying so lets the
    // compiler turn this, the hottest loop of a true-colour load, into
    // vector code.
    const std::uint8_t* __restrict in = line;
    TPixel* __restrict out = row;
    for (std::int64_t c = 0; c < width; ++c) {
        out[c] =
            0xFF000000u | (TPixel{in[3 * c + 2]} << 16) | (TPixel{in[3 * c + 1]} << 8) | in[3 * c];
    }
}

void DecodeMasked16Row(const TBmpChannelMasks& masks, const std::uint8_t* line, TPixel* row,
                       std::int64_t width) {
    for (std::int64_t c = 0; c < width; ++c) {
        const std::uint32_t value = line[2 * c] | (std::uint32_t{line[2 * c + 1]} << 8);
        row[c] = DecodeMaskedPixel(value, masks);
    }
}

void DecodeMasked32Row(const TBmpChannelMasks& masks, const std::uint8_t* line, TPixel* row,
                       std::int64_t width) {
    for (std::int64_t c = 0; c < width; ++c) {
        const std::uint8_t* bytes = line + 4 * c;
        const std::uint32_t value = bytes[0] | (std::uint32_t{bytes[1]} << 8) |
                                    (std::uint32_t{bytes[2]} << 16) |
                                    (std::uint32_t{bytes[3]} << 24);
        row[c] = DecodeMaskedPixel(value, masks);
    }
}

}  // namespace tintora
