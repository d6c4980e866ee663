// How many stored lines of a bitmap lie whole in a file of a given size:
// the record the tool turns into its warning about files that end early.
#include <gtest/gtest.h>

#include "importer/bmp_short_read.h"

namespace tintora {
namespace {

// Four 24-bit pixels a line (12 bytes), lines 16 bytes apart, 6 lines from
// offset 54: the last line ends at 54 + 5 * 16 + 12 = 146.
TBmpLineGeometry SixLines() {
    TBmpLineGeometry g;
    g.Width = 4;
    g.Height = 6;
    g.BitsPerLine = 96;
    g.RowBytes = 12;
    g.LineWidth = 16;
    g.PixelDataOffset = 54;
    return g;
}

TEST(BmpShortRead, CountsTheLinesThatLieWholeInTheFile) {
    struct {
        std::int64_t fileSize;
        std::optional<std::uint64_t> whole;  // nothing: no short read
    } const cases[] = {
        {146, std::nullopt},             // the last line's filler may be missing
        {1000, std::nullopt}, {145, 5},  // one byte short of the last line
        {54 + 16 + 12, 2},    {54 + 11, 0}, {54, 0}, {0, 0},
    };
    for (const auto& c : cases) {
        const auto shortRead = BmpShortRead(TBmpRowFormat::Bgr24, SixLines(), c.fileSize);
        ASSERT_EQ(shortRead.has_value(), c.whole.has_value()) << c.fileSize;
        if (!shortRead) continue;
        EXPECT_EQ(shortRead->Unit, TShortReadUnit::BitmapRows);
        EXPECT_EQ(shortRead->Delivered, *c.whole) << c.fileSize;
        EXPECT_EQ(shortRead->Expected, 6u);
    }
}

TEST(BmpShortRead, LayoutsWithoutLinesToMissOrAllAtOnePlace) {
    TBmpLineGeometry g = SixLines();
    // A line distance of 0 puts every line at the offset: all or none.
    g.LineWidth = 0;
    EXPECT_FALSE(BmpShortRead(TBmpRowFormat::Bgr24, g, 66).has_value());
    EXPECT_EQ(BmpShortRead(TBmpRowFormat::Bgr24, g, 65)->Delivered, 0u);
    // No lines, no pixels, or a format that decodes none: nothing to miss.
    g = SixLines();
    g.Height = 0;
    EXPECT_FALSE(BmpShortRead(TBmpRowFormat::Bgr24, g, 0).has_value());
    g = SixLines();
    g.Width = 0;
    EXPECT_FALSE(BmpShortRead(TBmpRowFormat::Bgr24, g, 0).has_value());
    EXPECT_FALSE(BmpShortRead(TBmpRowFormat::Rle8Notice, SixLines(), 0).has_value());
    EXPECT_FALSE(BmpShortRead(TBmpRowFormat::None, SixLines(), 0).has_value());
}

}  // namespace
}  // namespace tintora
