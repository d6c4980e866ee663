// The tally of a palette picture's indices against the tallies of its map:
// the same entries (order, first word, counts) for every packing, palettes
// whose entries repeat colours, alpha told apart or not, transparent pixels
// left out, and pieces handed over out of walk order with a background.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "analysis/colour_tally.h"
#include "analysis/index_tally.h"
#include "analysis/keyed_tally.h"

namespace tintora {
namespace {

// Entries that repeat a colour: 1 and 5 are one word, 2 differs from 1 in
// alpha alone, 3 and 4 are transparent, 4 with the colour of 0.
TIndexPalette RepeatingPalette(std::uint8_t bits) {
    TIndexPalette palette;
    palette.Bits = bits;
    const TPixel base[] = {0xFF102030, 0xFFFF0000, 0x80FF0000, 0x0000FF00,
                           0x00102030, 0xFFFF0000, 0xFF000000, 0x7F7F7F7F};
    for (int i = 0; i < 256; ++i) {
        palette.Words[i] = i < 8 ? base[i] : MakePixel(static_cast<std::uint8_t>(i), 0, 1, 255);
    }
    palette.Background = 0x00000000;
    return palette;
}

// A picture as indices (a background pixel is -1) and as the map its
// reader would give.
struct TIndexedPicture {
    std::uint32_t Width;
    std::vector<std::vector<int>> Indices;
    TIndexPalette Palette;

    TPixmap Map() const {
        TPixmap map(Indices.size(), TPixelRow(Width));
        for (std::size_t y = 0; y < Indices.size(); ++y) {
            for (std::uint32_t x = 0; x < Width; ++x) {
                const int i = Indices[y][x];
                map[y][x] = i < 0 ? Palette.Background : Palette.Words[i];
            }
        }
        return map;
    }
};

// Mostly runs of one index with strays, so that both the run and the mixed
// chunks of the count are met.
TIndexedPicture RunsAndStrays(std::uint32_t width, std::uint32_t height, std::uint8_t bits,
                              std::uint32_t seed) {
    std::mt19937 random(seed);
    const int indices = 1 << bits;
    TIndexedPicture picture{width, {}, RepeatingPalette(bits)};
    for (std::uint32_t y = 0; y < height; ++y) {
        std::vector<int> row(width);
        int run = static_cast<int>(random() % indices);
        for (std::uint32_t x = 0; x < width; ++x) {
            if (random() % 23 == 0) run = static_cast<int>(random() % indices);
            row[x] = random() % 7 == 0 ? static_cast<int>(random() % indices) : run;
        }
        picture.Indices.push_back(row);
    }
    return picture;
}

// Row y packed at the palette's bits, from the high bits down.
std::vector<std::uint8_t> Packed(const TIndexedPicture& picture, std::size_t y) {
    const unsigned bits = picture.Palette.Bits;
    std::vector<std::uint8_t> bytes((picture.Width * bits + 7) / 8);
    for (std::uint32_t x = 0; x < picture.Width; ++x) {
        const std::size_t bit = std::size_t{x} * bits;
        bytes[bit / 8] |= static_cast<std::uint8_t>(picture.Indices[y][x] << (8 - bits - bit % 8));
    }
    return bytes;
}

void ExpectSameAsTheMap(const TIndexedPicture& picture,
                        const std::function<void(TIndexTally&)>& handOver) {
    const TPixmap map = picture.Map();
    {
        TIndexTally tally;
        ASSERT_TRUE(tally.TakesIndices(picture.Width, static_cast<std::uint32_t>(map.size())));
        tally.TakePalette(picture.Palette);
        handOver(tally);
        EXPECT_EQ(tally.Entries(), TallyColours(map, 1));
        // Each colour's first position is its first pixel in the walk.
        for (const TIndexedColour& colour : tally.Colours()) {
            std::uint64_t at = 0;
            while ((map.data()[at] & 0xFFFFFF) != (colour.Colour & 0xFFFFFF)) ++at;
            EXPECT_EQ(colour.First, at);
        }
    }
    for (const TTallyKey key : {TTallyKey::Rgb, TTallyKey::Rgba}) {
        for (const bool skip : {false, true}) {
            TIndexTally tally(key, skip);
            tally.TakesIndices(picture.Width, static_cast<std::uint32_t>(map.size()));
            tally.TakePalette(picture.Palette);
            handOver(tally);
            TKeyedTally keyed(key);
            keyed.AddMap(map, TPixelTake{false, skip});
            EXPECT_EQ(tally.PixelsCounted(), keyed.PixelsCounted());
            EXPECT_EQ(tally.DistinctCount(), keyed.DistinctCount());
            EXPECT_EQ(tally.Totals(), keyed.TakeEntries())
                << (key == TTallyKey::Rgba ? "by alpha too" : "by colour")
                << (skip ? ", transparent left out" : "");
        }
    }
}

TEST(IndexTally, RowsOfEveryPackingGiveTheTalliesOfTheMap) {
    // Widths about the 16-symbol chunks and the bytes packed indices share.
    for (const std::uint8_t bits : {1, 2, 4, 8}) {
        for (const std::uint32_t width : {1u, 3u, 15u, 16u, 17u, 33u, 131u, 257u}) {
            SCOPED_TRACE(std::to_string(bits) + " bits, width " + std::to_string(width));
            const TIndexedPicture picture = RunsAndStrays(width, 9, bits, width * 31 + bits);
            ExpectSameAsTheMap(picture, [&picture](TIndexTally& tally) {
                for (std::size_t y = 0; y < picture.Indices.size(); ++y) {
                    const std::vector<std::uint8_t> row = Packed(picture, y);
                    tally.TakeIndices(static_cast<std::uint32_t>(y), 0, row.data(), picture.Width);
                }
            });
        }
    }
}

// As a GIF hands over its first frame: the screen above it at once, each
// of its rows between the screen left and right of it, in the order of an
// interlaced frame's passes, then the screen below.
TEST(IndexTally, PiecesOutOfWalkOrderWithABackground) {
    constexpr std::uint32_t kWidth = 40, kHeight = 30;
    constexpr std::uint32_t kLeft = 5, kTop = 3, kRight = 29, kBottom = 27;
    TIndexedPicture picture = RunsAndStrays(kWidth, kHeight, 8, 5);
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            if (y < kTop || y >= kBottom || x < kLeft || x >= kRight) picture.Indices[y][x] = -1;
        }
    }
    std::vector<std::uint32_t> order;
    for (const auto& [start, step] : {std::pair{0u, 8u}, {4u, 8u}, {2u, 4u}, {1u, 2u}}) {
        for (std::uint32_t row = start; row < kBottom - kTop; row += step) order.push_back(row);
    }
    ExpectSameAsTheMap(picture, [&](TIndexTally& tally) {
        tally.TakeBackground(0, 0, kTop * kWidth);
        for (const std::uint32_t row : order) {
            const std::uint32_t y = kTop + row;
            std::vector<std::uint8_t> indices;
            for (std::uint32_t x = kLeft; x < kRight; ++x) {
                indices.push_back(static_cast<std::uint8_t>(picture.Indices[y][x]));
            }
            tally.TakeBackground(y, 0, kLeft);
            tally.TakeIndices(y, kLeft, indices.data(), indices.size());
            tally.TakeBackground(y, kRight, kWidth - kRight);
        }
        tally.TakeBackground(kBottom, 0, (kHeight - kBottom) * kWidth);
    });
}

}  // namespace
}  // namespace tintora
