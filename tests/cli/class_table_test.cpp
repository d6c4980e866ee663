// The classes of a set: places in first-appearance order over the files,
// the files and pixels behind each class, a file that does not fit leaving
// the table as it was; the median-frequency weights on worked examples;
// and the matrix's rows kept aside and read back exactly.
#include "cli/results/class_table.h"

#include <gtest/gtest.h>

#include <limits>

#include "cli/results/matrix_spool.h"
#include "platform/exceptions.h"

namespace tintora::cli {
namespace {

TEST(ClassTable, PlacesInFirstAppearanceOrderWithTheFilesAndPixelsBehindThem) {
    for (const TTallyKey key : {TTallyKey::Rgb, TTallyKey::Rgba}) {
        TClassTable table(key);
        EXPECT_EQ(table.AddFile(std::vector<TColourCount>{{0xFF000001, 3}, {0xFF000002, 1}}),
                  (std::vector<std::uint32_t>{0, 1}));
        // The same colour with another alpha: one class by colour, two by alpha.
        const std::vector<std::uint32_t> second =
            table.AddFile(std::vector<TColourTotal>{{0x80000002, 4}, {0xFF000003, 6}});
        const std::uint32_t apart = key == TTallyKey::Rgba ? 1 : 0;
        EXPECT_EQ(second, (std::vector<std::uint32_t>{1 + apart, 2 + apart}));
        EXPECT_EQ(table.Files(), 2u);
        EXPECT_EQ(table.TotalPixels(), 14u);
        const TColourClass& shared = table.Classes()[1];
        EXPECT_EQ(shared.Colour, 0xFF000002u);
        EXPECT_EQ(shared.Pixels, key == TTallyKey::Rgba ? 1u : 5u);
        EXPECT_EQ(shared.Files, key == TTallyKey::Rgba ? 1u : 2u);
        EXPECT_EQ(shared.FilePixels, key == TTallyKey::Rgba ? 4u : 14u);
        EXPECT_EQ(table.Classes().back().FilePixels, 10u);
    }
}

TEST(ClassTable, AFileWhosePixelsWouldPassSixtyFourBitsLeavesTheTableAsItWas) {
    constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();
    TClassTable table;
    table.AddFile(std::vector<TColourTotal>{{0xFF000001, kMost - 10}});
    EXPECT_THROW(table.AddFile(std::vector<TColourTotal>{{0xFF000002, 5}, {0xFF000001, 6}}),
                 ERangeError);
    EXPECT_EQ(table.Files(), 1u);
    EXPECT_EQ(table.TotalPixels(), kMost - 10);
    ASSERT_EQ(table.Classes().size(), 1u);
    // The colour the failed file brought is not known: it is new again.
    EXPECT_EQ(table.AddFile(std::vector<TColourTotal>{{0xFF000002, 10}}),
              (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(table.TotalPixels(), kMost);
}

TColourClass Class(std::uint64_t pixels, std::uint64_t filePixels) {
    TColourClass c;
    c.Colour = 0;
    c.Pixels = pixels;
    c.Files = 1;
    c.FilePixels = filePixels;
    return c;
}

TEST(MedianFrequencyWeights, TheMedianFrequencyOverEachClasssFrequency) {
    // Frequencies 0.5, 0.25, 0.1: the median is 0.25.
    const std::vector<double> odd =
        MedianFrequencyWeights({Class(50, 100), Class(25, 100), Class(10, 100)});
    ASSERT_EQ(odd.size(), 3u);
    EXPECT_DOUBLE_EQ(odd[0], 0.5);
    EXPECT_DOUBLE_EQ(odd[1], 1.0);
    EXPECT_DOUBLE_EQ(odd[2], 2.5);
    // An even number: the mean of the two middle frequencies, 0.3 and 0.5.
    // The frequency counts only the files that hold the class: 20 of 40.
    const std::vector<double> even =
        MedianFrequencyWeights({Class(20, 40), Class(1, 10), Class(30, 100), Class(9, 10)});
    ASSERT_EQ(even.size(), 4u);
    EXPECT_DOUBLE_EQ(even[0], 0.8);
    EXPECT_DOUBLE_EQ(even[1], 4.0);
    EXPECT_DOUBLE_EQ(even[2], 0.4 / 0.3);
    EXPECT_DOUBLE_EQ(even[3], 0.4 / 0.9);
    EXPECT_EQ(MedianFrequencyWeights({Class(7, 7)}), (std::vector<double>{1.0}));
    EXPECT_TRUE(MedianFrequencyWeights({}).empty());
}

TEST(MatrixSpool, RowsComeBackInOrderWhateverTheirNamesHold) {
    const std::vector<std::pair<std::string, std::vector<TMatrixCell>>> rows = {
        {"a,b.png", {{0, 5}, {3, std::numeric_limits<std::uint64_t>::max()}}},
        {std::string("line\nbreak\0nul", 14), {}},
        {"", {{7, 1}}},
    };
    TMatrixSpool spool;
    for (const auto& [file, cells] : rows) spool.Append(file, cells);
    std::size_t next = 0;
    spool.ReadBack([&](const std::string& file, const std::vector<TMatrixCell>& cells) {
        ASSERT_LT(next, rows.size());
        EXPECT_EQ(file, rows[next].first);
        ASSERT_EQ(cells.size(), rows[next].second.size());
        for (std::size_t i = 0; i < cells.size(); ++i) {
            EXPECT_EQ(cells[i].Place, rows[next].second[i].Place);
            EXPECT_EQ(cells[i].Count, rows[next].second[i].Count);
        }
        ++next;
    });
    EXPECT_EQ(next, rows.size());
}

}  // namespace
}  // namespace tintora::cli
