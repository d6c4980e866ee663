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
    for (const TPixelRow& row : map) EXPECT_EQ(row, TPixelRow(3, 0));

    map[1][2] = 0x11223344;
    SetPixmapSize(3, 4, map);
    EXPECT_EQ(map[1][2], 0x11223344u);
    EXPECT_EQ(map[2], TPixelRow(4, 0));
}

TEST(Pixmap, FilledMapRowsAreIndependentCopies) {
    TPixmap map;
    CreateFilledPixmap(2, 2, 0x000000FF, map);
    for (const TPixelRow& row : map) EXPECT_EQ(row, TPixelRow(2, 0x00FF0000u));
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
    EXPECT_THROW(CreateFilledPixmap(1, 0x7FFFFFFF, 0, map), EOutOfMemory);
    EXPECT_TRUE(map.empty());
    try {
        SetPixmapSize(30000, 20000, map);
        FAIL();
    } catch (const EOutOfMemory& e) {
        EXPECT_NE(std::string(e.what()).find("20000 x 30000"), std::string::npos) << e.what();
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
