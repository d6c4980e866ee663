// Palettes of K colours: a tally of at most K colours is its own palette,
// clear clusters give their centres, and a palette is fixed by value,
// whatever the order of the entries and the threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "analysis/near/colour_groups.h"
#include "analysis/near/palette.h"

namespace tintora::near {
namespace {

TEST(NearPaletteTest, FewColoursAreTheirOwnPalette) {
    const std::vector<TColourTotal> entries = {{0x00102030, 3}, {0xFF0000FF, 9}, {0x80000000, 3}, {0xFF777777, 0}};
    const TPalette palette = ChoosePalette(entries, {4, 1});
    ASSERT_EQ(palette.Colours.size(), 3u);  // a colour of no pixels is left out
    EXPECT_EQ(palette.Colours[0].Colour, 0xFF0000FFu);
    EXPECT_EQ(palette.Colours[0].Count, 9u);
    EXPECT_EQ(palette.Colours[1].Colour, 0xFF000000u);  // ties by value
    EXPECT_EQ(palette.Colours[2].Colour, 0xFF102030u);
    EXPECT_EQ(palette.TotalPixels, 15u);
    EXPECT_EQ(palette.MeanError, 0.0);
}

// Three tight clusters of 300 colours each around red, teal and grey.
std::vector<TColourTotal> Clusters(std::mt19937& draw) {
    const TPixel centres[] = {0xFFC83228, 0xFF28A096, 0xFF808080};
    std::uniform_int_distribution<int> nudge(-5, 5);
    std::vector<TColourTotal> entries;
    std::vector<bool> taken(1 << 24, false);
    for (const TPixel c : centres) {
        for (int n = 0; n < 300;) {
            const auto at = [&](std::uint8_t v) { return static_cast<std::uint8_t>(v + nudge(draw)); };
            const TPixel colour = MakePixel(at(PixelRed(c)), at(PixelGreen(c)), at(PixelBlue(c)), 255);
            if (taken[colour & 0xFFFFFF]) continue;
            taken[colour & 0xFFFFFF] = true;
            entries.emplace_back(colour, 1 + draw() % 9);
            ++n;
        }
    }
    return entries;
}

TEST(NearPaletteTest, ClustersGiveTheirCentres) {
    std::mt19937 draw(5);
    const std::vector<TColourTotal> entries = Clusters(draw);
    const TPalette palette = ChoosePalette(entries, {3, 2});
    ASSERT_EQ(palette.Colours.size(), 3u);
    std::uint64_t counted = 0;
    for (const TPaletteColour& c : palette.Colours) {
        const bool nearACentre = std::any_of(
            std::begin({0xFFC83228u, 0xFF28A096u, 0xFF808080u}), std::end({0xFFC83228u, 0xFF28A096u, 0xFF808080u}),
            [&](TPixel centre) {
                return std::abs(PixelRed(c.Colour) - PixelRed(centre)) <= 2 &&
                       std::abs(PixelGreen(c.Colour) - PixelGreen(centre)) <= 2 &&
                       std::abs(PixelBlue(c.Colour) - PixelBlue(centre)) <= 2;
            });
        EXPECT_TRUE(nearACentre) << std::hex << c.Colour;
        counted += c.Count;
    }
    EXPECT_EQ(counted, palette.TotalPixels);
    EXPECT_LT(palette.MeanError, 3.0);
}

// 20,000 random colours: far from converging in the rounds given, so every
// round's sums count.
TEST(NearPaletteTest, FixedByValue) {
    std::mt19937 draw(2026);
    std::vector<TColourTotal> entries;
    std::vector<bool> taken(1 << 24, false);
    while (entries.size() < 20000) {
        const TPixel colour = draw() & 0xFFFFFFu;
        if (taken[colour]) continue;
        taken[colour] = true;
        entries.emplace_back(colour | 0xFF000000u, 1 + draw() % 100);
    }
    const TPalette palette = ChoosePalette(entries, {8, 1});
    std::vector<std::pair<TPixel, std::uint64_t>> got;
    for (const TPaletteColour& c : palette.Colours) got.emplace_back(c.Colour, c.Count);
    const std::vector<std::pair<TPixel, std::uint64_t>> expected = {
        {0xFF8FDE60, 190195}, {0xFF598D5E, 144674}, {0xFF4747C3, 127152}, {0xFF88CBD3, 120861},
        {0xFFB955CD, 119061}, {0xFFC33F54, 111917}, {0xFF463445, 103065}, {0xFFD9957C, 92429},
    };
    EXPECT_EQ(got, expected);
    EXPECT_EQ(palette.Rounds, kPaletteRounds);
    // The same bits on every machine: no rounding may differ anywhere.
    EXPECT_EQ(palette.MeanError, 0x1.3a561c4a62a8fp+3);
    std::shuffle(entries.begin(), entries.end(), draw);
    const TPalette again = ChoosePalette(entries, {8, 2});
    ASSERT_EQ(again.Colours.size(), palette.Colours.size());
    for (std::size_t k = 0; k < again.Colours.size(); ++k) {
        EXPECT_EQ(again.Colours[k].Colour, palette.Colours[k].Colour);
        EXPECT_EQ(again.Colours[k].Count, palette.Colours[k].Count);
    }
    EXPECT_EQ(again.MeanError, palette.MeanError);
    EXPECT_EQ(again.Rounds, palette.Rounds);
}

// Enough colours for several slices of work: two threads must give the
// very palette one does, and so must groups made on two.
TEST(NearPaletteTest, ThreadsChangeNothing) {
    std::mt19937 draw(77);
    std::vector<TColourTotal> entries;
    std::vector<bool> taken(1 << 24, false);
    while (entries.size() < 150000) {
        const TPixel colour = draw() & 0xFFFFFFu;
        if (taken[colour]) continue;
        taken[colour] = true;
        entries.emplace_back(colour | 0xFF000000u, 1 + draw() % 7);
    }
    const TPalette one = ChoosePalette(entries, {6, 1});
    const TPalette two = ChoosePalette(entries, {6, 2});
    ASSERT_EQ(one.Colours.size(), two.Colours.size());
    for (std::size_t k = 0; k < one.Colours.size(); ++k) {
        EXPECT_EQ(one.Colours[k].Colour, two.Colours[k].Colour);
        EXPECT_EQ(one.Colours[k].Count, two.Colours[k].Count);
    }
    EXPECT_EQ(one.MeanError, two.MeanError);
    const TColourGroups alone = GroupColours(entries, {TColourMetric::OkLab, 3, TGroupMode::Leader, 1});
    const TColourGroups shared = GroupColours(entries, {TColourMetric::OkLab, 3, TGroupMode::Leader, 2});
    ASSERT_EQ(alone.Groups.size(), shared.Groups.size());
    EXPECT_EQ(alone.Members, shared.Members);
    for (std::size_t g = 0; g < alone.Groups.size(); ++g) {
        EXPECT_EQ(alone.Groups[g].Mean, shared.Groups[g].Mean);
        EXPECT_EQ(alone.Groups[g].Spread, shared.Groups[g].Spread);
    }
}

}  // namespace
}  // namespace tintora::near
