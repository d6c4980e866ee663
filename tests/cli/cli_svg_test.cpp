// `analyze --format svg` run as a program: its swatches are the colours that
// `--sort count` lists first, whatever order was asked for, and the picture
// in the README is what the tool writes for the shipped sample today.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/bmp_fixture.h"
#include "tests/cli/cli_runner.h"
#include "tests/cli/test_colours.h"
#include "tests/cli/xml_check.h"

namespace tintora::cli_test {
namespace {

// Runs the tool; whatever SVG it writes must parse as XML.
TCliRun RunSvg(const std::vector<std::string>& args) {
    TCliRun run = RunCli(args);
    if (!run.Out.empty()) {
        EXPECT_TRUE(IsWellFormedXml(run.Out)) << testing::PrintToString(args);
    }
    return run;
}

// "#RRGGBB" of every swatch label, top to bottom.
std::vector<std::string> SwatchColours(const std::string& svg) {
    std::vector<std::string> colours;
    const std::string open = "\">#";
    for (std::size_t at = svg.find(open); at != std::string::npos; at = svg.find(open, at + 1)) {
        colours.push_back(svg.substr(at + 2, 7));
    }
    return colours;
}

// "#RRGGBB" of every "(r, g, b): n" line of a text listing.
std::vector<std::string> ListedColours(const std::string& text) {
    std::vector<std::string> colours;
    std::size_t at = text.find("\n\n");
    while (at != std::string::npos && at + 1 < text.size()) {
        unsigned r = 0, g = 0, b = 0;
        if (std::sscanf(text.c_str() + at + 1, "(%u, %u, %u)", &r, &g, &b) == 3) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "#%02X%02X%02X", r, g, b);
            colours.emplace_back(hex);
        }
        at = text.find('\n', at + 1);
    }
    return colours;
}

TEST(CliSvg, SwatchesAreTheColoursListedMostFrequentFirst) {
    TScratchDir dir;
    // Blue 1, red 2, green 2, white 3, grey 2: three colours tie.
    const std::string file = dir.Write(
        "ties.bmp",
        Bmp24({{kBlue, kRed, kRed, kGreen, kGrey}, {kGreen, kWhite, kWhite, kWhite, kGrey}}));
    for (const char* top : {"0", "1", "2", "3", "5", "64"}) {
        const TCliRun listed = RunCli({"analyze", "--sort", "count", "--top", top, file});
        ASSERT_EQ(listed.ExitStatus, 0) << listed.Err;
        for (const char* order : {"first", "count"}) {
            const TCliRun svg =
                RunSvg({"analyze", "--format", "svg", "--sort", order, "--top", top, file});
            ASSERT_EQ(svg.ExitStatus, 0) << svg.Err;
            EXPECT_EQ(SwatchColours(svg.Out), ListedColours(listed.Out)) << top << " " << order;
        }
    }
    // Without --top: up to 64 swatches, here all five and no neutral bar.
    const TCliRun all = RunSvg({"analyze", "--format", "SVG", file});
    ASSERT_EQ(all.ExitStatus, 0) << all.Err;
    EXPECT_EQ(SwatchColours(all.Out).size(), 5u);
    EXPECT_EQ(all.Out.find("other colour"), std::string::npos);
}

TEST(CliSvg, MergedSetIsOnePictureOfTheSummedCounts) {
    TScratchDir dir;
    // Red 1 + 3, blue 2 + 0, white 0 + 1: red leads only once the counts are summed.
    const std::string a = dir.Write("a.bmp", Bmp24({{kBlue, kRed, kBlue}}));
    const std::string b = dir.Write("b.bmp", Bmp24({{kRed, kRed, kWhite, kRed}}));
    const TCliRun svg = RunSvg({"analyze", "--merge", "--format", "svg", a, b});
    ASSERT_EQ(svg.ExitStatus, 0) << svg.Err;
    EXPECT_EQ(SwatchColours(svg.Out), (std::vector<std::string>{"#FF0000", "#0000FF", "#FFFFFF"}));
    EXPECT_NE(svg.Out.find("#FF0000: 4 pixels, 57.14 %"), std::string::npos) << svg.Out;
    EXPECT_NE(svg.Out.find("3 distinct colours, 7 pixels"), std::string::npos) << svg.Out;
    EXPECT_NE(svg.Out.find(a + ", " + b), std::string::npos) << "both names in the title";
}

// One red pixel among 20,200 white ones: its share reads "<0.01 %", on its
// own swatch, in the neutral bar and in a merged set.
TEST(CliSvg, RareColourShareIsEscaped) {
    std::vector<std::vector<TPixel>> rows(101, std::vector<TPixel>(200, kWhite));
    rows[0][0] = kRed;
    TScratchDir dir;
    const std::string file = dir.Write("rare.bmp", Bmp24(rows));
    const std::vector<std::vector<std::string>> runs = {
        {"analyze", "--format", "svg", file},
        {"analyze", "--format", "svg", "--top", "1", file},
        {"analyze", "--format", "svg", "--merge", file, file},
    };
    for (const auto& args : runs) {
        const TCliRun run = RunSvg(args);
        ASSERT_EQ(run.ExitStatus, 0) << run.Err;
        EXPECT_NE(run.Out.find("&lt;0.01 %"), std::string::npos) << run.Out;
    }
}

TEST(CliSvg, ReadmePictureIsWhatTheToolWritesForTheSample) {
    // The picture names the sample as the README's command gives it, a
    // path from the top of the checkout.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(TINTORA_SOURCE_DIR);
    const TCliRun run = RunSvg({"analyze", "--format", "svg", "--top", "4", "samples/tiny.bmp"});
    std::filesystem::current_path(before);
    ASSERT_EQ(run.ExitStatus, 0) << run.Err;
    EXPECT_EQ(run.Out, ReadWholeFile(std::string(TINTORA_SOURCE_DIR) + "/docs/tiny_colours.svg"))
        << "regenerate docs/tiny_colours.svg with the command in the README";
}

}  // namespace
}  // namespace tintora::cli_test
