// Hostile and inconsistent bitmaps end in a defined outcome: a question, a
// clear error, or an honest picture, never an overrun or a wrapped offset.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <limits>

#include "importer/bmp_geometry.h"
#include "platform/exceptions.h"
#include "tests/core/bmp_test_support.h"

namespace tintora {
namespace {

using namespace bmptest;

TEST(BmpBadInput, HeaderLongerThan124IsSkippedUpToWhereTheColourTableStarts) {
    BmpRecipe recipe;
    recipe.HeaderSize = 200;
    recipe.BitCount = 8;
    recipe.ClrUsed = 1;
    recipe.Palette = QuadPalette({0x123456});
    recipe.Pixels = {0, 0, 0, 0};
    Recorder r;
    r.Load(BuildBmp(recipe));
    ASSERT_EQ(r.Questions.size(), 1u);
    EXPECT_NE(r.Questions[0].Message.find("(200)"), std::string::npos);
    EXPECT_EQ(r.Param("Header")->StrVal, "Unknown with size 200");
    EXPECT_EQ(r.Importer.BmpPaletteStart, 214u);
    EXPECT_EQ(r.Image()[0][0], 0xFF123456u);
}

TEST(BmpBadInput, BitCountOf63OrMoreSaturatesThePaletteLength) {
    for (std::uint16_t bits : {62, 63, 64, 1023, 30000, 65535}) {
        BmpRecipe recipe;
        recipe.BitCount = bits;
        recipe.Pixels = {0, 0, 0, 0};
        Recorder r;
        r.Load(BuildBmp(recipe));
        const std::int64_t expected =
            bits < 63 ? std::int64_t{1} << bits : std::numeric_limits<std::int64_t>::max();
        EXPECT_EQ(r.Importer.BmpPaletteLength, expected) << bits;
        EXPECT_EQ(r.LogLines.at(18).first, "-> Palette Length: " + std::to_string(expected));
        EXPECT_DOUBLE_EQ(r.Param("Palette Length")->RealVal, static_cast<double>(expected));
        EXPECT_EQ(r.Image()[0][0], 0u) << "depths that are not decoded stay 0";
    }
}

// The process's peak resident memory so far, in KiB.
long PeakResidentKiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A width of 2^28 with no rows costs nothing either: no line of that width
// is ever sized (it once took a gigabyte of line buffer). Each test runs in
// a process of its own under ctest, so the peak shows what this load took.
TEST(BmpBadInput, HeightZeroIsAnEmptyPictureWithoutQuestions) {
    for (const std::int32_t width : {5, 1 << 28}) {
        for (const std::uint16_t bits : {24, 32}) {
            SCOPED_TRACE(std::to_string(width) + " x 0 at " + std::to_string(bits) + " bits");
            BmpRecipe recipe;
            recipe.Width = width;
            recipe.Height = 0;
            recipe.BitCount = bits;
            recipe.SizeImage = 7;  // would be a ragged size for any height but 0
            recipe.Pixels = Bytes(7, 0);
            Recorder r;
            const long before = PeakResidentKiB();
            r.Load(BuildBmp(recipe));
            EXPECT_LT(PeakResidentKiB() - before, 64 * 1024) << "KiB taken by an empty picture";
            EXPECT_TRUE(r.Questions.empty());
            EXPECT_TRUE(r.Image().empty());
            EXPECT_EQ(r.Param("Height")->IntVal, 0);
            EXPECT_EQ(r.ParamKeys().back(), "Important Colours");
        }
    }
}

TEST(BmpBadInput, NegativeWidthIsRefusedWithTheFieldAndItsOffset) {
    BmpRecipe recipe;
    recipe.Width = -127;
    recipe.Height = 64;
    recipe.BitCount = 1;
    recipe.Pixels = Bytes(64 * 4, 0);
    Recorder r;
    try {
        r.Load(BuildBmp(recipe));
        FAIL() << "a negative width must not load";
    } catch (const EBmpLayoutError& e) {
        EXPECT_STREQ(e.what(),
                     "Bitmap width -127 at file offset 18 is negative; a picture cannot have "
                     "fewer than 0 columns");
    }
    EXPECT_TRUE(r.Image().empty());
    EXPECT_EQ(r.ParamKeys(), std::vector<std::string>{"Header"});
}

TEST(BmpBadInput, PicturesOverTheSizeCeilingAreRefusedBeforeAllocation) {
    struct Case {
        std::int32_t Width, Height;
    };
    for (const Case& c : {Case{3000000, 2000000}, Case{1, std::numeric_limits<std::int32_t>::max()},
                          Case{1, std::numeric_limits<std::int32_t>::min()}, Case{1 << 15, 1 << 14},
                          Case{0, std::numeric_limits<std::int32_t>::max()}}) {
        BmpRecipe recipe;
        recipe.Width = c.Width;
        recipe.Height = c.Height;
        recipe.Pixels = Bytes(16, 0);
        recipe.SizeImage = 0;
        Recorder r;
        EXPECT_THROW(r.Load(BuildBmp(recipe)), EOutOfMemory) << c.Width << " x " << c.Height;
        EXPECT_TRUE(r.Image().empty());
    }
}

// A strip a million pixels long either way is a few megabytes: it loads,
// and its first and last pixels land where they belong.
TEST(BmpBadInput, StripPicturesLoadWhicheverWayTheyRun) {
    constexpr std::int32_t kLength = 1100000;
    struct Case {
        std::int32_t Width, Height;
        std::uint32_t Stride;
    };
    for (const Case& c : {Case{kLength, 1, (3 * kLength + 3) / 4 * 4}, Case{1, kLength, 4}}) {
        SCOPED_TRACE(std::to_string(c.Width) + " x " + std::to_string(c.Height));
        BmpRecipe recipe;
        recipe.Width = c.Width;
        recipe.Height = c.Height;
        recipe.Pixels = Bytes(static_cast<std::size_t>(c.Stride) * c.Height, 0x10);
        // The first stored line is the bottom row; its first pixel is blue.
        recipe.Pixels[0] = static_cast<char>(0xFF);
        recipe.Pixels[1] = recipe.Pixels[2] = 0;
        Recorder r;
        r.Load(BuildBmp(recipe));
        ASSERT_EQ(PixmapHeight(r.Image()), c.Height);
        ASSERT_EQ(PixmapWidth(r.Image()), c.Width);
        EXPECT_EQ(r.Image()[0][0], c.Height == 1 ? 0xFF0000FFu : 0xFF101010u);
        EXPECT_EQ(r.Image()[static_cast<std::size_t>(c.Height - 1)][0], 0xFF0000FFu);
        EXPECT_EQ(r.Image()[static_cast<std::size_t>(c.Height - 1)]
                           [static_cast<std::size_t>(c.Width - 1)],
                  c.Width == 1 ? 0xFF0000FFu : 0xFF101010u);
    }
}

TEST(BmpBadInput, StretchBeyondTheCeilingIsRefusedAndKeepsTheDecodedPicture) {
    BmpRecipe recipe;
    recipe.Width = 1000;
    recipe.XPels = 1;
    recipe.YPels = 1000000;  // a million times wider: 4 GB of pixel words
    recipe.Pixels = Bytes(3000, 0x80);
    Recorder r;
    EXPECT_THROW(r.Load(BuildBmp(recipe)), EOutOfMemory);
    ASSERT_EQ(r.Image().size(), 1u);
    EXPECT_EQ(r.Image()[0].size(), 1000u);
    EXPECT_EQ(r.Image()[0][999], 0xFF808080u);
    EXPECT_EQ(r.ParamKeys().back(), "Important Colours");
}

// The resolutions differ, so the question comes; but there is no ratio to
// simulate, and consent leaves the picture as decoded.
TEST(BmpBadInput, ResolutionsOfZeroOrBelowAreNotStretched) {
    struct Case {
        std::int32_t X, Y;
    };
    for (const Case& c : {Case{0, 2835}, Case{2835, 0}, Case{-2835, 2835}, Case{-1, -2}}) {
        BmpRecipe recipe;
        recipe.Width = 2;
        recipe.XPels = c.X;
        recipe.YPels = c.Y;
        recipe.Pixels = Bytes(8, 0);
        Recorder r;
        r.Load(BuildBmp(recipe));
        ASSERT_EQ(r.Questions.size(), 1u) << c.X << ", " << c.Y;
        EXPECT_EQ(r.Questions[0].CodePos, "SelvaneImageImporter.LoadBMP");
        EXPECT_EQ(r.Image()[0].size(), 2u);
        EXPECT_EQ(r.Image().size(), 1u);
    }
}

TEST(BmpBadInput, LineOffsetsDoNotWrapAtFourGigabytes) {
    // The second stored line would lie at 2^32: in 32-bit arithmetic that is
    // offset 0, the file header. It lies past the end, so it reads nothing.
    BmpRecipe recipe;
    recipe.Width = 16;
    recipe.Height = 2;
    recipe.BitCount = 24;
    recipe.SizeImage = 128;
    recipe.OffBits = 0xFFFFFFC0;
    recipe.FileSize = 0;
    recipe.Pixels = {};
    Bytes bytes = BuildBmp(recipe);
    bytes.resize(54);  // the builder padded up to the offset; keep the headers only
    Recorder r;
    r.Load(bytes);
    TBmpLineGeometry geometry;
    geometry.Height = 2;
    geometry.LineWidth = 64;
    geometry.PixelDataOffset = 0xFFFFFFC0;
    EXPECT_EQ(RowFileOffset(geometry, 0), std::int64_t{1} << 32);
    for (const TConstPixelRowRef row : r.Image()) {
        for (TPixel p : row) EXPECT_EQ(p, 0xFF000000u);
    }
}

TEST(BmpBadInput, HeaderSizeNearFourGigabytesWrapsOnlyThePaletteStart) {
    BmpRecipe recipe;
    recipe.Pixels = Bytes(4, 0);
    Bytes bytes = BuildBmp(recipe);
    PutU32(bytes, 14, 0xFFFFFFF8);
    Recorder r;
    r.Load(bytes);
    EXPECT_EQ(r.Param("Header")->StrVal, "Unknown with size 4294967288");
    EXPECT_EQ(r.Importer.BmpPaletteStart, 6u);  // 14 + biSize, modulo 2^32
}

// Every prefix of a few rich files, answered yes and no: whatever happens is
// a question, a clear error of the importer's family, or a finished load.
TEST(BmpBadInput, EveryTruncationEndsInADefinedOutcome) {
    BmpRecipe indexed;
    indexed.HeaderSize = 124;
    indexed.Width = 3;
    indexed.Height = -2;
    indexed.BitCount = 8;
    indexed.ClrUsed = 3;
    indexed.XPels = 1000;
    indexed.Palette = QuadPalette({0x102030, 0x405060, 0x708090});
    indexed.Pixels = {0, 1, 2, 0, 2, 1, 0, 0};

    BmpRecipe masked;
    masked.Width = 2;
    masked.Height = 2;
    masked.BitCount = 16;
    masked.Compression = 3;
    masked.Masks = {0xF800, 0x07E0, 0x001F};
    masked.Pixels = {0xFF, 0xFF, 0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00};

    BmpRecipe core;
    core.HeaderSize = 12;
    core.Width = 9;
    core.Height = 2;
    core.BitCount = 4;
    core.Palette = Bytes(48, 0x44);
    core.Pixels = Bytes(10, 0x12);

    for (const BmpRecipe* recipe : {&indexed, &masked, &core}) {
        const Bytes whole = BuildBmp(*recipe);
        for (std::size_t length = 0; length <= whole.size(); ++length) {
            const Bytes prefix(whole.begin(), whole.begin() + length);
            for (bool answer : {true, false}) {
                Recorder r;
                r.AnswerAll(answer);
                try {
                    r.Load(prefix);
                } catch (const Exception&) {
                    // The importer's own clear errors are a defined outcome.
                }
                const TPixmap& image = r.Image();
                for (const TConstPixelRowRef row : image) ASSERT_EQ(row.size(), image[0].size());
            }
        }
    }
}

}  // namespace
}  // namespace tintora
