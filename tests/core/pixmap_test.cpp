#include "common/pixmap.h"

#include <cstring>

#include <gtest/gtest.h>

#include "platform/exceptions.h"

namespace tintora {
namespace {

TEST(Pixmap, SizesOfEmptyAndZeroWidthMaps) {
    TPixmap empty;
    std::int32_t h = -1, w = -1;
    GetPixmapSize(empty, h, w);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(w, 0);

    TPixmap threeEmptyRows(3);
    EXPECT_EQ(PixmapHeight(threeEmptyRows), 3);
    EXPECT_EQ(PixmapWidth(threeEmptyRows), 0);
}

TEST(Pixmap, SetPixmapSizeGivesZeroedRowsAndKeepsOldPixels) {
    TPixmap map;
    SetPixmapSize(2, 3, map);
    ASSERT_EQ(map.size(), 2u);
    for (const TConstPixelRowRef row : map) EXPECT_EQ(row, TPixelRow(3, 0));

    map[1][2] = 0x11223344;
    SetPixmapSize(3, 4, map);
    EXPECT_EQ(map[1][2], 0x11223344u);
    EXPECT_EQ(map[2], TPixelRow(4, 0));
}

TEST(Pixmap, FilledMapRowsAreIndependentCopies) {
    TPixmap map;
    CreateFilledPixmap(2, 2, 0x000000FF, map);
    for (const TConstPixelRowRef row : map) EXPECT_EQ(row, TPixelRow(2, 0x00FF0000u));
    map[1][0] = 1;
    EXPECT_EQ(map[0][0], 0x00FF0000u);

    CreateFilledPixmap(0, 5, 0x123456, map);
    EXPECT_TRUE(map.empty());
    CreateFilledPixmap(3, 0, 0x123456, map);
    EXPECT_EQ(PixmapHeight(map), 3);
    EXPECT_EQ(PixmapWidth(map), 0);
}

TEST(Pixmap, NegativeSizesAreRangeErrors) {
    TPixmap map(2, TPixelRow(1, 7));
    EXPECT_THROW(SetPixmapSize(-1, 4, map), ERangeError);
    EXPECT_EQ(map.size(), 2u) << "a negative height changes nothing";
    EXPECT_THROW(SetPixmapSize(3, -1, map), ERangeError);
    EXPECT_EQ(map.size(), 3u) << "a negative width is found after the rows are set";
    EXPECT_THROW(CreateFilledPixmap(-2, 2, 0, map), ERangeError);
    EXPECT_THROW(CreateFilledPixmap(2, -2, 0, map), ERangeError);
    EXPECT_THROW(CreateFilledPixmap(0, -2, 0, map), ERangeError);
    EXPECT_THROW(SetPixmapSize(0, -2, map), ERangeError);
}

TEST(Pixmap, SizesOverTheCeilingAreRefusedBeforeAllocating) {
    TPixmap map;
    EXPECT_THROW(SetPixmapSize(1 << 16, 1 << 16, map), EOutOfMemory);
    EXPECT_THROW(SetPixmapSize(0x7FFFFFFF, 0, map), EOutOfMemory);
    EXPECT_THROW(SetPixmapSize(0x7FFFFFFF, 1, map), EOutOfMemory);
    EXPECT_THROW(SetPixmapSize(0x7FFFFFFF, 0x7FFFFFFF, map), EOutOfMemory);  // 2^64 bytes
    EXPECT_THROW(CreateFilledPixmap(1, 0x7FFFFFFF, 0, map), EOutOfMemory);
    EXPECT_TRUE(map.empty());
    try {
        SetPixmapSize(30000, 20000, map);
        FAIL();
    } catch (const EOutOfMemory& e) {
        EXPECT_NE(std::string(e.what()).find("20000 x 30000"), std::string::npos) << e.what();
    }
}

// One budget in bytes: long thin strips cost little and load, while the
// square the old total allowed still fits.
TEST(Pixmap, StripsAndTheLargestSquareFitTheBudget) {
    struct Case {
        std::int32_t Height, Width;
    };
    for (const Case c : {Case{1, 1100000}, Case{1100000, 1}, Case{16384, 16384}}) {
        EXPECT_LE(PixmapBudgetBytes(c.Height, c.Width), PixmapLimits().MaxBytes)
            << c.Width << " x " << c.Height;
    }
    for (const Case c : {Case{1, 1100000}, Case{1100000, 1}}) {
        TPixmap map;
        SetPixmapSize(c.Height, c.Width, map);
        EXPECT_EQ(PixmapHeight(map), c.Height);
        EXPECT_EQ(PixmapWidth(map), c.Width);
        map[static_cast<std::size_t>(c.Height - 1)][static_cast<std::size_t>(c.Width - 1)] = 5;
        EXPECT_EQ(map[0][0], 0u);
    }
}

TEST(Pixmap, ALoweredBudgetRefusesWhatTheDefaultAllows) {
    const TPixmapLimits saved = PixmapLimits();
    SetPixmapLimits({1000});
    TPixmap map;
    // 10 rows of 20 words: 800 bytes of pixels plus 10 row charges.
    EXPECT_THROW(SetPixmapSize(10, 20, map), EOutOfMemory);
    EXPECT_NO_THROW(SetPixmapSize(2, 20, map));
    SetPixmapLimits(saved);
    EXPECT_NO_THROW(SetPixmapSize(10, 20, map));
}

// Rows lie back to back in one block; maps large enough to come straight
// from the kernel keep their pixels across a resize and fill like small ones.
TEST(Pixmap, RowsAreViewsIntoOneBlockAtEverySize) {
    for (const std::int32_t width : {3, 1500}) {
        SCOPED_TRACE(width);
        TPixmap map;
        CreateFilledPixmap(700, width, 0x000000FF, map);
        EXPECT_EQ(map[699].data(), map.data() + 699 * static_cast<std::size_t>(width));
        EXPECT_EQ(map[699][static_cast<std::size_t>(width - 1)], 0x00FF0000u);
        map[10][2] = 0x11223344;
        SetPixmapSize(800, width + 1, map);
        EXPECT_EQ(map[10][2], 0x11223344u);
        EXPECT_EQ(map[10][static_cast<std::size_t>(width)], 0u) << "a new column is 0";
        EXPECT_EQ(map[750], TPixelRow(static_cast<std::size_t>(width) + 1, 0)) << "new rows are 0";
        EXPECT_EQ(map[699][0], 0x00FF0000u);

        const TPixmap copy = map;
        map[10][2] = 1;
        EXPECT_EQ(copy[10][2], 0x11223344u) << "a copy has pixels of its own";
    }
}

TEST(Pixmap, ColorToPixelSwapsRedAndBlueAndClearsByteThree) {
    EXPECT_EQ(ColorToPixel(0x12345678), 0x00785634u);
    EXPECT_EQ(ColorToPixel(0x00785634), 0x00345678u);
    EXPECT_EQ(ColorToPixel(0x000000FF), 0x00FF0000u);
}

TEST(Pixmap, SameRGBIgnoresByteThree) {
    EXPECT_TRUE(SameRGB(0xFF102030, 0x00102030));
    EXPECT_FALSE(SameRGB(0x00102030, 0x00102031));
    EXPECT_FALSE(SameRGB(0x00112030, 0x00102030));
}

TEST(Pixmap, ByteViewAndWordViewAgree) {
    const TPixel p = MakePixel(/*red*/ 0x30, /*green*/ 0x20, /*blue*/ 0x10, /*alpha*/ 0xFF);
    EXPECT_EQ(p, 0xFF302010u);
    unsigned char bytes[4];
    std::memcpy(bytes, &p, 4);
    EXPECT_EQ(bytes[0], 0x10);  // blue
    EXPECT_EQ(bytes[1], 0x20);  // green
    EXPECT_EQ(bytes[2], 0x30);  // red
    EXPECT_EQ(bytes[3], 0xFF);  // alpha
}

}  // namespace
}  // namespace tintora
