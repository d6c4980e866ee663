// `check --allowed`: the colours of each picture outside an allowed set,
// with their count and first pixel; status 1 when any is found.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "cli/results/allowed_colours.h"
#include "cli/results/stray_colours.h"
#include "tests/cli/bmp_fixture.h"
#include "tests/cli/cli_runner.h"
#include "tests/cli/png_fixture.h"
#include "tests/cli/test_colours.h"

namespace tintora::cli_test {
namespace {

// A bitmap stores its bottom row first: the first pixel of a stray colour
// must still be counted from the top.
class CliCheck : public testing::Test {
protected:
    void SetUp() override {
        mask_ = dir_.Write("mask 1.bmp", Bmp24({{kRed, kRed, kBlue}, {kGreen, kWhite, kBlue}}));
        clean_ = dir_.Write("clean.png", Png24({{kGreen, kRed}}));
        palette_ = dir_.Write("labels.txt", "#FF0000\r\n\n#00ff00\n");
    }
    TScratchDir dir_;
    std::string mask_, clean_, palette_;
};

TEST_F(CliCheck, EveryKindOfPaletteGivesTheSameReport) {
    const TCliRun saved = RunCli({"analyze", "--format", "json", clean_});
    const std::string palettes[] = {
        palette_,
        dir_.Write("labels.gpl",
                   "GIMP Palette\nName: labels\nColumns: 2\n# the classes\n"
                   "255   0   0\tbuilding\n  0 255   0 tree\n"),
        dir_.Write("labels.json", saved.Out),
    };
    for (const std::string& palette : palettes) {
        const TCliRun run = RunCli({"check", "--allowed", palette, clean_, mask_});
        EXPECT_EQ(run.ExitStatus, 1) << palette << run.Err;
        EXPECT_EQ(run.Err, "");
        EXPECT_EQ(run.Out,
                  mask_ +
                      ": #0000FF (0, 0, 255): 2 pixels, first at x 2, y 0, in x 2..2, y 0..1\n" +
                      mask_ +
                      ": #FFFFFF (255, 255, 255): 1 pixel, first at x 1, y 1, in x 1..1, y 1..1\n")
            << palette;
    }
}

TEST_F(CliCheck, CsvAndJsonLines) {
    const TCliRun csv = RunCli({"check", "--allowed", palette_, "--format", "csv", mask_, clean_});
    EXPECT_EQ(csv.ExitStatus, 1);
    EXPECT_EQ(csv.Out, "file,red,green,blue,hex,count,x,y,x0,y0,x1,y1\n" + mask_ +
                           ",0,0,255,#0000FF,2,2,0,2,0,2,1\n" + mask_ +
                           ",255,255,255,#FFFFFF,1,1,1,1,1,1,1\n");
    const TCliRun json = RunCli({"check", "--allowed", palette_, "--format", "json", mask_});
    const nlohmann::json report = nlohmann::json::parse(json.Out);
    EXPECT_EQ(report["file"], mask_);
    EXPECT_EQ(report["stray_colours"][1],
              nlohmann::json::parse(R"({"red": 255, "green": 255, "blue": 255, "hex": "#FFFFFF",
                                        "count": 1, "x": 1, "y": 1,
                                        "x0": 1, "y0": 1, "x1": 1, "y1": 1})"));
}

TEST_F(CliCheck, CleanPicturesPassSilentlyAndUnreadableOnesRaiseTheStatus) {
    const TCliRun clean = RunCli({"check", "--allowed", palette_, clean_, clean_});
    EXPECT_EQ(clean.ExitStatus, 0) << clean.Err;
    EXPECT_EQ(clean.Out, "");

    const std::string missing = (dir_.Path() / "missing.png").string();
    const TCliRun mixed = RunCli({"check", "--allowed", palette_, mask_, missing, "-j", "2"});
    // Stray colours and a file that could not be read: neither hides the other.
    EXPECT_EQ(mixed.ExitStatus, 7);
    EXPECT_EQ(RunCli({"check", "--allowed", palette_, clean_, missing}).ExitStatus, 4);
    EXPECT_NE(mixed.Err.find(missing), std::string::npos);
    EXPECT_NE(mixed.Out.find(mask_), std::string::npos);
}

TEST_F(CliCheck, FoldersAndListsAsForAnalyze) {
    const std::string list = dir_.Write("list", clean_ + "\n");
    const TCliRun run =
        RunCli({"check", "--allowed", palette_, "--files-from", list, "-r", dir_.Path().string()});
    EXPECT_EQ(run.ExitStatus, 1) << run.Err;
    // The walk finds the mask (and the clean picture, which says nothing).
    EXPECT_EQ(std::count(run.Out.begin(), run.Out.end(), '\n'), 2);
}

struct TPaletteCase {
    const char* name;
    std::string text;
    const char* mentions;
};

TEST_F(CliCheck, BrokenPalettesAreNamedWithTheirLine) {
    const TPaletteCase cases[] = {
        {"GimpChannelTooLarge", "GIMP Palette\n255 0 0\n256 0 0 x\n", ": line 3: "},
        {"GimpTooFewChannels", "GIMP Palette\n255 0\n", ": line 2: "},
        {"HexWithoutHash", "#FF0000\nFF0000\n", ": line 2: "},
        {"HexTooShort", "#FFF\n", ": line 1: "},
        {"ResultCutShort", "{\"file\": \"x\", \"distinct_colours\": 1, \"colours\": [",
         ": line 1, "},
    };
    for (const TPaletteCase& c : cases) {
        const std::string palette = dir_.Write(std::string(c.name) + ".pal", c.text);
        const TCliRun run = RunCli({"check", "--allowed", palette, mask_});
        EXPECT_EQ(run.ExitStatus, 5) << c.name;
        EXPECT_EQ(run.Out, "") << c.name;
        EXPECT_NE(run.Err.find(palette + c.mentions), std::string::npos) << c.name << run.Err;
    }
    const TCliRun missing = RunCli({"check", "--allowed", (dir_.Path() / "none").string(), mask_});
    EXPECT_EQ(missing.ExitStatus, 4);
}

TEST(StrayColours, ToldApartByRedGreenAndBlueAloneInTheOrderMet) {
    cli::TAllowedColours allowed;
    allowed.Allow(kRed);
    const TPixmap map = {{0x00FF0000, kBlue, 0x80FFFFFF}, {kWhite, 0x000000FF, kRed}};
    const std::vector<cli::TStrayColour> strays = cli::FindStrayColours(map, allowed);
    // An alpha of its own makes no other colour: the first pixel word is kept.
    EXPECT_EQ(strays, (std::vector<cli::TStrayColour>{{kBlue, 2, 1, 0, 1, 0, 1, 1},
                                                      {0x80FFFFFF, 2, 2, 0, 0, 0, 2, 1}}));
}

// Each mask is 5 x 4 of allowed red with strays of one colour (x) placed
// where a box is easiest to get wrong: the corners, the edges, a first
// pixel that is not the box's left, a single pixel.
struct TBoxCase {
    const char* Name;
    std::vector<const char*> Rows;
    cli::TStrayColour Expected;  // colour blue
};

TEST(StrayColours, BoundingBoxesOfStraysAtCornersAndEdges) {
    const TBoxCase cases[] = {
        {"TopLeftCorner", {"x....", ".....", ".....", "....."}, {kBlue, 1, 0, 0, 0, 0, 0, 0}},
        {"BottomRightCorner", {".....", ".....", ".....", "....x"}, {kBlue, 1, 4, 3, 4, 3, 4, 3}},
        {"OppositeCorners", {"....x", ".....", ".....", "x...."}, {kBlue, 2, 4, 0, 0, 0, 4, 3}},
        {"LeftEdge", {".....", "x....", "x....", "....."}, {kBlue, 2, 0, 1, 0, 1, 0, 2}},
        {"BottomEdge", {".....", ".....", ".....", "xxxxx"}, {kBlue, 5, 0, 3, 0, 3, 4, 3}},
        {"FirstIsNotLeftmost", {"..x..", ".x...", "x...x", "....."}, {kBlue, 4, 2, 0, 0, 0, 4, 2}},
        {"Everywhere", {"xxxxx", "xxxxx", "xxxxx", "xxxxx"}, {kBlue, 20, 0, 0, 0, 0, 4, 3}},
    };
    cli::TAllowedColours allowed;
    allowed.Allow(kRed);
    for (const TBoxCase& c : cases) {
        TPixmap map(c.Rows.size(), TPixelRow(5, kRed));
        for (std::size_t y = 0; y < c.Rows.size(); ++y) {
            for (std::size_t x = 0; x < 5; ++x) {
                if (c.Rows[y][x] == 'x') map[y][x] = kBlue;
            }
        }
        EXPECT_EQ(cli::FindStrayColours(map, allowed), std::vector<cli::TStrayColour>{c.Expected})
            << c.Name;
    }
}

}  // namespace
}  // namespace tintora::cli_test
