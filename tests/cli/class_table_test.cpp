// The classes of a set: places in first-appearance order over the files,
// the files and pixels behind each class, a file that does not fit leaving
// the table as it was, at 8 and 16 bits a sample; the median-frequency
// weights on worked examples; the matrix's rows kept aside and read back
// exactly; and the tables of a set taking only tallies of their own depth.
#include "cli/results/class_table.h"

#include <gtest/gtest.h>

#include <limits>

#include "cli/commands/set_tables.h"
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

// 16-bit colours: red one apart (26001, 26002), greens and blues equal,
// they are two classes, which one byte a sample would merge and a key of
// the low 24 bits would too; alpha parts them only when asked.
TEST(ClassTable, SixteenBitColoursAreClassesByTheirSixteenBitKey) {
    const TWidePixel opaque = MakeWidePixel(26001, 26001, 26001, 65535);
    const TWidePixel next = MakeWidePixel(26002, 26001, 26001, 65535);
    const TWidePixel faint = MakeWidePixel(26001, 26001, 26001, 0x8000);
    for (const TTallyKey key : {TTallyKey::Rgb, TTallyKey::Rgba}) {
        SCOPED_TRACE(key == TTallyKey::Rgba ? "by alpha too" : "by colour");
        TWideClassTable table(key);
        EXPECT_EQ(table.AddFile(std::vector<TWideColourTotal>{{opaque, 3}, {next, 1}}),
                  (std::vector<std::uint32_t>{0, 1}));
        const std::uint32_t apart = key == TTallyKey::Rgba ? 2 : 0;
        EXPECT_EQ(table.AddFile(std::vector<TWideColourTotal>{{faint, 4}, {next, 2}}),
                  (std::vector<std::uint32_t>{apart, 1}));
        EXPECT_EQ(table.Classes()[0].Colour, opaque);
        EXPECT_EQ(table.Classes()[0].Pixels, key == TTallyKey::Rgba ? 3u : 7u);
        EXPECT_EQ(table.Classes()[1].Files, 2u);
        EXPECT_EQ(table.Classes()[1].FilePixels, 10u);
    }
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

// The options make a table of one depth and every tally of the run at that
// depth; a tally of the other depth is refused, not mixed in on another scale.
TEST(SetTable, ATallyOfTheOtherDepthIsRefusedAndLeavesTheTableAsItWas) {
    for (const TCommand command : {TCommand::Analyze, TCommand::Classes}) {
        for (const int depth : {8, 16}) {
            SCOPED_TRACE(std::to_string(depth) + " bits");
            TCliOptions options;
            options.Command = command;
            options.Format =
                command == TCommand::Analyze ? TAnalysisFormat::Matrix : TAnalysisFormat::Text;
            options.Depth = depth;
            const std::unique_ptr<TSetTable> table = MakeSetTable(options);
            ASSERT_NE(table, nullptr);
            if (depth == 8) {
                EXPECT_THROW(
                    table->Add("a.png", std::vector<TWideColourTotal>{{0xFFFF659165916591u, 1}}),
                    Exception);
            } else {
                EXPECT_THROW(table->Add("a.png", std::vector<TColourCount>{{0xFF656565u, 1}}),
                             Exception);
                EXPECT_THROW(table->Add("a.png", std::vector<TColourTotal>{{0xFF656565u, 1}}),
                             Exception);
            }
            EXPECT_EQ(table->Files(), 0u);
        }
    }
}

}  // namespace
}  // namespace tintora::cli
