#pragma once
// Our own decoding of the common PNGs: 8-bit grey, grey + alpha, RGB, RGBA
// and palette, not interlaced; and the indices of palette pictures of 1, 2,
// 4 and 8 bits, not interlaced, for a caller that counts them. The image
// data are inflated in bands of rows a few hundred kilobytes long, and each
// row is unfiltered and written as pixel words (or handed over as it is
// stored, indices) while it is still in the cache; the picture's scanlines
// are never held whole. libspng decodes every other PNG and is the
// reference this path is tested against (same map, or both refuse).
#include <cstddef>
#include <cstdint>

#include "common/index_row_sink.h"
#include "common/pixel_row_sink.h"
#include "common/pixmap.h"
#include "platform/byte_file.h"

namespace tintora {

// What the rows need besides their bytes, as libspng reports it.
struct TPngPixelFormat {
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    std::uint8_t ColourType = 0;
    std::uint8_t Depth = 8;  // below 8 for palette indices handed over only
    // Colour key (types 0 and 2), already masked to the bit depth.
    bool HasKey = false;
    std::uint16_t KeyRed = 0, KeyGreen = 0, KeyBlue = 0, KeyGrey = 0;
    // Palette (type 3): entries as pixel words with tRNS's alphas applied.
    std::uint32_t PaletteSize = 0;
    TPixel Palette[256] = {};
};

// Inflated bytes per band (inflating a band and then working through it
// keeps both in the second-level cache), and the scanline bytes from which
// a second thread inflates while the first unfilters. Tests and fuzzing
// lower them to reach the pipeline on small pictures.
struct TPngBands {
    std::size_t BandBytes = std::size_t{192} << 10;
    std::uint64_t PipelineFrom = std::uint64_t{2} << 20;
};
inline TPngBands PngBands;

bool FastPngDecodeTakes(std::uint8_t colourType, std::uint8_t bitDepth, bool interlaced);
// The palette pictures whose indices our own decoding can hand over.
bool FastPngIndicesTake(std::uint8_t colourType, std::uint8_t bitDepth, bool interlaced);

// Decodes the image data whose first IDAT chunk header lies at firstIdat
// into map (already sized), or, when rows is given, hands each row to it
// instead and leaves map as it is, or, when indices is given (a palette
// picture that took it), hands it each row's indices as stored; inflating
// on a second thread beside the unfiltering when threads > 1 and the
// picture is large. Answers the position after the last IDAT. Raises
// EPngDecodeError for faults of the data (an index beyond the palette
// among them, at its first pixel), naming the file; the result and the
// error are the same however many threads run.
std::int64_t DecodePngRowsFast(const TByteFile& file, std::int64_t firstIdat,
                               const TPngPixelFormat& format, TPixmap& map, unsigned threads,
                               TPixelRowSink* rows = nullptr, TIndexRowSink* indices = nullptr);

}  // namespace tintora
