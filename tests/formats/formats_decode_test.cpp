// Each adapter against pictures written by its library's own encoder: the
// frames decoded equal the pixels written (lossless), or the library's own
// decode of the same bytes (JPEG, lossy WebP).
#include <gtest/gtest.h>
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <tiffio.h>
#include <webp/decode.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "formats/format_decoder.h"
#include "platform/exceptions.h"
#include "tests/formats/format_fixtures.h"

namespace tintora {
namespace {

using fixtures::TiffPage;

using fixtures::TBytes;
using fixtures::TRows;
using formats::TContentFormat;

// Pixel words are 0xAARRGGBB. kClear is transparent black, which is a different word from
// 0x000000FF, blue with alpha 0, and the GIF cases depend on telling the two apart.
constexpr TPixel kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF,
                 kBlack = 0xFF000000, kClear = 0x00000000;

// Copies the pixels into plain vectors, so that a frame can outlive the map it came from and be
// compared with ==.
TRows RowsOf(const TPixmap& map) {
    TRows rows;
    for (const auto row : map) rows.emplace_back(row.begin(), row.end());
    return rows;
}

// What one decode produced: the frames in the order the decoder handed them over, and the report
// it filled in.
struct TDecoded {
    std::vector<TRows> Frames;
    formats::TFormatReport Report;
};

// Runs the decoder on bytes in memory and collects each frame through the callback, ignoring the
// frame's area. Exceptions pass through to the caller, which the test of corrupt files relies on.
TDecoded Decode(TContentFormat format, const TBytes& bytes, bool allFrames, unsigned threads = 1) {
    TDecoded decoded;
    formats::TFileBytes file{"test", bytes};
    formats::TDecodeRequest request;
    request.AllFrames = allFrames;
    request.Threads = threads;
    formats::DecodeBytes(format, file, request, decoded.Report,
                         [&](const TPixmap& frame, const TFrameArea&) {
                             decoded.Frames.push_back(RowsOf(frame));
                         });
    return decoded;
}

// Changes a copy of a page inside an expression. The page comes in by value, so one base page can
// serve several cases without them affecting each other.
template <typename Change>
fixtures::TTiffPage With(fixtures::TTiffPage page, Change change) {
    change(page);
    return page;
}

// One row of the lossless table. Write is a function rather than ready bytes, so the encoding runs
// inside the test loop under the case's trace. Expected has one entry for each frame that should
// be handed over, which also fixes the frame count.
struct TLosslessCase {
    std::string Name;
    TContentFormat Format;
    std::function<TBytes()> Write;
    bool AllFrames;
    std::vector<TRows> Expected;
};

// A 2 x 2 RGB page, 8 bits.
const std::vector<std::uint32_t> kRgb4 = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30};
// The fourth pixel is 10, 20, 30, or 0A 14 1E in hexadecimal. The page has no alpha sample, so
// alpha is expected to be FF.
const TRows kRgb4Rows = {{kRed, kGreen}, {kBlue, 0xFF0A141E}};

// Builds the table of cases. Writers capture their data by value, because they run after this
// function has returned.
std::vector<TLosslessCase> LosslessCases() {
    std::vector<TLosslessCase> cases;
    // GIF: palette colours; a transparent index keeps its colour (blue) with
    // alpha 0, apart from black.
    cases.push_back({"gif_transparent_index",
                     TContentFormat::Gif,
                     fixtures::TransparentIndexGif,
                     false,
                     {{{kRed, kGreen, 0x000000FF}, {0x000000FF, kGreen, kRed}}}});
    // GIF: a transparent index over an earlier frame lets that frame show;
    // where nothing was drawn it is its colour with alpha 0, and the screen
    // outside every frame stays transparent black.
    cases.push_back({"gif_transparent_over_frame",
                     TContentFormat::Gif,
                     [] {
                         fixtures::TGifFrame under;
                         under.Width = 2;
                         under.Height = 1;
                         under.Indices = {0, 0};
                         fixtures::TGifFrame over;
                         // The frame covers columns 1 and 2. Column 1 was painted red by the first
                         // frame and stays so, while column 2 was never painted and is expected as
                         // 0x000000FF.
                         over.Left = 1;
                         over.Width = 2;
                         over.Height = 1;
                         over.Indices = {2, 2};
                         over.Control = true;
                         over.TransparentIndex = 2;
                         // The screen is 4 x 2, but the frames reach only columns 0 to 2 of row 0,
                         // so column 3 and the whole of row 1 test the area outside.
                         return fixtures::GifBytes(4, 2, {kRed, kGreen, kBlue}, {under, over});
                     },
                     true,
                     {{{kRed, kRed, kClear, kClear}, {kClear, kClear, kClear, kClear}},
                      {{kRed, kRed, 0x000000FF, kClear}, {kClear, kClear, kClear, kClear}}}});
    // GIF: interlaced rows come back in picture order.
    {
        std::vector<std::uint8_t> indices;
        TRows rows;
        // Ten rows are enough for each of the four passes to hold at least one. Neighbouring rows
        // differ in colour, so rows left in file order (0 8 4 2 6 and so on) would not match.
        for (int y = 0; y < 10; ++y) {
            indices.push_back(static_cast<std::uint8_t>(y % 4));
            rows.push_back({std::vector<TPixel>{kRed, kGreen, kBlue, kWhite}[y % 4]});
        }
        cases.push_back({"gif_interlaced",
                         TContentFormat::Gif,
                         [indices] {
                             fixtures::TGifFrame f;
                             f.Width = 1;
                             f.Height = 10;
                             f.Indices = indices;
                             f.Interlaced = true;
                             return fixtures::GifBytes(1, 10, {kRed, kGreen, kBlue, kWhite}, {f});
                         },
                         false,
                         {rows}});
    }
    // GIF: frames at offsets, disposal to the background (transparent) and
    // to the previous picture; a local palette.
    cases.push_back({"gif_frames_disposal",
                     TContentFormat::Gif,
                     [] {
                         // Paints the whole 3 x 2 screen red. It has no control block, so its
                         // pixels stay in place for the next frame.
                         fixtures::TGifFrame full;
                         full.Width = 3;
                         full.Height = 2;
                         full.Indices = {0, 0, 0, 0, 0, 0};
                         fixtures::TGifFrame background;
                         background.Left = 1;
                         background.Width = 2;
                         background.Height = 1;
                         background.Indices = {1, 1};
                         background.Control = true;
                         // Disposal 2 acts after this frame has been shown: the second picture has
                         // green in columns 1 and 2 of row 0, and the third has them clear.
                         background.Disposal = 2;
                         fixtures::TGifFrame previous;
                         previous.Left = 0;
                         previous.Top = 1;
                         previous.Width = 1;
                         previous.Height = 1;
                         previous.Indices = {0};
                         // Index 0 means white in this local palette but red in the global one, so
                         // the pixel shows which palette was used.
                         previous.Palette = {kWhite, kBlack};
                         previous.Control = true;
                         // Disposal 3 puts back what the frame covered, so the white pixel at row
                         // 1, column 0 is red again in the last picture.
                         previous.Disposal = 3;
                         fixtures::TGifFrame last;
                         last.Left = 2;
                         last.Top = 1;
                         last.Width = 1;
                         last.Height = 1;
                         // With no local palette, index 2 must be looked up in the global one and
                         // give blue. The palette of the frame before must not carry over.
                         last.Indices = {2};
                         return fixtures::GifBytes(3, 2, {kRed, kGreen, kBlue},
                                                   {full, background, previous, last});
                     },
                     true,
                     {{{kRed, kRed, kRed}, {kRed, kRed, kRed}},
                      {{kRed, kGreen, kGreen}, {kRed, kRed, kRed}},
                      {{kRed, kClear, kClear}, {kWhite, kRed, kRed}},
                      {{kRed, kClear, kClear}, {kRed, kRed, kBlue}}}});
    // With AllFrames off, the second frame is in the file but must not be handed over, so one
    // picture is expected.
    cases.push_back({"gif_first_frame_only",
                     TContentFormat::Gif,
                     [] {
                         fixtures::TGifFrame a;
                         a.Width = 1;
                         a.Height = 1;
                         a.Indices = {0};
                         fixtures::TGifFrame b = a;
                         b.Indices = {1};
                         return fixtures::GifBytes(1, 1, {kRed, kGreen}, {a, b});
                     },
                     false,
                     {{{kRed}}}});
    // WebP lossless: alpha as stored, the colour under alpha 0 kept.
    const TRows alphaRows = {{0xFF102030, 0x80FF0000, 0x00123456}, {0x01000000, kWhite, kBlack}};
    // The pixel 0x00123456 comes back unchanged only because WebpLossless asks the encoder to be
    // exact.
    cases.push_back({"webp_lossless_alpha",
                     TContentFormat::WebP,
                     [alphaRows] { return fixtures::WebpLossless(alphaRows); },
                     false,
                     {alphaRows}});
    // An animation's canvas as each frame leaves it (no alpha 0 here: the
    // encoder may take any colour under it as the same).
    const TRows first = {{kRed, 0x80FF0000, kGreen}, {kWhite, kWhite, kBlack}};
    // Differs from the first frame in every pixel, and covers the whole canvas. The expected
    // canvases are therefore the frames themselves, whichever rectangles and blend methods the
    // encoder picks.
    const TRows second = {{kBlue, kBlue, kBlue}, {kBlue, 0x40FFFFFF, kBlue}};
    cases.push_back({"webp_animation",
                     TContentFormat::WebP,
                     [first, second] {
                         return fixtures::WebpAnimation({first, second});
                     },
                     true,
                     {first, second}});
    // TIFF: the sample layouts, compressions and colour rules.
    const auto rgb = TiffPage(2, 2, 8, 3, PHOTOMETRIC_RGB, kRgb4);
    // RowsPerStrip is left at 1, so the two rows are stored as two strips.
    cases.push_back({"tiff_rgb_strips_none",
                     TContentFormat::Tiff,
                     [rgb] { return fixtures::TiffBytes({rgb}); },
                     false,
                     {kRgb4Rows}});
    // The single 16 x 16 tile is far larger than the 2 x 2 picture, so the decoder has to cut away
    // the zero padding that the fixture adds.
    cases.push_back({"tiff_rgb_lzw_tiles",
                     TContentFormat::Tiff,
                     [rgb] {
                         return fixtures::TiffBytes({With(rgb, [](auto& p) {
                             p.Compression = COMPRESSION_LZW;
                             p.TileSize = 16;
                         })});
                     },
                     false,
                     {kRgb4Rows}});
    // Three strips, one for each plane: the red one holds 255, 0, 0, 10. The decoder has to put
    // the pixels together again from separate planes.
    cases.push_back({"tiff_rgb_separate_deflate_big_endian",
                     TContentFormat::Tiff,
                     [rgb] {
                         return fixtures::TiffBytes({With(rgb,
                                                          [](auto& p) {
                                                              p.Compression =
                                                                  COMPRESSION_ADOBE_DEFLATE;
                                                              p.Separate = true;
                                                              p.RowsPerStrip = 2;
                                                          })},
                                                    true);
                     },
                     false,
                     {kRgb4Rows}});
    // Combines planes with tiles: one padded tile of 16 x 16 bytes for each of red, green and
    // blue.
    cases.push_back({"tiff_rgb_separate_tiles_packbits",
                     TContentFormat::Tiff,
                     [rgb] {
                         return fixtures::TiffBytes({With(rgb, [](auto& p) {
                             p.Compression = COMPRESSION_PACKBITS;
                             p.Separate = true;
                             p.TileSize = 16;
                         })});
                     },
                     false,
                     {kRgb4Rows}});
    // Unassociated and associated alpha: colours as stored, never multiplied
    // or divided.
    for (const std::uint16_t kind : {EXTRASAMPLE_UNASSALPHA, EXTRASAMPLE_ASSOCALPHA}) {
        // Both kinds of alpha expect the same words. Samples 200, 100, 50, 128 give 0x80C86432,
        // and the second pixel keeps 7, 8, 9 although its alpha is 0, which would be lost if
        // colours were multiplied by alpha.
        cases.push_back(
            {kind == EXTRASAMPLE_UNASSALPHA ? "tiff_rgba_unassociated" : "tiff_rgba_associated",
             TContentFormat::Tiff,
             [kind] {
                 auto p = TiffPage(2, 1, 8, 4, PHOTOMETRIC_RGB, {200, 100, 50, 128, 7, 8, 9, 0});
                 p.ExtraSamples = {kind};
                 p.Compression = COMPRESSION_ADOBE_DEFLATE;
                 return fixtures::TiffBytes({p});
             },
             false,
             {{{0x80C86432, 0x00070809}}}});
    }
    // A 16-bit sample becomes v / 257, rounded to the nearest: 65535 gives 255, 257 gives 1, and
    // 256 gives 0.996 and so 1 as well. The file is big-endian, so on a little-endian host the
    // samples are swapped too.
    cases.push_back({"tiff_rgb_16bit_rounding",
                     TContentFormat::Tiff,
                     [] {
                         // 128 x 257 + 128 is 128.498 x 257: 128; + 129 rounds up.
                         return fixtures::TiffBytes(
                             {TiffPage(2, 1, 16, 3, PHOTOMETRIC_RGB,
                                       {65535, 0, 257 * 128 + 128, 257 * 128 + 129, 257, 256})},
                             true);
                     },
                     false,
                     {{{0xFFFF0080, 0xFF810101}}}});
    // Sample 0 is white here, the reverse of the usual grey. The 10 pixels end inside the second
    // byte, so its 6 padding bits must not turn into pixels.
    cases.push_back(
        {"tiff_grey_1bit_white_is_zero",
         TContentFormat::Tiff,
         [] {
             return fixtures::TiffBytes({With(
                 TiffPage(10, 1, 1, 1, PHOTOMETRIC_MINISWHITE, {0, 1, 0, 0, 0, 0, 0, 0, 0, 1}),
                 [](auto& p) { p.Compression = COMPRESSION_CCITTFAX4; })});
         },
         false,
         {{{kWhite, kBlack, kWhite, kWhite, kWhite, kWhite, kWhite, kWhite, kWhite, kBlack}}}});
    // A 4-bit value is widened by 17, so 15 becomes 255, 5 becomes 0x55 and 10 becomes 0xAA. Grey
    // and alpha alternate, and alpha is widened in the same way as grey: the pair 5, 10 gives
    // 0xAA555555.
    cases.push_back(
        {"tiff_grey_4bit_alpha",
         TContentFormat::Tiff,
         [] {
             auto p = TiffPage(3, 1, 4, 2, PHOTOMETRIC_MINISBLACK, {0, 15, 15, 0, 5, 10});
             p.ExtraSamples = {EXTRASAMPLE_UNASSALPHA};
             return fixtures::TiffBytes({p});
         },
         false,
         {{{0xFF000000, 0x00FFFFFF, 0xAA555555}}}});
    // The colour map has 2^4 = 16 entries in each channel. Entry 15 has green 257 x 200 = 51400,
    // and 51400 >> 8 is 200, or C8. The three indices take 12 bits, leaving half a byte of
    // padding.
    cases.push_back({"tiff_palette_4bit",
                     TContentFormat::Tiff,
                     [] {
                         auto p = TiffPage(3, 1, 4, 1, PHOTOMETRIC_PALETTE, {0, 1, 15});
                         p.Red.assign(16, 0);
                         p.Green.assign(16, 0);
                         p.Blue.assign(16, 0);
                         p.Red[1] = 65535;
                         p.Green[15] = 257 * 200;
                         p.Blue[15] = 300;  // 300 >> 8: 1
                         return fixtures::TiffBytes({p});
                     },
                     false,
                     {{{kBlack, kRed, 0xFF00C801}}}});
    // Here 0 means no ink, so four zeros are white and full cyan alone removes red. In the third
    // pixel black is 128, which leaves 255 - 128 = 127 as the factor for the other channels.
    cases.push_back({"tiff_cmyk_ink",
                     TContentFormat::Tiff,
                     [] {
                         return fixtures::TiffBytes(
                             {TiffPage(3, 1, 8, 4, PHOTOMETRIC_SEPARATED,
                                       {0, 0, 0, 0, 255, 0, 0, 0, 100, 50, 0, 128})});
                     },
                     false,
                     // (255 - 100) x 127 / 255 = 77.2; (255 - 50) x 127 / 255 = 102.1; 127.
                     {{{kWhite, 0xFF00FFFF, 0xFF4D667F}}}});
    // The fifth sample is alpha, stored in a plane of its own like each ink. The first pixel has
    // no ink and alpha 77, or 4D. The second has full ink and alpha 255, which is opaque black.
    cases.push_back({"tiff_cmyk_alpha_separate",
                     TContentFormat::Tiff,
                     [] {
                         auto p = TiffPage(2, 1, 8, 5, PHOTOMETRIC_SEPARATED,
                                           {0, 0, 0, 0, 77, 255, 255, 255, 255, 255});
                         p.ExtraSamples = {EXTRASAMPLE_UNASSALPHA};
                         p.Separate = true;
                         return fixtures::TiffBytes({p});
                     },
                     false,
                     {{{0x4DFFFFFF, 0xFF000000}}}});
    // A 16-bit colour map entry v is v >> 8: writers that store an 8-bit
    // value as v x 256 and those that store it as v x 257 both come back.
    for (const int scale : {256, 257}) {
        // For 200 the entries are 51200 and 51400, and both give 200 after the shift. For 255 they
        // are 65280 and 65535, both giving 255, so the largest one still fits in 16 bits.
        cases.push_back({"tiff_palette_8bit_times_" + std::to_string(scale),
                         TContentFormat::Tiff,
                         [scale] {
                             auto p = TiffPage(3, 1, 8, 1, PHOTOMETRIC_PALETTE, {0, 1, 255});
                             p.Red.assign(256, 0);
                             p.Green.assign(256, 0);
                             p.Blue.assign(256, 0);
                             p.Red[0] = static_cast<std::uint16_t>(200 * scale);
                             p.Green[1] = static_cast<std::uint16_t>(1 * scale);
                             p.Blue[255] = static_cast<std::uint16_t>(255 * scale);
                             return fixtures::TiffBytes({p});
                         },
                         false,
                         {{{0xFFC80000, 0xFF000100, kBlue}}}});
    }
    // BigTIFF, both byte orders.
    for (const bool bigEndian : {false, true}) {
        cases.push_back({bigEndian ? "tiff_big_tiff_big_endian" : "tiff_big_tiff",
                         TContentFormat::Tiff,
                         [rgb, bigEndian] {
                             return fixtures::TiffBytes({With(rgb,
                                                              [](auto& p) {
                                                                  p.Compression =
                                                                      COMPRESSION_LZW;
                                                              })},
                                                        bigEndian, true);
                         },
                         false,
                         {kRgb4Rows}});
    }
    // The two pages differ in size and in colour type, so geometry or sample count kept over from
    // the first page would spoil the second.
    const auto page1 = TiffPage(1, 1, 8, 1, PHOTOMETRIC_MINISBLACK, {7});
    const auto page2 = TiffPage(2, 1, 8, 3, PHOTOMETRIC_RGB, {1, 2, 3, 4, 5, 6});
    cases.push_back({"tiff_pages",
                     TContentFormat::Tiff,
                     [page1, page2] {
                         return fixtures::TiffBytes({page1, page2});
                     },
                     true,
                     {{{0xFF070707}}, {{0xFF010203, 0xFF040506}}}});
    return cases;
}

// Takes each case through the whole path: write the file, recognise its format from its bytes,
// decode it, then compare the frames and the reported count.
TEST(FormatsDecodeTest, LosslessPicturesComeBackAsWritten) {
    for (const TLosslessCase& c : LosslessCases()) {
        // Names the case in any failure below, as the loop runs them all inside one test.
        SCOPED_TRACE(c.Name);
        const TBytes bytes = c.Write();
        EXPECT_EQ(formats::SniffContent(bytes.data(), bytes.size()), c.Format);
        const TDecoded decoded = Decode(c.Format, bytes, c.AllFrames);
        EXPECT_EQ(decoded.Frames, c.Expected);
        EXPECT_EQ(decoded.Report.FramesDecoded, c.Expected.size());
    }
}

// libjpeg's own decode of the same bytes, to RGB or, for CMYK, to its
// samples with the inverted-ink rule applied here.
TRows LibjpegDecode(const TBytes& bytes) {
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), bytes.size());
    jpeg_read_header(&info, TRUE);
    // libjpeg turns YCCK into CMYK but does not turn either into RGB, so both are read as CMYK and
    // converted by hand below.
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    // Has to be set between reading the header, which fills in a default, and starting the
    // decompression, which fixes the output format.
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&info);
    TRows rows;
    // The output width and component count are known only after jpeg_start_decompress, so the row
    // buffer is created here.
    std::vector<JSAMPLE> row(info.output_width * static_cast<std::size_t>(info.output_components));
    // jpeg_read_scanlines advances output_scanline, which is what ends this loop.
    while (info.output_scanline < info.output_height) {
        JSAMPROW pointer = row.data();
        jpeg_read_scanlines(&info, &pointer, 1);
        std::vector<TPixel> pixels;
        for (std::size_t x = 0; x < info.output_width; ++x) {
            const JSAMPLE* s = row.data() + x * static_cast<std::size_t>(info.output_components);
            if (cmyk) {
                // The samples are inverted, so 255 means no ink and a channel is v x k / 255.
                // Adding 127 rounds to the nearest: v = 200 and k = 128 give 25727 / 255, which is
                // 100.
                const auto ink = [k = s[3]](unsigned v) {
                    return static_cast<std::uint8_t>((v * k + 127) / 255);
                };
                pixels.push_back(MakePixel(ink(s[0]), ink(s[1]), ink(s[2]), 0xFF));
            } else {
                pixels.push_back(MakePixel(s[0], s[1], s[2], 0xFF));
            }
        }
        rows.push_back(pixels);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return rows;
}

// Makes a picture whose channels vary in different ways, so that swapped channels or shifted rows
// show up. Values wrap at 256: red is 240 at x = 15 and 0 again at x = 16. Alpha falls from 255
// with x, which supplies the black channel when the rows are written as CMYK.
TRows Gradient(int width, int height) {
    TRows rows;
    for (int y = 0; y < height; ++y) {
        std::vector<TPixel> row;
        for (int x = 0; x < width; ++x) {
            row.push_back(MakePixel(
                static_cast<std::uint8_t>(x * 16), static_cast<std::uint8_t>(y * 16),
                static_cast<std::uint8_t>((x * y) & 0xFF), static_cast<std::uint8_t>(255 - x)));
        }
        rows.push_back(row);
    }
    return rows;
}

// JPEG loses detail, so the source pixels cannot serve as the expected ones. The adapter has to
// match LibjpegDecode exactly on the same bytes instead.
TEST(FormatsDecodeTest, JpegMatchesLibjpegsOwnDecode) {
    // The wide one is decoded straight into a map large enough to have its
    // pages mapped ahead on a helper, with widths that leave partial SIMD
    // lanes and subsampled blocks.
    struct TCase {
        const char* Name;
        int Components;
        bool Progressive;
        // Neither default is a multiple of 8, so the last blocks in both directions are only
        // partly inside the picture.
        int Width = 13;
        int Height = 9;
    };
    for (const TCase c :
         {TCase{"grey", 1, false}, TCase{"rgb", 3, false}, TCase{"rgb_progressive", 3, true},
          TCase{"cmyk", 4, false}, TCase{"rgb_wide", 3, false, 1999, 1201}}) {
        SCOPED_TRACE(c.Name);
        const TBytes bytes =
            fixtures::JpegBytes(Gradient(c.Width, c.Height), c.Components, 85, c.Progressive);
        // Asks for two threads, unlike the other tests here, which keep the default of one.
        const TDecoded decoded = Decode(TContentFormat::Jpeg, bytes, false, 2);
        // An assertion that stops the test, because the next lines read Frames[0].
        ASSERT_EQ(decoded.Frames.size(), 1u);
        EXPECT_EQ(decoded.Frames[0], LibjpegDecode(bytes));
        // Matching libjpeg already covers grey pictures. This also checks directly that the single
        // sample was spread evenly over red, green and blue.
        if (c.Components == 1) {
            for (const auto& row : decoded.Frames[0]) {
                for (const TPixel p : row)
                    EXPECT_TRUE(PixelRed(p) == PixelGreen(p) && PixelGreen(p) == PixelBlue(p));
            }
        }
    }
}

// As with JPEG, the comparison is with libwebp's decode of the same bytes, because lossy coding
// changes the pixels written.
TEST(FormatsDecodeTest, LossyWebpMatchesLibwebpsOwnDecode) {
    for (const bool withAlpha : {false, true}) {
        TRows rows = Gradient(17, 11);
        // Forces alpha to FF, which makes the picture opaque. In the other pass Gradient's alpha
        // runs from 255 down to 239 over the 17 columns.
        if (!withAlpha) {
            for (auto& row : rows) {
                for (TPixel& p : row) p |= 0xFF000000u;
            }
        }
        const TBytes bytes = fixtures::WebpLossy(rows, 70);
        int width = 0, height = 0;
        std::uint8_t* own = WebPDecodeBGRA(bytes.data(), bytes.size(), &width, &height);
        // The decoder answers null on failure, and the copy below would then read through it.
        ASSERT_NE(own, nullptr);
        TRows expected(static_cast<std::size_t>(height),
                       std::vector<TPixel>(static_cast<std::size_t>(width)));
        for (int y = 0; y < height; ++y) {
            // The bytes come as B, G, R, A, which on a little-endian host is the layout of a
            // 0xAARRGGBB word, so whole rows can be copied without unpacking.
            std::memcpy(expected[static_cast<std::size_t>(y)].data(), own + y * width * 4,
                        static_cast<std::size_t>(width) * 4);
        }
        // The buffer was allocated by libwebp and is handed back to it once the rows are copied.
        WebPFree(own);
        const TDecoded decoded = Decode(TContentFormat::WebP, bytes, false);
        ASSERT_EQ(decoded.Frames.size(), 1u);
        EXPECT_EQ(decoded.Frames[0], expected) << (withAlpha ? "with alpha" : "opaque");
    }
}

// Checks the report's lines in text and in order, since the two vectors are compared as a whole.
TEST(FormatsDecodeTest, InfoReportsWhatTheLibrarySays) {
    const TBytes gif =
        fixtures::GifBytes(5, 4, {kRed, kGreen},
                           {fixtures::TGifFrame{0, 0, 1, 1, {0}, {}, -1, 0, false, false},
                            fixtures::TGifFrame{0, 0, 1, 1, {1}, {}, -1, 0, false, false}});
    // Only the first frame is decoded, yet the report must say that there are 2. The count
    // therefore has to come from the file and not from the frames handed over.
    const TDecoded decoded = Decode(TContentFormat::Gif, gif, false);
    // The global palette has two colours, for which one bit per index is enough, hence a bit depth
    // of 1.
    std::vector<std::string> expected = {
        "Format: GIF",      "Version: 89a", "Width: 5",
        "Height: 4",        "Bit Depth: 1", "Colour Space: palette",
        "Compression: LZW", "Frames: 2",    "Transparency: none"};
    EXPECT_EQ(decoded.Report.Log, expected);
    // 3 x 2 pixels of 4 samples make the 24 values. The same page is written twice below, so the
    // report must count 2 frames here as well.
    auto page = TiffPage(3, 2, 16, 4, PHOTOMETRIC_RGB, std::vector<std::uint32_t>(24, 1000));
    page.ExtraSamples = {EXTRASAMPLE_ASSOCALPHA};
    page.Compression = COMPRESSION_LZW;
    page.TileSize = 16;
    const TDecoded tiff = Decode(TContentFormat::Tiff, fixtures::TiffBytes({page, page}), false);
    expected = {
        "Format: TIFF",         "Width: 3",          "Height: 2",         "Bit Depth: 16",
        "Samples Per Pixel: 4", "Colour Space: RGB", "Alpha: associated", "Planes: contiguous",
        "Layout: tiles",        "Frames: 2",         "Compression: LZW",
        "Samples: 16-bit (counted as stored with --depth 16, reduced to 8 bits without it)"};
    EXPECT_EQ(tiff.Report.Log, expected);
}

}  // namespace
}  // namespace tintora

namespace tintora {
namespace {

// Works on a copy, so one good file can yield several damaged ones. at() throws when the position
// lies outside the bytes, for instance when Find found nothing.
TBytes Patched(TBytes bytes, std::size_t at, std::uint8_t value) {
    bytes.at(at) = value;
    return bytes;
}

// The first offset of a byte sequence in bytes.
std::size_t Find(const TBytes& bytes, std::initializer_list<std::uint8_t> sequence) {
    // Answers bytes.size() when the sequence does not occur.
    return static_cast<std::size_t>(
        std::search(bytes.begin(), bytes.end(), sequence.begin(), sequence.end()) - bytes.begin());
}

// Damage that each library detects, and a file of a kind the adapter does
// not read: refused with the library's reason, never listed.
TEST(FormatsDecodeTest, CorruptFilesAreRefusedWithTheReason) {
    const TRows rows = Gradient(16, 16);
    const TBytes jpeg = fixtures::JpegBytes(rows, 3);
    // FF C0 starts the baseline frame header. Two marker bytes and two length bytes come before
    // the sample precision, so that byte is at sof + 4.
    const std::size_t sof = Find(jpeg, {0xFF, 0xC0});
    fixtures::TGifFrame frame;
    frame.Width = 2;
    frame.Height = 1;
    frame.Indices = {0, 1};
    const TBytes gif = fixtures::GifBytes(2, 1, {kRed, kBlue}, {frame});
    const TBytes webp = fixtures::WebpLossless(rows);
    // These two pages are sound TIFF files of kinds the adapter refuses: a Lab picture and 32-bit
    // samples.
    auto lab = TiffPage(1, 1, 8, 3, PHOTOMETRIC_CIELAB, {1, 2, 3});
    auto wide = TiffPage(1, 1, 32, 1, PHOTOMETRIC_MINISBLACK, {1});
    // Reason is a part of the expected message. The JPEG loses its two-byte end marker and the GIF
    // its one-byte trailer. The WebP signature byte follows the 4-byte chunk name and the 4-byte
    // size, hence + 8. The bare TIFF header points to a directory at offset 8, where the file
    // already ends.
    const struct {
        const char* Name;
        TContentFormat Format;
        TBytes Bytes;
        const char* Reason;
    } cases[] = {
        {"jpeg precision 7", TContentFormat::Jpeg, Patched(jpeg, sof + 4, 7), "precision 7"},
        {"jpeg without its end", TContentFormat::Jpeg, TBytes(jpeg.begin(), jpeg.end() - 2),
         "Premature end"},
        // The LZW code size after the 10-byte image descriptor.
        {"gif code size 12", TContentFormat::Gif, Patched(gif, Find(gif, {0x2C}) + 10, 12),
         "frame 1 has an LZW minimum code size of 12, beyond the 8 bits of a pixel index"},
        {"gif without its trailer", TContentFormat::Gif, TBytes(gif.begin(), gif.end() - 1), "GIF"},
        {"webp lossless signature", TContentFormat::WebP,
         Patched(webp, Find(webp, {'V', 'P', '8', 'L'}) + 8, 0x30), "WebP"},
        {"tiff Lab", TContentFormat::Tiff, fixtures::TiffBytes({lab}),
         "photometric interpretation 8 is not read"},
        {"tiff 32 bits", TContentFormat::Tiff, fixtures::TiffBytes({wide}),
         "32 bits per sample; 1 to 16 are read"},
        {"tiff header only", TContentFormat::Tiff, TBytes{'I', 'I', 42, 0, 8, 0, 0, 0}, "TIFF"},
    };
    // Each case must end in EConvertError. A normal return is recorded as a failure, and the loop
    // still goes on to the remaining cases.
    for (const auto& c : cases) {
        try {
            Decode(c.Format, c.Bytes, true);
            ADD_FAILURE() << c.Name << ": decoded";
        } catch (const EConvertError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Reason), std::string::npos)
                << c.Name << ": " << e.what();
        }
    }
}

// Where an entry of the first directory of a little-endian classic TIFF
// (as the fixtures write it) starts.
std::size_t TiffEntry(const TBytes& bytes, std::uint16_t tag) {
    // Reads size bytes as a little-endian number, starting from the highest byte: 08 01 gives
    // 0x0108. Reading past the end throws through at().
    const auto read = [&bytes](std::size_t at, int size) {
        std::uint32_t value = 0;
        for (int i = size - 1; i >= 0; --i) value = (value << 8) | bytes.at(at + i);
        return value;
    };
    // The 4 bytes after the byte order mark and the version hold the offset of the first
    // directory.
    const std::size_t directory = read(4, 4);
    for (std::size_t i = 0; i < read(directory, 2); ++i) {
        // A directory is a 2-byte count followed by 12-byte entries: tag in 2 bytes, type in 2,
        // count in 4, value or offset in 4. Callers therefore patch the count at + 4 and the value
        // at + 8.
        const std::size_t at = directory + 2 + 12 * i;
        if (read(at, 2) == tag) return at;
    }
    throw std::runtime_error("no entry " + std::to_string(tag));
}

// Overwrites 4 bytes with a little-endian number in a copy: 100000 is 0x000186A0 and is stored as
// A0 86 01 00.
TBytes PatchedLong(TBytes bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<std::uint8_t>(value >> (8 * i));
    return bytes;
}

// Decodes every page, drops the frames and answers the message of the error. Success gives
// "(decoded)", so expected failures and expected successes can both be checked by searching for
// text.
std::string DecodeError(const TBytes& bytes, const std::string& name) {
    formats::TFormatReport report;
    try {
        formats::TDecodeRequest request;
        request.AllFrames = true;
        formats::DecodeBytes(TContentFormat::Tiff, formats::TFileBytes{name, bytes}, request,
                             report, [](const TPixmap&, const TFrameArea&) {});
    } catch (const EConvertError& e) {
        return e.what();
    }
    return "(decoded)";
}

// libtiff's warnings about the pixel data are damage, those about tags are
// not; its words reach the message without the file's name (whoever
// reports the error names the file) or the row it has not yet set; and a
// palette whose colour map libtiff drops is not read as grey.
TEST(FormatsDecodeTest, TiffDamageIsToldInItsOwnWords) {
    auto jpegPage = TiffPage(16, 16, 8, 3, PHOTOMETRIC_RGB, {});
    for (const auto& row : Gradient(16, 16)) {
        for (const TPixel p : row) {
            jpegPage.Samples.insert(jpegPage.Samples.end(),
                                    {PixelRed(p), PixelGreen(p), PixelBlue(p)});
        }
    }
    jpegPage.Compression = COMPRESSION_JPEG;
    // All 16 rows go into one strip, so that the directory entry holds the strip's offset itself
    // and one patch reaches the whole picture.
    jpegPage.RowsPerStrip = 16;
    const TBytes jpegTiff = fixtures::TiffBytes({jpegPage});
    // The entropy-coded data starts after the strip's last marker segment.
    const std::uint32_t stripAt = [&] {
        const std::size_t entry = TiffEntry(jpegTiff, TIFFTAG_STRIPOFFSETS);
        std::uint32_t at = 0;
        for (int i = 3; i >= 0; --i) at = (at << 8) | jpegTiff.at(entry + 8 + i);
        return at;
    }();
    TBytes overwritten = jpegTiff;
    // FF DA is the start-of-scan marker. The search begins at the strip, so equal bytes earlier in
    // the file cannot match, and stripAt is added back because Find counts from the start of the
    // slice.
    const std::size_t scan =
        Find(TBytes(jpegTiff.begin() + stripAt, jpegTiff.end()), {0xFF, 0xDA}) + stripAt;
    // The scan header for three components takes 14 bytes with its marker, so an offset of 20 is
    // already inside the coded data. Twenty bytes of FF there break the data but leave the headers
    // readable.
    for (std::size_t i = scan + 20; i < scan + 40; ++i) overwritten.at(i) = 0xFF;

    // A complete palette of 3 x 256 = 768 values. One case below lowers the count in its directory
    // entry to 12, which is 3 x 4.
    auto palette = TiffPage(2, 1, 8, 1, PHOTOMETRIC_PALETTE, {0, 1});
    palette.Red.assign(256, 0);
    palette.Green.assign(256, 0);
    palette.Blue.assign(256, 65535);
    const TBytes paletteTiff = fixtures::TiffBytes({palette});
    // One strip: its offset is held in the entry itself.
    const TBytes rgbTiff = fixtures::TiffBytes(
        {With(TiffPage(2, 2, 8, 3, PHOTOMETRIC_RGB, kRgb4), [](auto& p) { p.RowsPerStrip = 2; })});
    // The last entry (planar configuration, 284) under a tag no one knows.
    TBytes unknownTag = rgbTiff;
    // The low byte comes first, so 0x50 and 0xC3 make tag 0xC350, which is 50000. As this is the
    // last entry, the larger number keeps the tags in ascending order.
    const std::size_t planar = TiffEntry(rgbTiff, TIFFTAG_PLANARCONFIG);
    unknownTag.at(planar) = 0x50;
    unknownTag.at(planar + 1) = 0xC3;

    // Words must occur in what DecodeError answers, so "(decoded)" marks the files that have to be
    // accepted. The number 100000 lies far past the end of the tiny RGB file, and serves once as
    // the strip's offset and once as the directory's.
    const struct {
        const char* Name;
        TBytes Bytes;
        const char* Words;
    } cases[] = {
        {"jpeg strip overwritten", overwritten, "Corrupt JPEG data"},
        {"jpeg strip intact", jpegTiff, "(decoded)"},
        {"unknown tag", unknownTag, "(decoded)"},
        {"strip beyond the end",
         PatchedLong(rgbTiff, TiffEntry(rgbTiff, TIFFTAG_STRIPOFFSETS) + 8, 100000),
         "lies beyond the end of the file"},
        {"directory beyond the end", PatchedLong(rgbTiff, 4, 100000), "TIFF"},
        {"colour map of 4 entries",
         PatchedLong(paletteTiff, TiffEntry(paletteTiff, TIFFTAG_COLORMAP) + 4, 12),
         "a palette picture whose colour map holds 12 values, not the 768 (3 x 256) of 8-bit "
         "indices"},
    };
    for (const auto& c : cases) {
        // The name is one that could not turn up in a message by chance, so finding it below means
        // that the file name leaked in.
        const std::string message = DecodeError(c.Bytes, "bomb.tif");
        EXPECT_NE(message.find(c.Words), std::string::npos) << c.Name << ": " << message;
        EXPECT_EQ(message.find("bomb.tif"), std::string::npos) << c.Name << ": " << message;
        // 4294967295 is 2^32 - 1, the row number libtiff holds before it has set one.
        EXPECT_EQ(message.find("4294967295"), std::string::npos) << c.Name << ": " << message;
    }
}

}  // namespace
}  // namespace tintora
