// The keyed tally: first-appearance order, alpha told apart or not, pixels
// left out by alpha or taken as opaque, and counts that never wrap.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "analysis/colour_tally.h"
#include "analysis/keyed_tally.h"
#include "platform/exceptions.h"

namespace tintora {
namespace {

const std::vector<TPixel> kPixels = {0xFF0000FF, 0x800000FF, 0x00FFFFFF, 0xFF0000FF,
                                     0x00000000, 0x800000FF, 0x12345678};

std::vector<TColourCount> Tally(TTallyKey key, TPixelTake take) {
    TKeyedTally tally(key);
    tally.AddPixels(kPixels.data(), kPixels.size(), take);
    return tally.TakeEntries();
}

TEST(KeyedTallyTest, KeysAndTakes) {
    const struct {
        const char* Name;
        TTallyKey Key;
        TPixelTake Take;
        std::vector<TColourCount> Expected;
    } cases[] = {
        {"by colour, every pixel",
         TTallyKey::Rgb,
         {},
         {{0xFF0000FF, 4}, {0x00FFFFFF, 1}, {0x00000000, 1}, {0x12345678, 1}}},
        {"by colour and alpha",
         TTallyKey::Rgba,
         {},
         {{0xFF0000FF, 2}, {0x800000FF, 2}, {0x00FFFFFF, 1}, {0x00000000, 1}, {0x12345678, 1}}},
        {"transparent left out",
         TTallyKey::Rgba,
         {false, true},
         {{0xFF0000FF, 2}, {0x800000FF, 2}, {0x12345678, 1}}},
        {"opaque: alpha 255 whatever the word",
         TTallyKey::Rgba,
         {true, true},
         {{0xFF0000FF, 4}, {0xFFFFFFFF, 1}, {0xFF000000, 1}, {0xFF345678, 1}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Tally(c.Key, c.Take), c.Expected) << c.Name;
    }
}

// By colour alone the entries are those of the distinct-colour tally.
TEST(KeyedTallyTest, ByColourEqualsTheDistinctColourTally) {
    TPixmap map(300, TPixelRow(257));
    std::uint32_t state = 1;
    for (auto row : map) {
        for (TPixel& p : row) {
            state = state * 1103515245u + 12345u;
            p = (state >> 8) & 0x0300FF0Fu;  // many repeats, some alpha
        }
    }
    TKeyedTally keyed(TTallyKey::Rgb);
    keyed.AddMap(map, {});
    EXPECT_EQ(keyed.PixelsCounted(), 300u * 257u);
    EXPECT_EQ(keyed.TakeEntries(), TallyColours(map, 1));
}

TEST(KeyedTallyTest, ACountThatWouldWrapIsARangeError) {
    TKeyedTally tally(TTallyKey::Rgb);
    const TColourCount big{0xFF000000, std::numeric_limits<std::uint32_t>::max() - 1};
    tally.AddEntries(&big, 1);
    const TPixel one = 0xFF000000;
    tally.AddPixels(&one, 1, {});
    EXPECT_THROW(tally.AddPixels(&one, 1, {}), ERangeError);
    EXPECT_EQ(tally.Entries()[0].Count, std::numeric_limits<std::uint32_t>::max());
}

// A merged set must stay what it was when a member does not fit: neither
// the new colours listed before the one that overflows nor its partner's
// earlier sums may remain.
TEST(KeyedTallyTest, EntriesThatDoNotFitChangeNothing) {
    for (const TTallyKey key : {TTallyKey::Rgb, TTallyKey::Rgba}) {
        TKeyedTally tally(key);
        const std::vector<TColourCount> first = {
            {0xFF000001, 7}, {0xFF000002, std::numeric_limits<std::uint32_t>::max() - 1}};
        tally.AddEntries(first.data(), first.size());
        std::vector<TColourCount> next = {{0xFF000001, 3}, {0xFF000003, 1}, {0xFF000002, 2}};
        for (std::uint32_t c = 0; c < 5000; ++c) next.insert(next.begin() + 1, {0xFF100000 + c, 1});
        EXPECT_THROW(tally.AddEntries(next.data(), next.size()), ERangeError);
        EXPECT_EQ(tally.Entries(), first);
        EXPECT_EQ(tally.PixelsCounted(),
                  std::uint64_t{std::numeric_limits<std::uint32_t>::max()} + 6);
        next.pop_back();
        tally.AddEntries(next.data(), next.size());
        EXPECT_EQ(tally.DistinctCount(), 5003u);
        EXPECT_EQ(tally.Entries()[0].Count, 10u);
    }
}

}  // namespace
}  // namespace tintora
