/*
 * Decodes non-interlaced 8-bit PNG pixels straight into the pixmap. DecodePngRowsFast inflates the
 * image data a band of rows at a time, undoes each row's filter in place, and converts the row
 * with the function for its colour type. Unfiltering needs the finished row above, so rows run
 * strictly top to bottom, and the last row of a band is saved before the next band overwrites it.
 * An unknown filter type or a palette index out of range raises EPngDecodeError.
 */
#include "importer/png_fast_decode.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "importer/png_idat_length.h"
#include "importer/png_pixels.h"
#include "importer/png_unfilter.h"
#include "platform/number_text.h"

namespace tintora {

namespace {

// Inflated bytes per band: inflating a band and then working through it
// keeps both in the second-level cache.
constexpr std::size_t BandBytes = std::size_t{192} << 10;

// The final 1 serves grey (0) and palette (3), which both store one byte per pixel at depth 8.
int ChannelsOf(std::uint8_t colourType) {
    return colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
}

inline TPixel Word(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}

void GreyRow(const std::uint8_t* s, TPixel* out, std::uint32_t width, const TPngPixelFormat& f) {
    for (std::uint32_t x = 0; x < width; ++x) out[x] = Word(s[x], s[x], s[x], 255);
    if (!f.HasKey) return;
    for (std::uint32_t x = 0; x < width; ++x) {
        // Clears alpha but keeps the colour: with key 128, 0xFF808080 becomes 0x00808080.
        if (s[x] == f.KeyGrey) out[x] &= 0x00FFFFFFu;
    }
}

void GreyAlphaRow(const std::uint8_t* s, TPixel* out, std::uint32_t width) {
    for (std::uint32_t x = 0; x < width; ++x, s += 2) out[x] = Word(s[0], s[0], s[0], s[1]);
}

void RgbRow(const std::uint8_t* s, TPixel* out, std::uint32_t width, const TPngPixelFormat& f) {
    for (std::uint32_t x = 0; x < width; ++x, s += 3) out[x] = Word(s[0], s[1], s[2], 255);
    if (!f.HasKey) return;
    // The key carries alpha 255 because the pixels just written do; otherwise no word would match.
    const TPixel key = Word(f.KeyRed, f.KeyGreen, f.KeyBlue, 255);
    for (std::uint32_t x = 0; x < width; ++x) {
        if (out[x] == key) out[x] &= 0x00FFFFFFu;
    }
}

// R, G, B, A in memory to the word's B, G, R, A: red and blue swap places.
void RgbaRow(const std::uint8_t* s, TPixel* out, std::uint32_t width) {
    for (std::uint32_t x = 0; x < width; ++x) {
        std::uint32_t v;
        std::memcpy(&v, s + 4 * std::size_t{x}, 4);
        // On a little-endian machine the bytes 1, 2, 3, 4 load as 0x04030201. Alpha and green stay
        // put, and the result is 0x04010203.
        out[x] = (v & 0xFF00FF00u) | ((v & 0xFFu) << 16) | ((v >> 16) & 0xFFu);
    }
}

// False at the first index beyond the palette, its place in *at.
bool PaletteRow(const std::uint8_t* s, TPixel* out, std::uint32_t width, const TPngPixelFormat& f,
                std::uint32_t* at) {
    // The range check waits until the row is done, so the lookup runs for bad indices too: Palette
    // must be readable at any byte value.
    std::uint8_t largest = 0;
    for (std::uint32_t x = 0; x < width; ++x) {
        out[x] = f.Palette[s[x]];
        largest = std::max(largest, s[x]);
    }
    // With 16 entries and indices 3, 16, 20 the largest is 20, so the search runs and puts 1 in
    // *at.
    if (largest < f.PaletteSize) return true;
    *at = static_cast<std::uint32_t>(
        std::find_if(s, s + width, [&f](std::uint8_t i) { return i >= f.PaletteSize; }) - s);
    return false;
}

[[noreturn]] void Fail(const TByteFile& file, const std::string& reason) {
    throw EPngDecodeError("Cannot decode the pixels of " + file.Path() + ": " + reason);
}

}  // namespace

// DecodePngRowsFast does not repeat this test; its channel count and its switch rely on the caller
// having made it.
bool FastPngDecodeTakes(std::uint8_t colourType, std::uint8_t bitDepth, bool interlaced) {
    return bitDepth == 8 && !interlaced && colourType != 1 && colourType != 5 && colourType <= 6;
}

std::int64_t DecodePngRowsFast(const TByteFile& file, std::int64_t firstIdat,
                               const TPngPixelFormat& format, TPixmap& map) {
    const int bpp = ChannelsOf(format.ColourType);
    const std::size_t rowBytes = std::size_t{format.Width} * bpp;
    const std::size_t line = 1 + rowBytes;
    const std::uint64_t needed = std::uint64_t{format.Height} * line;
    TIdatInflater inflater(file, firstIdat, needed);
    // An RGB row 1000 pixels wide takes 3001 bytes, giving 65 rows per band. A row longer than
    // BandBytes still gets a band of one. Height must be at least 1, or the clamp's limits cross.
    const std::size_t bandRows = std::clamp<std::size_t>(BandBytes / line, 1, format.Height);
    // The row above the band, then the band; the first row's is all zeros.
    std::vector<std::uint8_t> buffer(rowBytes + UnfilterSlack + bandRows * line + UnfilterSlack);
    std::uint8_t* above = buffer.data();
    std::uint8_t* band = above + rowBytes + UnfilterSlack;
    for (std::uint32_t y = 0; y < format.Height;) {
        const std::size_t rows = std::min<std::size_t>(bandRows, format.Height - y);
        inflater.Inflate(band, rows * line);
        const std::uint8_t* prior = above;
        for (std::size_t r = 0; r < rows; ++r, ++y) {
            std::uint8_t* row = band + r * line;
            // row[0] is the filter type, and the pixel bytes start at row + 1. They are unfiltered
            // in place, so this must come before the conversion below reads them.
            if (!UnfilterRow(row[0], row + 1, prior, rowBytes, bpp)) {
                Fail(file,
                     "row " + UIntToStr(y) + " names unknown filter type " + UIntToStr(row[0]));
            }
            TPixel* out = map[y].data();
            const std::uint8_t* s = row + 1;
            std::uint32_t at = 0;
            switch (format.ColourType) {
                case 0:
                    GreyRow(s, out, format.Width, format);
                    break;
                case 2:
                    RgbRow(s, out, format.Width, format);
                    break;
                case 3:
                    if (!PaletteRow(s, out, format.Width, format, &at)) {
                        Fail(file, "the pixel at (" + UIntToStr(at) + ", " + UIntToStr(y) +
                                       ") has palette index " + UIntToStr(s[at]) +
                                       ", beyond the palette's " + UIntToStr(format.PaletteSize) +
                                       " entries");
                    }
                    break;
                case 4:
                    GreyAlphaRow(s, out, format.Width);
                    break;
                // Colour type 6, the one left of those FastPngDecodeTakes accepts.
                default:
                    RgbaRow(s, out, format.Width);
                    break;
            }
            prior = row + 1;
        }
        // prior points into the band, which the next Inflate overwrites, so the row is copied out
        // first.
        std::memcpy(above, prior, rowBytes);
    }
    return inflater.Finish();
}

}  // namespace tintora
