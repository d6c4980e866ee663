// The 16-bit tally: first-appearance order against a plain map, keys with
// and without alpha, takes, 8-bit frames and entries at x 257, and sums
// that never wrap.
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <vector>

#include "analysis/colour_tally.h"
#include "analysis/wide_tally.h"
#include "platform/exceptions.h"

namespace tintora {
namespace {

constexpr TWidePixel Grey(std::uint16_t v, std::uint16_t alpha = 0xFFFF) {
    return MakeWidePixel(v, v, v, alpha);
}

// The plain first-appearance tally: a map from key to entry.
std::vector<TWideColourTotal> Reference(const std::vector<TWidePixel>& pixels, TWidePixel mask) {
    std::vector<TWideColourTotal> entries;
    std::map<TWidePixel, std::size_t> at;
    for (const TWidePixel p : pixels) {
        const auto [found, fresh] = at.try_emplace(p & mask, entries.size());
        if (fresh) entries.emplace_back(p, 0);
        ++entries[found->second].Count;
    }
    return entries;
}

TEST(WideTallyTest, KeysAndTakes) {
    // Ids 1 and 257 apart, and one that differs from another in alpha only.
    const std::vector<TWidePixel> pixels = {Grey(26001), Grey(26002), Grey(26001, 0),
                                            Grey(26258), Grey(26001), Grey(0, 0)};
    const struct {
        const char* Name;
        TTallyKey Key;
        TPixelTake Take;
        std::vector<TWideColourTotal> Expected;
    } cases[] = {
        {"by colour",
         TTallyKey::Rgb,
         {},
         {{Grey(26001), 3}, {Grey(26002), 1}, {Grey(26258), 1}, {Grey(0, 0), 1}}},
        {"by colour and alpha",
         TTallyKey::Rgba,
         {},
         {{Grey(26001), 2},
          {Grey(26002), 1},
          {Grey(26001, 0), 1},
          {Grey(26258), 1},
          {Grey(0, 0), 1}}},
        {"transparent left out",
         TTallyKey::Rgba,
         {false, true},
         {{Grey(26001), 2}, {Grey(26002), 1}, {Grey(26258), 1}}},
        {"opaque whatever the alpha",
         TTallyKey::Rgba,
         {true, true},
         {{Grey(26001), 3}, {Grey(26002), 1}, {Grey(26258), 1}, {Grey(0), 1}}},
    };
    for (const auto& c : cases) {
        TWideTally tally(c.Key);
        tally.AddPixels(pixels.data(), pixels.size(), c.Take);
        EXPECT_EQ(tally.TakeEntries(), c.Expected) << c.Name;
        EXPECT_EQ(tally.DistinctCount(), 0u) << c.Name << ": taken, the tally starts again";
    }
}

// Enough colours to grow the table many times, in runs and alone.
TEST(WideTallyTest, EqualsThePlainTallyWhileItGrows) {
    std::vector<TWidePixel> pixels;
    std::uint64_t state = 7;
    for (int i = 0; i < 60000; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        const TWidePixel p = (state >> 11) & 0x0003'0000'3FFF'00FFull;
        pixels.insert(pixels.end(), 1 + (state >> 60) % 3, p);
    }
    for (const TTallyKey key : {TTallyKey::Rgb, TTallyKey::Rgba}) {
        TWideTally tally(key);
        tally.AddPixels(pixels.data(), pixels.size(), {});
        const auto expected =
            Reference(pixels, key == TTallyKey::Rgba ? ~TWidePixel{0} : kWideRgbMask);
        EXPECT_GT(expected.size(), 50000u);
        EXPECT_EQ(tally.Entries(), expected);
        EXPECT_EQ(tally.PixelsCounted(), pixels.size());
    }
}

// An 8-bit frame counts as its words at x 257 would, and 8-bit entries
// widen to the same colours, order and counts.
TEST(WideTallyTest, EightBitFramesAndEntriesComeInTimes257) {
    TPixmap map(3, TPixelRow{0xFF650000, 0x00650000, 0xFF010203});
    TWideTally fromMap(TTallyKey::Rgb);
    fromMap.AddNarrowMap(map, {true, false});
    const std::vector<TWideColourTotal> expected = {
        {MakeWidePixel(0x6565, 0, 0, 0xFFFF), 6}, {MakeWidePixel(0x0101, 0x0202, 0x0303, 0xFFFF), 3}};
    EXPECT_EQ(fromMap.Entries(), expected);
    EXPECT_EQ(WidenEntries(TallyColours(map).data(), 2),
              std::vector<TWideColourTotal>({{MakeWidePixel(0x6565, 0, 0, 0xFFFF), 6},
                                             {MakeWidePixel(0x0101, 0x0202, 0x0303, 0xFFFF), 3}}));
    EXPECT_EQ(WidenPixel(0x80FF7F00), MakeWidePixel(0xFFFF, 0x7F7F, 0, 0x8080));
}

// A saved result's colours come one at a time, a set's files a few new
// colours each: the entries grow as a vector's do, never by a copy of them
// all for every colour added.
TEST(WideTallyTest, EntriesAddedAFewAtATimeAreNotCopiedEachTime) {
    TWideTally tally(TTallyKey::Rgb);
    std::size_t capacity = tally.Entries().capacity();
    int grown = 0;
    for (std::uint16_t v = 0; v < 20000; ++v) {
        const TWideColourTotal entry(Grey(v), 1);
        tally.AddEntries(&entry, 1);
        if (tally.Entries().capacity() != capacity) {
            capacity = tally.Entries().capacity();
            ++grown;
        }
    }
    EXPECT_EQ(tally.DistinctCount(), 20000u);
    EXPECT_LE(grown, 20);
}

TEST(WideTallyTest, SumsThatWouldWrapChangeNothing) {
    constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();
    TWideTally tally(TTallyKey::Rgb);
    const std::vector<TWideColourTotal> first = {{Grey(1), kMost - 1}, {Grey(2), 1}};
    tally.AddEntries(first.data(), first.size());
    const std::vector<TWideColourTotal> more = {{Grey(3), 0}, {Grey(1), 1}};
    EXPECT_THROW(tally.AddEntries(more.data(), more.size()), ERangeError);
    EXPECT_EQ(tally.Entries(), first);
    EXPECT_EQ(tally.PixelsCounted(), kMost);
}

}  // namespace
}  // namespace tintora
