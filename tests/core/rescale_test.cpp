/*
 * Checks that scaling a pixel map copies whole source pixels, and that the matrix-vector product
 * sizes its result. Most scaling sources hold their own column or row number as the pixel value,
 * so a result reads directly as the list of source positions picked. RescalePixmap takes the
 * horizontal factor before the vertical one and replaces whatever the destination held. The
 * expected columns hang on exact rounding, so the precision of long double is tested too.
 */
#include "common/rescale.h"

#include <cfloat>

#include <gtest/gtest.h>

#include "platform/exceptions.h"

namespace tintora {
namespace {

// A one-row map whose pixel values are their column numbers.
TPixmap ColumnRow(int width) {
    TPixmap map(1, TPixelRow(static_cast<std::size_t>(width)));
    for (int x = 0; x < width; ++x) map[0][static_cast<std::size_t>(x)] = static_cast<TPixel>(x);
    return map;
}

TEST(Arithmetic, LongDoubleIsExtendedPrecision) { EXPECT_EQ(LDBL_MANT_DIG, 64); }

TEST(Rescale, ColumnPatternsFollowRoundingTiesToEven) {
    // The columns agree with (x - newWidth / 2) / factor + width / 2, cut toward zero. For width 5
    // and factor 1.5 the new width is 8, and x = 3 gives (3 - 4) / 1.5 + 2.5 = 1.83, so source
    // column 1.
    const struct {
        int width;
        long double factor;
        TPixelRow columns;
    } cases[] = {
        {3, 2.0L, {0, 0, 1, 1, 2, 2}},
        {3, 1.5L, {0, 0, 1, 2}},              // 4.5 rounds to 4
        {4, 1.5L, {0, 0, 1, 2, 2, 3}},        // 6
        {5, 1.5L, {0, 0, 1, 1, 2, 3, 3, 4}},  // 7.5 rounds to 8
        {4, 1.0L, {0, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        TPixmap dest;
        RescalePixmap(ColumnRow(c.width), dest, c.factor, 1);
        ASSERT_EQ(dest.size(), 1u);
        EXPECT_EQ(dest[0], c.columns) << c.width << " x " << static_cast<double>(c.factor);
    }
}

TEST(Rescale, FactorOneKeepsEveryWordAndVerticalStretchCopiesRows) {
    TPixmap source = {{0xFF010203, 0x00040506, 0x7F070809}, {1, 2, 3}};
    TPixmap dest;
    RescalePixmap(source, dest, 1, 1);
    EXPECT_EQ(dest, source);

    RescalePixmap(source, dest, 2, 1);
    EXPECT_EQ(dest,
              (TPixmap{{0xFF010203, 0xFF010203, 0x00040506, 0x00040506, 0x7F070809, 0x7F070809},
                       {1, 1, 2, 2, 3, 3}}));

    TPixmap one = {{5, 6}};
    RescalePixmap(one, dest, 1, 3);
    EXPECT_EQ(dest, (TPixmap{{5, 6}, {5, 6}, {5, 6}}));
}

TEST(Rescale, SourceAndDestMayBeOneMap) {
    for (const long double factor : {2.0L, 0.5L}) {
        TPixmap map = ColumnRow(4);
        TPixmap expected;
        RescalePixmap(ColumnRow(4), expected, factor, factor);
        // With factor 2, column 1 receives source pixel 0; written in place, that would destroy
        // pixel 1 before columns 2 and 3 read it.
        RescalePixmap(map, map, factor, factor);
        EXPECT_EQ(map, expected) << static_cast<double>(factor);
    }
}

TEST(Rescale, FactorsBelowOneStayInsideTheSource) {
    TPixmap dest;
    RescalePixmap(ColumnRow(15), dest, 0.1L, 1);
    EXPECT_EQ(dest, (TPixmap{{0, 7}}));  // the first column would be -2 without clamping

    TPixmap tall(15, TPixelRow(1));
    for (int y = 0; y < 15; ++y) tall[static_cast<std::size_t>(y)][0] = static_cast<TPixel>(y);
    // 15 x 0.1 = 1.5 rounds to 2 rows, and each value names the source row it came from.
    RescalePixmap(tall, dest, 1, 0.1L);
    ASSERT_EQ(dest.size(), 2u);
    for (const TConstPixelRowRef row : dest) EXPECT_LT(row[0], 15u);
}

TEST(Rescale, EmptySourcesAndBadFactors) {
    TPixmap dest = {{1}};
    RescalePixmap(TPixmap{}, dest, 2, 2);
    EXPECT_TRUE(dest.empty());

    // Rows without pixels still count: the height doubles from 2 to 4 while the width stays 0.
    RescalePixmap(TPixmap(2), dest, 2, 2);
    EXPECT_EQ(PixmapHeight(dest), 4);
    EXPECT_EQ(PixmapWidth(dest), 0);

    EXPECT_THROW(RescalePixmap(ColumnRow(3), dest, 0, 1), EZeroDivide);
    EXPECT_THROW(RescalePixmap(ColumnRow(3), dest, -1, 1), ERangeError);
    EXPECT_THROW(RescalePixmap(ColumnRow(3), dest, 1e30L, 1), EOutOfMemory);
    // 900 million pixels: a side that fits 32 bits, a map over the budget.
    EXPECT_THROW(RescalePixmap(ColumnRow(3), dest, 3e8L, 1), EOutOfMemory);
}

TEST(RealMatrix, ProductsAndDimensionCheck) {
    TRealMatrix identity;
    CreateRealMatrix(2, 2, identity, 0);
    identity[0][0] = identity[1][1] = 1;
    TRealVector v = {5, -7};
    MultiplyMatrixVector(identity, v, v);  // result may alias the input
    EXPECT_EQ(v, (TRealVector{5, -7}));

    TRealMatrix wide;
    CreateRealMatrix(2, 3, wide, 1);
    TRealVector r = {42};
    try {
        // The size check has to come before any write to r, which must still hold 42 after the
        // throw.
        MultiplyMatrixVector(wide, TRealVector{1, 2}, r);
        FAIL();
    } catch (const EIncompatibleMatrixDimensions& e) {
        EXPECT_STREQ(e.what(),
                     "When multiplying two matrices, the second matrix must have as many rows as "
                     "the first matrix has columns.");
    }
    EXPECT_EQ(r, (TRealVector{42}));

    // Each of the two rows gives 1 + 2 + 3 = 6, and r grows from one entry to two.
    MultiplyMatrixVector(wide, TRealVector{1, 2, 3}, r);
    EXPECT_EQ(r, (TRealVector{6, 6}));
}

}  // namespace
}  // namespace tintora
