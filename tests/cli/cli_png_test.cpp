// A PNG's colours on the command line: decoded by default, walk-only on
// request, and a stream that does not decode is an error naming the file.
#include <gtest/gtest.h>

#include "tests/cli/cli_runner.h"
#include "tests/cli/png_fixture.h"

namespace tintora::cli_test {
namespace {

constexpr TPixel kRed = 0xFFFF0000;
constexpr TPixel kBlue = 0xFF0000FF;

TEST(CliPng, AnalyzeListsThePixelsAndOffWalksOnlyAsTheWindowDoes) {
    TScratchDir dir;
    const std::string file = dir.Write("redblue.png", Png24({{kRed, kRed}, {kBlue, kRed}}));

    const TCliRun decoded = RunCli({"analyze", file});
    EXPECT_EQ(decoded.ExitStatus, 0) << decoded.Err;
    EXPECT_EQ(decoded.Err, "");
    EXPECT_EQ(decoded.Out, "Numer of distinct colours: 2\n\n(255, 0, 0): 3\n(0, 0, 255): 1\n");

    const TCliRun walked = RunCli({"analyze", "--png-pixels", "off", file});
    EXPECT_EQ(walked.ExitStatus, 0) << walked.Err;
    EXPECT_EQ(walked.Out, "Numer of distinct colours: 0\n\n");

    EXPECT_EQ(RunCli({"count", file, "FF0000"}).Out, "Count of FF0000: 3\n");
    EXPECT_EQ(RunCli({"count", "--png-pixels", "off", file, "FF0000"}).Out, "Count of FF0000: 0\n");
}

TEST(CliPng, AStreamCutShortIsAnErrorNamingTheFileWithStatusFive) {
    TScratchDir dir;
    const pngtest::PixelPng png = RgbPicture({{kRed, kRed}, {kBlue, kRed}});
    const std::string z = pngtest::ZlibStored(png.Scanlines());
    const std::string file = dir.Write("cut.png", png.FileWithIdat(z.substr(0, z.size() - 8)));
    for (const char* command : {"analyze", "count"}) {
        std::vector<std::string> args{command, file};
        if (std::string(command) == "count") args.push_back("FF0000");
        const TCliRun run = RunCli(args);
        EXPECT_EQ(run.ExitStatus, 5) << command;
        EXPECT_EQ(run.Out, "") << command;
        // The line names the file once, at its start.
        EXPECT_EQ(run.Err.rfind("tintora-cli: " + file +
                                    ": Cannot decode the pixels of the file: the file ends "
                                    "before the picture is complete",
                                0),
                  0u)
            << run.Err;
    }
}

TEST(CliPng, AFileCutBeforeIendEndsAtTheWalksNotice) {
    TScratchDir dir;
    const std::string whole = Png24({{kRed, kBlue}});
    const std::string file = dir.Write("short.png", whole.substr(0, whole.size() - 12));
    const TCliRun run = RunCli({"analyze", "--yes", file});
    EXPECT_EQ(run.ExitStatus, 3);
    EXPECT_EQ(run.Out, "");
    EXPECT_NE(run.Err.find(file + ": notice at LoadPNG.ReadChunk"), std::string::npos) << run.Err;
}

}  // namespace
}  // namespace tintora::cli_test
