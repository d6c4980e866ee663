// The merged tally of a set: sums in 64 bits, first-appearance order, and a
// file that cannot be added leaving the set exactly as it was before it.
#include "cli/results/merged_tally.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/exceptions.h"

namespace tintora::cli {
namespace {

constexpr std::uint32_t kMost = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint64_t kMost64 = std::numeric_limits<std::uint64_t>::max();

TEST(MergedTally, SumsEqualColoursInFirstAppearanceOrderKeepingTheFirstWord) {
    TMergedTally merged;
    merged.Add("a", {{0xFF112233, 2}, {0xFF445566, 1}});
    // Same colour with another alpha: summed under the first word met.
    merged.Add("b", {{0x00445566, 4}, {0xFF778899, 7}});
    EXPECT_EQ(merged.Files, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(merged.Entries,
              (std::vector<TColourTotal>{{0xFF112233, 2}, {0xFF445566, 5}, {0xFF778899, 7}}));
    EXPECT_EQ(merged.TotalPixels, 14u);
}

// 2,100 full-HD frames of one background hold more than 2^32 pixels of it.
TEST(MergedTally, SumsPastThirtyTwoBitsExactly) {
    TMergedTally merged;
    merged.Add("a", {{0xFF000001, kMost - 3}});
    merged.Add("b", {{0xFF000001, kMost}, {0xFF000002, 1}});
    EXPECT_EQ(merged.Entries, (std::vector<TColourTotal>{{0xFF000001, 2 * std::uint64_t{kMost} - 3},
                                                         {0xFF000002, 1}}));
    EXPECT_EQ(merged.TotalPixels, 2 * std::uint64_t{kMost} - 2);
}

TEST(MergedTally, ByAlphaTooColoursThatDifferInAlphaStayApartAndSumPastThirtyTwoBits) {
    TMergedTally merged(TTallyKey::Rgba);
    merged.Add("a", {{0xFF445566, kMost}, {0x00445566, 1}});
    merged.Add("b", {{0x00445566, 2}, {0xFF445566, kMost}});
    EXPECT_EQ(merged.Entries,
              (std::vector<TColourTotal>{{0xFF445566, 2 * std::uint64_t{kMost}}, {0x00445566, 3}}));
}

// The overflow comes after the failing file has already summed one colour
// and brought a new one: both must be taken back.
TEST(MergedTally, AFileWhoseSumOverflowsLeavesTheSetAsBefore) {
    for (const TTallyKey key : {TTallyKey::Rgb, TTallyKey::Rgba}) {
        TMergedTally merged(key);
        merged.Add("a", {{0xFF000001, 10}, {0xFF000002, kMost - 1}});
        // A saved result's colour fills the set to 7 pixels short of 2^64.
        merged.AddColour(0xFF000004, kMost64 - 7 - merged.TotalPixels);
        const std::vector<std::string> filesBefore = merged.Files;
        const std::vector<TColourTotal> entriesBefore = merged.Entries;
        try {
            merged.Add("b", {{0xFF000001, 5}, {0xFF000003, 1}, {0xFF000002, 2}});
            FAIL() << "no overflow reported";
        } catch (const ERangeError& e) {
            EXPECT_NE(std::string(e.what()).find("merged set's pixels would exceed"), std::string::npos)
                << e.what();
        }
        EXPECT_EQ(merged.Files, filesBefore);
        EXPECT_EQ(merged.Entries, entriesBefore);
        EXPECT_EQ(merged.TotalPixels, kMost64 - 7);
        // The colour that came with the failing file is new again to the next one.
        merged.Add("c", {{0xFF000003, 4}, {0xFF000002, 1}});
        EXPECT_EQ(merged.Files, (std::vector<std::string>{"a", "c"}));
        EXPECT_EQ(merged.Entries[3], TColourTotal(0xFF000003, 4));
        EXPECT_EQ(merged.Entries[1], TColourTotal(0xFF000002, kMost));
        EXPECT_EQ(merged.TotalPixels, kMost64 - 2);
    }
}

}  // namespace
}  // namespace tintora::cli
