// `analyze` on hand-made 24-bit bitmaps: the memo text by default, and the
// CSV and JSON shapes, the order by count and the top N on request.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/cli/bmp_fixture.h"
#include "tests/cli/cli_runner.h"
#include "tests/cli/test_colours.h"

namespace tintora::cli_test {
namespace {

// Colours are listed in the order met from the top row down, left to right. The file stores its
// bottom row first, so its first stored pixel is the blue one; red leading the listing shows that
// the rows were put back in order.
TEST(CliAnalyze, TwoByTwoMapGivesTheFourMemoLines) {
    TScratchDir dir;
    const std::string file = dir.Write("redblue.bmp", Bmp24({{kRed, kRed}, {kBlue, kRed}}));
    const TCliRun run = RunCli({"analyze", file});
    EXPECT_EQ(run.ExitStatus, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(run.Out, "Numer of distinct colours: 2\n\n(255, 0, 0): 3\n(0, 0, 255): 1\n");
}

TEST(CliAnalyze, ShipsASampleImageThatItReads) {
    const std::string sample = std::string(TINTORA_SOURCE_DIR) + "/samples/tiny.bmp";
    // A pixel word holds alpha, red, green and blue from the high byte down, so 0xFFFF8000 is
    // listed as (255, 128, 0). Bmp24 writes no alpha.
    const TPixel orange = 0xFFFF8000, black = 0xFF000000;
    // The sample is exactly this hand-made file: a 5 x 3 map with padded rows.
    EXPECT_EQ(ReadWholeFile(sample), Bmp24({{kRed, kRed, kRed, kGreen, kBlue},
                                            {kRed, kWhite, kWhite, kBlue, kBlue},
                                            {black, kWhite, kRed, orange, kRed}}));
    const TCliRun run = RunCli({"analyze", sample});
    EXPECT_EQ(run.ExitStatus, 0) << run.Err;
    // The counts add up to 15, one for each pixel of the 5 x 3 map. A row takes 15 bytes and one
    // of padding, which must not be read as part of a pixel.
    EXPECT_EQ(run.Out,
              "Numer of distinct colours: 6\n\n"
              "(255, 0, 0): 6\n(0, 255, 0): 1\n(0, 0, 255): 3\n(255, 255, 255): 3\n"
              "(0, 0, 0): 1\n(255, 128, 0): 1\n");
}

// Blue 1, red 2, green 2, white 3 in first-appearance order: by count the
// order reverses except for the tie, which keeps red before green.
class CliAnalyzeShapes : public testing::Test {
protected:
    // Both rows need four pixels, because Bmp24 takes the width and the padding from the first row
    // alone.
    void SetUp() override {
        file_ = dir_.Write("shapes.bmp",
                           Bmp24({{kBlue, kRed, kRed, kGreen}, {kGreen, kWhite, kWhite, kWhite}}));
    }
    // The options are taken by value, so the caller's list stays as it was. {"--top", "2"} runs as
    // analyze --top 2 and then the file.
    TCliRun Analyze(std::vector<std::string> options) {
        options.insert(options.begin(), "analyze");
        options.push_back(file_);
        return RunCli(options);
    }
    TScratchDir dir_;
    std::string file_;
};

TEST_F(CliAnalyzeShapes, TextInEitherOrderAndCutToTheTop) {
    const std::string heading = "Numer of distinct colours: 4\n\n";
    const std::string blue = "(0, 0, 255): 1\n", red = "(255, 0, 0): 2\n",
                      green = "(0, 255, 0): 2\n", white = "(255, 255, 255): 3\n";
    const std::string asFound = heading + blue + red + green + white;
    // The cut comes after the sort: --sort count with --top 3 drops blue, the first colour found,
    // while --top 2 alone keeps blue and red. 4 and 99 are the limits at and past the number of
    // colours.
    struct {
        std::vector<std::string> options;
        std::string expected;
    } const cases[] = {
        {{}, asFound},
        {{"--format", "text", "--sort", "first"}, asFound},
        {{"--top", "4"}, asFound},
        {{"--top", "99"}, asFound},
        {{"--sort", "count"}, heading + white + red + green + blue},
        {{"--sort", "COUNT", "--top", "3"}, heading + white + red + green},
        {{"--top", "2"}, heading + blue + red},
        // The heading still counts every colour of the map.
        {{"--top", "0"}, heading},
    };
    for (const auto& c : cases) {
        const TCliRun run = Analyze(c.options);
        EXPECT_EQ(run.ExitStatus, 0) << run.Err;
        // A failed expectation does not end the loop, so the options are printed to tell which
        // case it was.
        EXPECT_EQ(run.Out, c.expected) << testing::PrintToString(c.options);
    }
}

TEST_F(CliAnalyzeShapes, CsvHasHeaderAndHexCodes) {
    const std::string header = "red,green,blue,hex,count\n";
    const std::string blue = "0,0,255,#0000FF,1\n", red = "255,0,0,#FF0000,2\n",
                      green = "0,255,0,#00FF00,2\n", white = "255,255,255,#FFFFFF,3\n";
    EXPECT_EQ(Analyze({"--format", "csv"}).Out, header + blue + red + green + white);
    // The cut falls between red and green, which tie at 2; red stays because it was met first.
    EXPECT_EQ(Analyze({"--format", "csv", "--sort", "count", "--top", "2"}).Out,
              header + white + red);
    EXPECT_EQ(Analyze({"--format", "csv", "--top", "0"}).Out, header);
}

TEST_F(CliAnalyzeShapes, JsonParsesAndHoldsEveryEntry) {
    const TCliRun run = Analyze({"--format", "json", "--sort", "count"});
    // A failed run must stop the test here, since parse throws on text that is not JSON.
    ASSERT_EQ(run.ExitStatus, 0) << run.Err;
    const auto result = nlohmann::json::parse(run.Out);
    EXPECT_EQ(result["file"], file_);
    EXPECT_EQ(result["distinct_colours"], 4);
    // Comparing parsed values leaves out spacing and key order, but the order of the array still
    // counts, so the sort is checked too.
    EXPECT_EQ(result["colours"], nlohmann::json::parse(R"([
        {"red": 255, "green": 255, "blue": 255, "hex": "#FFFFFF", "count": 3},
        {"red": 255, "green": 0, "blue": 0, "hex": "#FF0000", "count": 2},
        {"red": 0, "green": 255, "blue": 0, "hex": "#00FF00", "count": 2},
        {"red": 0, "green": 0, "blue": 255, "hex": "#0000FF", "count": 1}])"));

    const auto none = nlohmann::json::parse(Analyze({"--format", "json", "--top", "0"}).Out);
    EXPECT_EQ(none["distinct_colours"], 4);
    // The key must hold an empty array; a null would not compare equal to it.
    EXPECT_EQ(none["colours"], nlohmann::json::array());
}

TEST(CliAnalyze, StripPicturesAreAnalysed) {
    TScratchDir dir;
    // The only blue pixel is the last one, so a count of 1 for it shows that the strip was read to
    // its end.
    const std::vector<TPixel> wide = [] {
        std::vector<TPixel> row(1100000, kRed);
        row.back() = kBlue;
        return row;
    }();
    // Each row is one pixel of three bytes and one of padding. The blue row is the lowest and so
    // the first stored, yet it must still be listed second.
    std::vector<std::vector<TPixel>> tall(1100000, {kRed});
    tall.back() = {kBlue};
    for (const std::string& file :
         {dir.Write("wide.bmp", Bmp24({wide})), dir.Write("tall.bmp", Bmp24(tall))}) {
        const TCliRun run = RunCli({"analyze", file});
        EXPECT_EQ(run.ExitStatus, 0) << run.Err;
        EXPECT_EQ(run.Out, "Numer of distinct colours: 2\n\n(255, 0, 0): 1099999\n(0, 0, 255): 1\n")
            << file;
    }
}

TEST(CliAnalyze, SizeOverTheCeilingIsAnErrorNamingTheFile) {
    TScratchDir dir;
    std::string bytes = Bmp24({{kRed}});
    // Width and height 100000: ten billion pixels, far over the ceiling.
    for (const int offset : {18, 22}) {
        // Offsets 18 and 22 are the header's width and height. 100000 is 0x0186A0, stored low byte
        // first as A0 86 01; the fourth byte is already zero from the 1 x 1 picture.
        bytes[offset] = static_cast<char>(0xA0);
        bytes[offset + 1] = static_cast<char>(0x86);
        bytes[offset + 2] = 0x01;
    }
    const std::string file = dir.Write("huge.bmp", bytes);
    // The size is refused even with --yes given.
    const TCliRun run = RunCli({"analyze", "--yes", file});
    EXPECT_EQ(run.ExitStatus, 5) << run.Err;
    EXPECT_EQ(run.Out, "");
    EXPECT_NE(run.Err.find(file), std::string::npos) << run.Err;
}

}  // namespace
}  // namespace tintora::cli_test
