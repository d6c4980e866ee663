// The tally against a plain reference (a linear search in first-appearance
// order, as the window first described it), and the quick count.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <unordered_map>

#include "analysis/colour_tally.h"
#include "analysis/row_walk_tally.h"
#include "platform/exceptions.h"

namespace tintora {

void PrintTo(const TColourCount& e, std::ostream* os) {
    *os << std::hex << e.Colour << std::dec << ":" << e.Count;
}

namespace {

// Straightforward tally: entries in order of first appearance, each keeping
// the first pixel word met, counted by red, green and blue.
std::vector<TColourCount> ReferenceTally(const TPixmap& map) {
    std::vector<TColourCount> entries;
    std::unordered_map<TPixel, std::size_t> index;
    for (const TConstPixelRowRef row : map) {
        for (const TPixel p : row) {
            const auto [it, added] = index.emplace(p & 0xFFFFFFu, entries.size());
            if (added) entries.push_back({p, 0});
            ++entries[it->second].Count;
        }
    }
    return entries;
}

// Random maps whose colours differ in every byte, alpha included, so that
// a tally keyed or compared on the wrong bits shows.
TPixmap RandomMap(int height, int width, int colours, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<TPixel> palette(static_cast<std::size_t>(colours));
    for (TPixel& p : palette) p = static_cast<TPixel>(random());
    TPixmap map(static_cast<std::size_t>(height), TPixelRow(static_cast<std::size_t>(width)));
    for (const TPixelRowRef row : map) {
        for (TPixel& p : row) {
            // The same RGB under a random alpha: one colour, first word kept.
            p = (palette[random() % palette.size()] & 0xFFFFFFu) | (random() << 24);
        }
    }
    return map;
}

struct TMapShape {
    int height, width, colours;
    friend void PrintTo(const TMapShape& s, std::ostream* os) {
        *os << s.height << "x" << s.width << " with " << s.colours << " colours";
    }
};

// Every way to make a tally, held to the same result; BySize as the
// callers use it, on either side of the size that picks the way.
constexpr TTallyMethod kMethods[] = {TTallyMethod::OnePass, TTallyMethod::RedBuckets,
                                     TTallyMethod::BySize};

const char* Named(TTallyMethod method) {
    switch (method) {
        case TTallyMethod::OnePass:
            return "one pass";
        case TTallyMethod::RedBuckets:
            return "red buckets";
        case TTallyMethod::BySize:
            return "by size";
    }
    return "?";
}

class TallyMatchesReference : public testing::TestWithParam<TMapShape> {};

TEST_P(TallyMatchesReference, SameEntriesOrderAndCounts) {
    const TMapShape shape = GetParam();
    const TPixmap map = RandomMap(shape.height, shape.width, shape.colours, 17u * shape.width);
    const std::vector<TColourCount> reference = ReferenceTally(map);
    // Rows shared out over threads must merge into the one walk's order,
    // also when there are more threads than rows.
    for (const TTallyMethod method : kMethods) {
        for (const unsigned threads : {1u, 2u, 3u}) {
            EXPECT_EQ(TallyColours(map, threads, {}, method), reference)
                << Named(method) << ", " << threads << " threads";
            EXPECT_EQ(CountDistinctColours(map, threads, method), reference.size())
                << Named(method) << ", " << threads << " threads";
        }
    }
}

// One colour to many thousands; single rows, few rows, colours that first
// show in a later band of the walk.
INSTANTIATE_TEST_SUITE_P(Shapes, TallyMatchesReference,
                         testing::Values(TMapShape{1, 1, 1}, TMapShape{3, 5, 2},
                                         TMapShape{2, 16, 7}, TMapShape{2, 17, 30},
                                         TMapShape{40, 33, 3}, TMapShape{300, 257, 50000},
                                         TMapShape{1, 5000, 4000}, TMapShape{2, 3, 6},
                                         TMapShape{256, 256, 40000},  // kOnePassPixels
                                         TMapShape{1, 65537, 40000}));

// Stretches of one colour, of every length, under changing alpha: pixels
// taken a stretch at a time must count as they would one by one, across
// row ends and wherever the tally's storage runs out.
TEST(Tally, StretchesOfOneColourMatchReference) {
    std::mt19937 random(23);
    TPixmap map(90, TPixelRow(1001));
    TPixel colour = 0;
    std::uint32_t left = 0;
    for (const TPixelRowRef row : map) {
        for (TPixel& p : row) {
            if (left == 0) {
                colour = random() % 5 * 0x00334455u;
                left = 1 + random() % 40;
            }
            --left;
            p = colour | (random() << 24);
        }
    }
    const std::vector<TColourCount> reference = ReferenceTally(map);
    for (const TTallyMethod method : kMethods) {
        for (const unsigned threads : {1u, 2u, 3u}) {
            EXPECT_EQ(TallyColours(map, threads, {}, method), reference)
                << Named(method) << ", " << threads << " threads";
        }
    }
}

// A walk row by row that stops anywhere (an Abort) has the entries of the
// rows walked, counted on one thread or two; walking on past the last row
// changes nothing.
TEST(Tally, RowsWalkedOneByOneGiveTheTallyOfTheRowsWalked) {
    // Taller than the rows filed between two looks at a stop, in a band.
    const TPixmap map = RandomMap(300, 37, 500, 11);
    for (const std::size_t rows : {0u, 1u, 2u, 17u, 40u, 129u, 300u}) {
        TPixmap walked(rows, TPixelRow(37));
        for (std::size_t y = 0; y < rows; ++y) {
            std::copy(map[y].begin(), map[y].end(), walked[y].begin());
        }
        const std::vector<TColourCount> reference = ReferenceTally(walked);
        for (const unsigned threads : {1u, 2u}) {
            TRowWalkTally tally(map);
            for (std::size_t y = 0; y < rows; ++y) tally.WalkRow();
            EXPECT_EQ(tally.RowsWalked(), rows);
            EXPECT_EQ(tally.Entries(threads), reference)
                << rows << " rows, " << threads << " threads";
        }
    }
    TRowWalkTally tally(map);
    for (int y = 0; y < 305; ++y) tally.WalkRow();
    EXPECT_EQ(tally.RowsWalked(), 300u);
    EXPECT_EQ(tally.Entries(), ReferenceTally(map));
    // Told to stop, it gives up without entries; not told, it gives them.
    std::atomic<bool> stop{false};
    EXPECT_EQ(tally.Entries(2, &stop), ReferenceTally(map));
    stop = true;
    for (const unsigned threads : {1u, 2u}) {
        EXPECT_THROW(tally.Entries(threads, &stop), EAbort) << threads << " threads";
    }
}

TEST(Tally, EmptyMapHasNoEntries) {
    for (const TTallyMethod method : kMethods) {
        EXPECT_TRUE(TallyColours(TPixmap{}, 2, {}, method).empty()) << Named(method);
        EXPECT_TRUE(TallyColours(TPixmap(3), 2, {}, method).empty())
            << Named(method);  // empty rows
        EXPECT_EQ(CountDistinctColours(TPixmap{}, 2, method), 0u) << Named(method);
        EXPECT_EQ(CountDistinctColours(TPixmap(3), 2, method), 0u) << Named(method);
    }
}

// A colour met in both halves of the walk is listed once, where the top half
// met it, with the first word of the top half and the count of both; one met
// only in the bottom half comes after all of the top half's.
TEST(Tally, HalvesMergeByEarliestRowAndColumn) {
    const TPixmap map{{0x01000003, 0x02000001}, {0x03000002, 0x04000001}, {0x05000004, 0x06000003}};
    const std::vector<TColourCount> expected{
        {0x01000003, 2}, {0x02000001, 2}, {0x03000002, 1}, {0x05000004, 1}};
    EXPECT_EQ(TallyColours(map, 2, {}, TTallyMethod::RedBuckets), expected);
    EXPECT_EQ(TallyColours(map, 3, {}, TTallyMethod::RedBuckets), expected);
    EXPECT_EQ(TallyColours(map, 2, {}, TTallyMethod::OnePass), expected);
}

TEST(Tally, TwoByTwoExample) {
    const TPixmap map{{0xFFFF0000, 0xFFFF0000}, {0xFF0000FF, 0xFFFF0000}};
    EXPECT_EQ(TallyColours(map), (std::vector<TColourCount>{{0xFFFF0000, 3}, {0xFF0000FF, 1}}));
}

TEST(Tally, ColoursAtTheEndsOfTheTableAreKeptApart) {
    // Colours that differ only in the top red bit or the low blue bit, and
    // words that differ only in alpha.
    const TPixmap map{{0x00000000, 0x00800000, 0x00000001, 0x00FFFFFF},
                      {0xFF000000, 0x7FFFFFFF, 0x01800000, 0x00000001}};
    const std::vector<TColourCount> expected{
        {0x00000000, 2}, {0x00800000, 2}, {0x00000001, 2}, {0x00FFFFFF, 2}};
    for (const TTallyMethod method : kMethods) {
        EXPECT_EQ(TallyColours(map, 2, {}, method), expected) << Named(method);
        EXPECT_EQ(CountDistinctColours(map, 2, method), expected.size()) << Named(method);
    }
}

TEST(Tally, RowsAddedOneByOneGiveTheWholeTallyAndTalliesAreIndependent) {
    const TPixmap map = RandomMap(20, 50, 300, 5);
    TColourTally tally;
    for (const TConstPixelRowRef row : map) tally.AddRow(row);
    EXPECT_EQ(tally.DistinctCount(), ReferenceTally(map).size());
    EXPECT_EQ(tally.Entries(), ReferenceTally(map));
    // A second analysis starts from nothing.
    EXPECT_EQ(TallyColours(map), ReferenceTally(map));
}

TEST(Tally, CountsEveryColourOfAMillionColourMap) {
    // Every 16th colour of the whole 24-bit range, each once, in a scrambled
    // order (an odd factor permutes the residues): the table must keep them
    // all apart.
    TPixmap map(256, TPixelRow(4096));
    std::uint32_t colour = 0;
    for (const TPixelRowRef row : map) {
        for (TPixel& p : row) p = (colour++ * 0x9E3779B1u * 16u) & 0xFFFFF0u;
    }
    const std::vector<TColourCount> tally = TallyColours(map);
    ASSERT_EQ(tally.size(), 1024u * 1024u);
    EXPECT_EQ(tally, ReferenceTally(map));
}

TEST(CountColour, CountsByRedGreenBlueOnly) {
    const TPixmap map{{0x00FF0000, 0xFFFF0000, 0x12FF0001}, {0xFF0000FF, 0x80FF0000, 0xFFFE0000}};
    EXPECT_EQ(CountColour(map, 0x00FF0000), 3u);
    EXPECT_EQ(CountColour(map, 0xFF0000FF), 1u);
    EXPECT_EQ(CountColour(map, 0x00123456), 0u);
    EXPECT_EQ(CountColour(TPixmap{}, 0), 0u);
}

TEST(CountColour, AgreesWithTheTallyForEveryColour) {
    const TPixmap map = RandomMap(30, 70, 40, 9);
    for (const TColourCount& entry : TallyColours(map)) {
        EXPECT_EQ(CountColour(map, entry.Colour & 0xFFFFFFu), entry.Count);
    }
}

}  // namespace
}  // namespace tintora
