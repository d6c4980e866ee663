// Pixel decoding of each bit depth, line order, short reads and the state
// that carries over from one load to the next.
#include <gtest/gtest.h>

#include "importer/bmp_row_decoders.h"
#include "tests/core/bmp_test_support.h"

namespace tintora {
namespace {

using namespace bmptest;

constexpr TPixel kOpaqueBlack = 0xFF000000;
constexpr TPixel kOpaqueWhite = 0xFFFFFFFF;

TEST(BmpDecode, OneBitWidthTenUsesTwoBytesMostSignificantBitFirst) {
    BmpRecipe recipe;
    recipe.Width = 10;
    recipe.BitCount = 1;
    recipe.ClrUsed = 2;
    recipe.Palette = QuadPalette({0x000000, 0xFFFFFF});
    recipe.Pixels = {0b10110000, 0b01111111, 0, 0};  // the last six bits of byte 1 are unused
    Recorder r;
    r.Load(BuildBmp(recipe));
    const TPixel B = kOpaqueBlack, W = kOpaqueWhite;
    EXPECT_EQ(r.Image()[0], (TPixelRow{W, B, W, W, B, B, B, B, B, W}));
    // The unpack state holds the split of the last byte decoded.
    EXPECT_EQ(r.Importer.CurrentByte, 0b01111111);
}

TEST(BmpDecode, FourBitOddWidthIgnoresTheLastLowNibble) {
    BmpRecipe recipe;
    recipe.Width = 5;
    recipe.BitCount = 4;
    recipe.ClrUsed = 3;
    recipe.Palette = QuadPalette({0x000000, 0x112233, 0x445566});
    recipe.Pixels = {0x12, 0x01, 0x2F, 0};
    Recorder r;
    r.Load(BuildBmp(recipe));
    EXPECT_EQ(r.Image()[0],
              (TPixelRow{0xFF112233, 0xFF445566, 0xFF000000, 0xFF112233, 0xFF445566}));
    // The unpack state holds the split of the last byte decoded.
    EXPECT_EQ(r.Importer.CurrentByte, 0x2F);
    EXPECT_EQ(r.Importer.HighNibble, 2);
    EXPECT_EQ(r.Importer.LowNibble, 15);
}

TEST(BmpDecode, EightBitIndexBeyondTheSuppliedTableUsesItsPresentContents) {
    Recorder r;
    r.Importer.BmpPalette[200] = {0x33, 0x22, 0x11, 0};  // left by an earlier load
    BmpRecipe recipe;
    recipe.Width = 2;
    recipe.BitCount = 8;
    recipe.ClrUsed = 1;
    recipe.Palette = QuadPalette({0xABCDEF});
    recipe.Pixels = {0, 200, 0, 0};
    r.Load(BuildBmp(recipe));
    EXPECT_EQ(r.Image()[0], (TPixelRow{0xFFABCDEF, 0xFF112233}));
}

TEST(BmpDecode, BottomUpAndTopDownPlaceStoredLinesInOppositeRows) {
    BmpRecipe recipe;
    recipe.Width = 1;
    recipe.Height = 2;
    recipe.BitCount = 24;
    recipe.Pixels = {0x01, 0x02, 0x03, 0, 0x04, 0x05, 0x06, 0};
    Recorder up;
    up.Load(BuildBmp(recipe));
    EXPECT_EQ(up.Image()[0][0], 0xFF060504u);  // from bfOffBits + LineWidth
    EXPECT_EQ(up.Image()[1][0], 0xFF030201u);

    recipe.Height = -2;
    Recorder down;
    down.Load(BuildBmp(recipe));
    EXPECT_EQ(down.Image()[0][0], 0xFF030201u);  // from bfOffBits
    EXPECT_EQ(down.Image()[1][0], 0xFF060504u);
}

TEST(BmpDecode, ThirtyTwoBitUncompressedKeepsTheStoredFourthByteAsAlpha) {
    BmpRecipe recipe;
    recipe.Width = 2;
    recipe.BitCount = 32;
    recipe.Pixels = {0x10, 0x20, 0x30, 0x00, 0x40, 0x50, 0x60, 0x7F};
    Recorder r;
    r.Load(BuildBmp(recipe));
    EXPECT_EQ(r.Image()[0], (TPixelRow{0x00302010, 0x7F605040}));
}

// Masked pixels: a value, the masks, the header size, and the word expected.
struct MaskCase {
    const char* Name;
    std::uint16_t BitCount;
    std::uint32_t HeaderSize;
    std::vector<std::uint32_t> Masks;
    std::uint32_t Value;
    TPixel Expected;
};

class BmpMasked : public ::testing::TestWithParam<MaskCase> {};

TEST_P(BmpMasked, ScalesEachChannelByItsMask) {
    const MaskCase& c = GetParam();
    BmpRecipe recipe;
    recipe.BitCount = c.BitCount;
    recipe.Compression = 3;
    recipe.HeaderSize = c.HeaderSize;
    recipe.Masks = c.Masks;
    recipe.Pixels.resize(4, 0);
    PutU32(recipe.Pixels, 0, c.Value);
    if (c.BitCount == 16) recipe.Pixels[2] = recipe.Pixels[3] = 0;
    Recorder r;
    r.Load(BuildBmp(recipe));
    EXPECT_TRUE(r.Questions.empty() || c.HeaderSize != 40);
    EXPECT_EQ(r.Image()[0][0], c.Expected) << std::hex << r.Image()[0][0];
}

INSTANTIATE_TEST_SUITE_P(
    Masks, BmpMasked,
    ::testing::Values(
        // 5-5-5: 0x7FFF is white, 16 of 31 gives 131 (16 x 255 / 31 = 131.6).
        MaskCase{"Rgb555White", 16, 40, {0x7C00, 0x03E0, 0x001F}, 0x7FFF, 0xFFFFFFFF},
        MaskCase{"Rgb555Half", 16, 40, {0x7C00, 0x03E0, 0x001F}, 0x4210, 0xFF838383},
        // 5-6-5: green has 6 bits, 32 of 63 gives 129.
        MaskCase{"Rgb565", 16, 40, {0xF800, 0x07E0, 0x001F}, 0x8400, 0xFF838100},
        // 40-byte header: alpha is 255 whatever the fourth byte holds.
        MaskCase{"Argb32Info", 32, 40, {0xFF0000, 0xFF00, 0xFF}, 0x12345678, 0xFF345678},
        // Version-5 header whose masks pick the bytes in place: the word as stored.
        MaskCase{"Argb32V5", 32, 124, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, 0x12345678, 0x12345678},
        MaskCase{"Argb32V5OpaqueAlpha",
                 32,
                 124,
                 {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
                 0xFF345678,
                 0xFF345678},
        // Masks reaching above bit 23: the product needs more than 32 bits.
        MaskCase{"Red10BitsHigh", 32, 40, {0xFFC00000, 0x003FF800, 0x7FF}, 0xFFC00000, 0xFFFF0000},
        // A mask of 0 leaves its colour channel at 0; a version-4/5 header whose
        // alpha mask is 0 has no alpha channel, so the pixel is opaque.
        MaskCase{"ZeroGreenMask", 32, 40, {0xFF0000, 0, 0xFF}, 0x00FFFFFF, 0xFFFF00FF},
        MaskCase{"ZeroAlphaMaskV4", 32, 108, {0xFF0000, 0xFF00, 0xFF, 0}, 0x00102030, 0xFF102030},
        // Masks from a 56-byte header come from the header itself.
        MaskCase{"UnknownHeader56", 32, 56, {0xFF, 0xFF00, 0xFF0000, 0}, 0x00102030, 0xFF302010}),
    [](const ::testing::TestParamInfo<MaskCase>& info) { return info.param.Name; });

TEST(BmpDecode, ScaleMaskedChannelMatchesTheExactQuotient) {
    EXPECT_EQ(ScaleMaskedChannel(0x4210, 0x7C00), 131);
    EXPECT_EQ(ScaleMaskedChannel(0xFFFFFFFF, 0xFFFFFFFF), 255);
    EXPECT_EQ(ScaleMaskedChannel(0x80000000, 0xFFFFFFFF), 127);
    EXPECT_EQ(ScaleMaskedChannel(0x12345678, 0), 0);
}

TEST(BmpDecode, SixteenBitWithoutMasksAcceptsTheDefaultFiveFiveFive) {
    BmpRecipe recipe;
    recipe.Width = 2;
    recipe.BitCount = 16;
    recipe.Pixels = {0xFF, 0x7F, 0xFF, 0xFF};  // the top bit is not part of any channel
    Recorder r;
    r.Importer.BmpAlphaMask = 0xABCD;
    r.Load(BuildBmp(recipe));
    EXPECT_EQ(r.Image()[0], (TPixelRow{0xFFFFFFFF, 0xFFFFFFFF}));
    EXPECT_EQ(r.Importer.BmpRedMask, 0x7C00u);
    EXPECT_EQ(r.Importer.BmpGreenMask, 0x03E0u);
    EXPECT_EQ(r.Importer.BmpBlueMask, 0x001Fu);
    EXPECT_EQ(r.Importer.BmpAlphaMask, 0xABCDu);
}

TEST(BmpDecode, LineWidthZeroReadsOneLineForDeepPicturesAndNothingForOneBit) {
    BmpRecipe recipe;
    recipe.Width = 1;
    recipe.Height = 3;
    recipe.BitCount = 8;
    recipe.ClrUsed = 2;
    recipe.Palette = QuadPalette({0x111111, 0x222222});
    recipe.Pixels = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    recipe.SizeImage = 0;
    recipe.FileSize = 0;  // no correction: the image size stays 0
    Recorder deep;
    deep.Load(BuildBmp(recipe));
    for (const TConstPixelRowRef row : deep.Image()) EXPECT_EQ(row[0], 0xFF222222u);

    recipe.BitCount = 1;
    recipe.Pixels = {0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0};
    Recorder one;
    one.Load(BuildBmp(recipe));
    for (const TConstPixelRowRef row : one.Image()) EXPECT_EQ(row[0], 0xFF111111u);
}

TEST(BmpDecode, UndeliveredBytesKeepThePreviousLine) {
    // Three lines of 2 pixels, 24 bits, top-down; the file ends two bytes
    // into the last line, so its other bytes repeat the second line's.
    BmpRecipe recipe;
    recipe.Width = 2;
    recipe.Height = -3;
    recipe.BitCount = 24;
    recipe.Pixels = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0, 13, 14};
    recipe.SizeImage = 24;
    Recorder r;
    r.Load(BuildBmp(recipe));
    ASSERT_EQ(r.Image().size(), 3u);
    EXPECT_EQ(r.Image()[1], (TPixelRow{0xFF090807, 0xFF0C0B0A}));
    EXPECT_EQ(r.Image()[2], (TPixelRow{0xFF090E0D, 0xFF0C0B0A}));

    // Unmasked 32-bit lines land in the row itself: what is missing stays 0.
    recipe.BitCount = 32;
    recipe.Height = -2;
    recipe.Pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    recipe.SizeImage = 16;
    Recorder direct;
    direct.Load(BuildBmp(recipe));
    EXPECT_EQ(direct.Image()[0], (TPixelRow{0x04030201, 0x08070605}));
    EXPECT_EQ(direct.Image()[1], (TPixelRow{0x00000A09, 0}));
}

// Lines are read through a window of a few megabytes: a picture larger than
// that, either way up and cut off inside its last stored line, decodes every
// line from its own place, and the cut line keeps the line before it. With
// 1397 lines the cut line starts in the first window and ends past it, so
// the window moves on from the line before it just when that line is needed.
TEST(BmpDecode, PicturesLargerThanTheReadWindowDecodeEveryLine) {
    constexpr std::int32_t kWidth = 1001;  // 3003 bytes, stride 3004
    constexpr std::size_t kStride = 3004;
    const auto byteAt = [](std::size_t line, std::size_t i) {
        return static_cast<std::uint8_t>((line * 7 + i * 13 + (line >> 3)) & 0xFF);
    };
    for (const std::size_t kLines : {1700u, 1397u})  // about 5 MB; 4 MiB and a bit
    for (const bool topDown : {true, false}) {
        SCOPED_TRACE((topDown ? "top-down, " : "bottom-up, ") + std::to_string(kLines));
        BmpRecipe recipe;
        recipe.Width = kWidth;
        const auto lines = static_cast<std::int32_t>(kLines);
        recipe.Height = topDown ? -lines : lines;
        recipe.Pixels.resize(kStride * kLines);
        for (std::size_t line = 0; line < kLines; ++line) {
            for (std::size_t i = 0; i < kStride; ++i) {
                recipe.Pixels[line * kStride + i] = static_cast<char>(byteAt(line, i));
            }
        }
        recipe.SizeImage = static_cast<std::uint32_t>(recipe.Pixels.size());
        constexpr std::size_t kCut = 1000;  // bytes of the last stored line that remain
        recipe.Pixels.resize(recipe.Pixels.size() - kStride + kCut);
        Recorder r;
        r.Load(BuildBmp(recipe));
        ASSERT_EQ(r.Image().size(), static_cast<std::size_t>(kLines));
        std::size_t wrong = 0;
        for (std::size_t row = 0; row < kLines; ++row) {
            const std::size_t line = topDown ? row : kLines - 1 - row;
            // The cut line is decoded last top-down (after line kLines - 2)
            // and first bottom-up (after nothing: zeros).
            for (std::size_t x = 0; x < kWidth; ++x) {
                std::uint8_t bgr[3];
                for (std::size_t c = 0; c < 3; ++c) {
                    const std::size_t i = 3 * x + c;
                    if (line + 1 < kLines || i < kCut) {
                        bgr[c] = byteAt(line, i);
                    } else {
                        bgr[c] = topDown ? byteAt(line - 1, i) : 0;
                    }
                }
                wrong += r.Image()[row][x] != MakePixel(bgr[2], bgr[1], bgr[0], 0xFF);
            }
        }
        EXPECT_EQ(wrong, 0u);
    }
}

// Large pictures of each depth whose lines decode by themselves, read by
// two threads side by side, against the same files read line after line:
// the same map, log and parameters. Also with lines spaced wider than they
// need, and with the last line cut short, which is read line after line.
TEST(BmpDecode, LinesDecodedSideBySideGiveTheSameMapAsOneAfterTheOther) {
    struct Depth {
        const char* Name;
        std::uint16_t BitCount;
        std::uint32_t Compression;
        std::vector<std::uint32_t> Masks;
        std::int32_t Width;
    };
    const Depth depths[] = {
        {"24-bit", 24, 0, {}, 1001},
        {"32-bit", 32, 0, {}, 750},
        {"8-bit indexed", 8, 0, {}, 2999},
        {"16-bit 5-6-5", 16, 3, {0xF800, 0x07E0, 0x001F}, 1500},
        {"32-bit masked", 32, 3, {0xFF0000, 0xFF00, 0xFF}, 750},
    };
    constexpr std::int32_t kLines = 1500;  // over 4 MB of lines for each depth
    for (const Depth& depth : depths) {
        const std::size_t stride = (static_cast<std::size_t>(depth.Width) * depth.BitCount + 31) / 32 * 4;
        for (const bool topDown : {false, true}) {
            for (const int shape : {0, 1, 2}) {  // plain, lines spaced 4 bytes wider, last line cut
                SCOPED_TRACE(std::string(depth.Name) + (topDown ? ", top-down" : ", bottom-up") +
                             ", shape " + std::to_string(shape));
                const std::size_t spacing = stride + (shape == 1 ? 4 : 0);
                BmpRecipe recipe;
                recipe.Width = depth.Width;
                recipe.Height = topDown ? -kLines : kLines;
                recipe.BitCount = depth.BitCount;
                recipe.Compression = depth.Compression;
                recipe.Masks = depth.Masks;
                if (depth.BitCount == 8) {
                    recipe.ClrUsed = 256;
                    for (std::uint32_t i = 0; i < 256; ++i) AppendU32(recipe.Palette, i * 0x010305u);
                }
                recipe.Pixels.resize(spacing * kLines);
                std::uint32_t noise = 12345;
                for (std::uint8_t& byte : recipe.Pixels) {
                    noise = noise * 1103515245u + 12345u;
                    byte = static_cast<std::uint8_t>(noise >> 23);
                }
                recipe.SizeImage = static_cast<std::uint32_t>(recipe.Pixels.size());
                if (shape == 2) recipe.Pixels.resize(recipe.Pixels.size() - spacing + stride / 3);
                const Bytes file = BuildBmp(recipe);
                Recorder inTurn;
                inTurn.Load(file);
                Recorder sideBySide;
                sideBySide.Importer.DecodeThreads = 2;
                sideBySide.Load(file);
                ASSERT_EQ(sideBySide.Image().size(), static_cast<std::size_t>(kLines));
                EXPECT_TRUE(sideBySide.Image() == inTurn.Image());
                EXPECT_EQ(sideBySide.LogLines, inTurn.LogLines);
                EXPECT_EQ(sideBySide.ParamKeys(), inTurn.ParamKeys());
                EXPECT_EQ(sideBySide.Questions.size(), inTurn.Questions.size());
            }
        }
    }
}

TEST(BmpDecode, StateOfEarlierLoadsCarriesOver) {
    Recorder r;
    // First load: a four-colour table and a version-5 alpha mask.
    BmpRecipe first;
    first.BitCount = 8;
    first.ClrUsed = 4;
    first.Palette = QuadPalette({0x010101, 0x020202, 0x030303, 0x040404});
    first.Pixels = {3, 0, 0, 0};
    r.Load(BuildBmp(first));
    ASSERT_EQ(r.Image()[0][0], 0xFF040404u);

    // Second load: two entries; entry 3 keeps the first file's colour.
    BmpRecipe second = first;
    second.ClrUsed = 2;
    second.Palette = QuadPalette({0x0A0A0A, 0x0B0B0B});
    second.Pixels = {3, 0, 0, 0};
    r.Load(BuildBmp(second));
    EXPECT_EQ(r.Importer.BmpPalette[0].rgbRed, 0x0A);
    EXPECT_EQ(r.Image()[0][0], 0xFF040404u);

    // A colour table larger than 256 is not read on consent at all.
    BmpRecipe third = first;
    third.ClrUsed = 300;
    third.Palette = Bytes(1200, 0x55);
    r.Load(BuildBmp(third));
    EXPECT_EQ(r.Param("Palette type"), nullptr);
    EXPECT_EQ(r.Image()[0][0], 0xFF040404u);
}

TEST(BmpDecode, WideLinesBeyondTheLineBufferDecodeToTheLastPixel) {
    // 12000 pixels of 24 bits: 36000 bytes a line, more than 32768.
    BmpRecipe recipe;
    recipe.Width = 12000;
    recipe.Height = 2;
    recipe.BitCount = 24;
    recipe.Pixels.resize(2 * 36000);
    for (std::size_t i = 0; i < recipe.Pixels.size(); ++i) {
        recipe.Pixels[i] = static_cast<std::uint8_t>(i % 251);
    }
    Recorder r;
    r.Load(BuildBmp(recipe));
    ASSERT_EQ(r.Image()[0].size(), 12000u);
    // Row 0 is the second stored line; its last pixel's bytes end at 71999.
    const auto byte = [](std::size_t i) { return static_cast<std::uint8_t>(i % 251); };
    EXPECT_EQ(r.Image()[0][11999], MakePixel(byte(71999), byte(71998), byte(71997), 255));
    EXPECT_EQ(r.Image()[1][11999], MakePixel(byte(35999), byte(35998), byte(35997), 255));
}

}  // namespace
}  // namespace tintora
