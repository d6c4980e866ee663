#pragma once
// Small pictures written in the tests with each library's own encoder, so
// that no image file is needed beside the tests. Each writer answers the
// file's bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "common/pixmap.h"

namespace tintora::fixtures {

using TBytes = std::vector<std::uint8_t>;
// Rows of pixel words, row 0 at the top.
using TRows = std::vector<std::vector<TPixel>>;

// JPEG of greyscale (1: the red of each pixel), RGB (3) or CMYK (4:
// red, green, blue and alpha bytes of each word taken as C, M, Y and K,
// stored inverted with an Adobe marker, as Adobe writes them).
TBytes JpegBytes(const TRows& rows, int components, int quality = 90, bool progressive = false);

// One GIF frame: indices into its own palette (or the global one when
// Palette is empty).
struct TGifFrame {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Indices;  // Width x Height, row by row
    std::vector<TPixel> Palette;        // local palette; empty: none
    int TransparentIndex = -1;
    int Disposal = 0;  // 0 unspecified, 1 keep, 2 background, 3 previous
    bool Interlaced = false;
    bool Control = false;  // write a graphics control block
};
TBytes GifBytes(int width, int height, const std::vector<TPixel>& globalPalette,
                const std::vector<TGifFrame>& frames);

// 3 x 2, palette red, green, blue: indices 0 1 2 / 2 1 0 with index 2
// transparent, so each row holds red, green and one pixel left undrawn.
TBytes TransparentIndexGif();

TBytes WebpLossless(const TRows& rows);
TBytes WebpLossy(const TRows& rows, float quality = 80);
// An animation of whole-canvas frames, lossless.
TBytes WebpAnimation(const std::vector<TRows>& frames);
// A frame of an animation put together as stated, with the muxer (the
// encoder would choose the rectangles and methods itself). WebP stores
// offsets halved: odd ones lose their last bit.
struct TWebpFrame {
    int Left = 0;
    int Top = 0;
    TRows Rows;
    bool ClearToBackground = false;  // dispose method: background, else none
    bool Blend = true;               // blend method: blend, else no blend
    bool Lossy = false;
    // A bitstream encoded already, taken in place of Rows when not empty.
    TBytes Bitstream = {};
};
TBytes WebpFrames(int width, int height, const std::vector<TWebpFrame>& frames);

// A TIFF page: samples per pixel given raw (each below 2^BitsPerSample).
struct TTiffPage {
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    int BitsPerSample = 8;
    int SamplesPerPixel = 3;
    int Photometric = 2;    // PHOTOMETRIC_*
    int Compression = 1;    // COMPRESSION_*
    bool Separate = false;  // planar configuration
    int TileSize = 0;       // 0: strips
    std::uint32_t RowsPerStrip = 1;
    std::vector<std::uint16_t> ExtraSamples;      // EXTRASAMPLE_*
    std::vector<std::uint16_t> Red, Green, Blue;  // colour map
    std::vector<std::uint32_t> Samples;           // Width x Height x SamplesPerPixel
};
// A page of the given shape, its other fields as TTiffPage has them.
TTiffPage TiffPage(std::uint32_t width, std::uint32_t height, int bits, int samplesPerPixel,
                   int photometric, std::vector<std::uint32_t> samples);
// bigTiff: BigTIFF's header and 64-bit offsets (version 43).
TBytes TiffBytes(const std::vector<TTiffPage>& pages, bool bigEndian = false, bool bigTiff = false);

// Writes bytes to a file.
void WriteBytes(const std::string& path, const TBytes& bytes);

}  // namespace tintora::fixtures
