// The memo text of an analysis, letter for letter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>

#include "analysis/colour_tally.h"

namespace tintora {
namespace {

// Checks the text form of a colour tally against lines built independently with snprintf, both as
// one string from AnalysisText and as the pieces WriteAnalysisText hands to a callback. Expected
// text is a heading with a number, an empty line, then one line per entry in the order given. The
// tallies are written by hand or drawn from a fixed seed, so no picture is walked and a colour may
// stand in one twice.
std::string ReferenceLine(const TColourCount& e) {
    char line[64];
    std::snprintf(line, sizeof line, "(%u, %u, %u): %u\n", PixelRed(e.Colour), PixelGreen(e.Colour),
                  PixelBlue(e.Colour), e.Count);
    return line;
}

TEST(AnalysisText, FourLinesOfTheTwoByTwoExample) {
    EXPECT_EQ(AnalysisText({{0xFFFF0000, 3}, {0xFF0000FF, 1}}),
              "Numer of distinct colours: 2\n\n(255, 0, 0): 3\n(0, 0, 255): 1\n");
}

TEST(AnalysisText, EmptyTallyGivesTheHeadingAndAnEmptyLine) {
    EXPECT_EQ(AnalysisText({}), "Numer of distinct colours: 0\n\n");
}

TEST(AnalysisText, OnePixelWithAlphaIgnored) {
    EXPECT_EQ(AnalysisText({{0x00010203, 1}}), "Numer of distinct colours: 1\n\n(1, 2, 3): 1\n");
}

TEST(AnalysisText, EveryByteValueAndCountWidthAsPrintfWritesThem) {
    std::vector<TColourCount> tally;
    // Each digit count from 1 to 10 occurs, with both sides of some carries (9 and 10, 99 and 100)
    // and the largest 32-bit value.
    const std::uint32_t counts[] = {0,   1,    9,         10,         99,        100,
                                    999, 1000, 123456789, 2147483648, 4294967295};
    for (std::uint32_t v = 0; v < 256; ++v) {
        // Each channel takes all 256 byte values once: 7 is odd, so v * 7 cut to a byte repeats
        // none (v = 37 gives 259, stored as 3).
        tally.push_back({MakePixel(static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(255 - v),
                                   static_cast<std::uint8_t>(v * 7), 0xFF),
                         counts[v % std::size(counts)]});
    }
    std::string expected = "Numer of distinct colours: 256\n\n";
    for (const TColourCount& e : tally) expected += ReferenceLine(e);
    EXPECT_EQ(AnalysisText(tally), expected);
}

TEST(AnalysisText, LongestLinesFillTheirRoomExactly) {
    // Every line at its longest, so a buffer sized one short would show.
    const std::vector<TColourCount> tally(1000, TColourCount{0xFFFFFFFF, 4294967295u});
    const std::string text = AnalysisText(tally);
    // 28 is 15 characters for the colour, 2 for the colon and space, 10 digits and the newline.
    EXPECT_EQ(text.size(), std::string("Numer of distinct colours: 1000\n\n").size() + 1000 * 28);
    EXPECT_EQ(text.substr(text.size() - 28), "(255, 255, 255): 4294967295\n");
}

std::vector<TColourCount> RandomTally(std::size_t entries) {
    std::mt19937 random(3);
    std::vector<TColourCount> tally(entries);
    for (TColourCount& e : tally)
        e = {static_cast<TPixel>(random()), static_cast<std::uint32_t>(random())};
    return tally;
}

// Pieces of bounded size that join to the text line by line.
TEST(WriteAnalysisText, PiecesJoinToTheTextLineByLine) {
    for (const std::size_t entries : {1u, 50'000u}) {
        const std::vector<TColourCount> tally = RandomTally(entries);
        std::string expected = "Numer of distinct colours: " + std::to_string(entries) + "\n\n";
        for (const TColourCount& e : tally) expected += ReferenceLine(e);
        std::string joined;
        std::size_t pieces = 0, largest = 0;
        WriteAnalysisText(tally.size(), tally.data(), tally.size(),
                          [&](const char* data, std::size_t size) {
                              joined.append(data, size);
                              ++pieces;
                              largest = std::max(largest, size);
                          });
        EXPECT_TRUE(joined == expected) << entries << " entries";
        EXPECT_EQ(AnalysisText(tally), expected) << entries << " entries";
        // 50,000 lines of about 26 characters make some 1.3 million, about 20 pieces at the
        // largest size; a single entry is too short to split that often.
        if (entries > 1) {
            EXPECT_GT(pieces, 10u);
        }
        // A piece may pass 64 KiB by at most one longest line.
        EXPECT_LE(largest, 64u * 1024 + 28);
    }
}

TEST(WriteAnalysisText, HeadingCountsColoursNotListed) {
    const TColourCount entries[] = {{0xFF000000, 5}};
    std::string text;
    // The heading's 7 comes from the first argument, while the third limits the lines to one
    // entry.
    WriteAnalysisText(7, entries, 1,
                      [&](const char* data, std::size_t size) { text.append(data, size); });
    EXPECT_EQ(text, "Numer of distinct colours: 7\n\n(0, 0, 0): 5\n");
}

}  // namespace
}  // namespace tintora
