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

std::vector<TColourTotal> Tally(TTallyKey key, TPixelTake take) {
    TKeyedTally tally(key);
    tally.AddPixels(kPixels.data(), kPixels.size(), take);
    return tally.TakeEntries();
}

TEST(KeyedTallyTest, KeysAndTakes) {
    const struct {
        const char* Name;
        TTallyKey Key;
        TPixelTake Take;
        std::vector<TColourTotal> Expected;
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
    std::vector<TColourTotal> expected;
    for (const TColourCount& entry : TallyColours(map, 1)) {
        expected.emplace_back(entry.Colour, entry.Count);
    }
    EXPECT_EQ(keyed.TakeEntries(), expected);
}

// Counts run past 2^32 (frames of one canvas easily do) and stop, checked,
// at 2^64.
TEST(KeyedTallyTest, CountsAreSixtyFourBitsAndNeverWrap) {
    constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();
    TKeyedTally tally(TTallyKey::Rgb);
    const TColourTotal big{0xFF000000, std::numeric_limits<std::uint32_t>::max()};
    tally.AddEntries(&big, 1);
    const TPixel one = 0xFF000000;
    tally.AddPixels(&one, 1, {});
    EXPECT_EQ(tally.Entries()[0].Count, std::uint64_t{1} << 32);

    TKeyedTally full(TTallyKey::Rgb);
    const TColourTotal almost{0xFF000000, kMost - 1};
    full.AddEntries(&almost, 1);
    full.AddPixels(&one, 1, {});
    EXPECT_THROW(full.AddPixels(&one, 1, {}), ERangeError);
    EXPECT_EQ(full.Entries()[0].Count, kMost);
}

// A merged set must stay what it was when a member does not fit: neither
// the new colours listed before the one that overflows nor its partner's
// earlier sums may remain.
// As for the 16-bit tally: entries added a few at a time grow as a
// vector's do, by colour and by alpha too.
TEST(KeyedTallyTest, EntriesAddedAFewAtATimeAreNotCopiedEachTime) {
    for (const TTallyKey key : {TTallyKey::Rgb, TTallyKey::Rgba}) {
        TKeyedTally tally(key);
        std::size_t capacity = tally.Entries().capacity();
        int grown = 0;
        for (std::uint32_t v = 0; v < 20000; ++v) {
            const TColourTotal entry(0xFF000000u | v, 1);
            tally.AddEntries(&entry, 1);
            if (tally.Entries().capacity() != capacity) {
                capacity = tally.Entries().capacity();
                ++grown;
            }
        }
        EXPECT_EQ(tally.DistinctCount(), 20000u);
        EXPECT_LE(grown, 20);
    }
}

TEST(KeyedTallyTest, EntriesThatDoNotFitChangeNothing) {
    for (const TTallyKey key : {TTallyKey::Rgb, TTallyKey::Rgba}) {
        TKeyedTally tally(key);
        constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();
        const std::vector<TColourTotal> first = {{0xFF000001, 7}, {0xFF000002, kMost - 7 - 6}};
        tally.AddEntries(first.data(), first.size());
        std::vector<TColourTotal> next = {{0xFF000001, 3}, {0xFF000003, 1}, {0xFF000002, 2}};
        for (std::uint32_t c = 0; c < 5000; ++c) next.insert(next.begin() + 1, {0xFF100000 + c, 1});
        EXPECT_THROW(tally.AddEntries(next.data(), next.size()), ERangeError);
        EXPECT_EQ(tally.Entries(), first);
        EXPECT_EQ(tally.PixelsCounted(), kMost - 6);
        next.pop_back();
        next.resize(4);
        tally.AddEntries(next.data(), next.size());
        EXPECT_EQ(tally.DistinctCount(), 5u);
        EXPECT_EQ(tally.Entries()[0].Count, 10u);
    }
}

// Frames counted by what each changes give the tally of every whole frame,
// in the same order: areas that change nothing, that change all, that lie
// partly off the canvas, colours that leave and come back, transparent
// pixels left out, and alpha told apart.
TEST(KeyedTallyTest, FramesCountedByTheirChangesEqualEveryWholeFrame) {
    const struct {
        const char* Name;
        TTallyKey Key;
        TPixelTake Take;
    } cases[] = {
        {"by colour", TTallyKey::Rgb, {}},
        {"by colour and alpha, transparent left out", TTallyKey::Rgba, {false, true}},
        {"opaque", TTallyKey::Rgba, {true, false}},
    };
    const TPixel palette[] = {0xFF102030, 0x00102030, 0x80FF0000, 0xFF00FF00,
                              0x00000000, 0xFF0000FF, 0x40404040};
    for (const auto& c : cases) {
        TPixmap canvas(9, TPixelRow(13, 0x00000000));
        TKeyedTally byChanges(c.Key, c.Take);
        TKeyedTally wholeFrames(c.Key);
        std::uint32_t state = 7;
        const auto next = [&state](std::uint32_t below) {
            state = state * 1103515245u + 12345u;
            return (state >> 16) % below;
        };
        for (int frame = 0; frame < 200; ++frame) {
            TFrameArea area = WholeFrame(canvas);
            if (frame != 0) {
                // Past the canvas now and then: the tally clips.
                area = {next(15), next(11), next(16), next(12)};
                byChanges.FrameWillChange(canvas, area);
            }
            // Draw in part of the area only: the area may claim more.
            for (std::size_t y = area.Top; y < area.Top + area.Height && y < canvas.size(); ++y) {
                for (std::size_t x = area.Left; x < area.Left + area.Width && x < canvas.width();
                     ++x) {
                    if (next(3) != 0) canvas[y][x] = palette[next(frame < 100 ? 4 : 7)];
                }
            }
            byChanges.FrameChanged(canvas, area);
            wholeFrames.AddMap(canvas, c.Take);
        }
        EXPECT_EQ(byChanges.FramesCounted(), 200u) << c.Name;
        EXPECT_EQ(byChanges.PixelsCounted(), wholeFrames.PixelsCounted()) << c.Name;
        EXPECT_EQ(byChanges.TakeEntries(), wholeFrames.TakeEntries()) << c.Name;
    }
}

}  // namespace
}  // namespace tintora
