// A PNG's colours on the command line: decoded by default, walk-only on
// request, and a stream that does not decode is an error naming the file.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/cli/cli_runner.h"
#include "tests/cli/png_fixture.h"
#include "tests/cli/test_colours.h"

namespace tintora::cli_test {
namespace {

TEST(CliPng, AnalyzeListsThePixelsAndOffWalksOnlyAsTheWindowDoes) {
    TScratchDir dir;
    // Two by two pixels, three red and one blue, which gives the counts 3 and 1 below.
    const std::string file = dir.Write("redblue.png", Png24({{kRed, kRed}, {kBlue, kRed}}));

    const TCliRun decoded = RunCli({"analyze", file});
    EXPECT_EQ(decoded.ExitStatus, 0) << decoded.Err;
    EXPECT_EQ(decoded.Err, "");
    EXPECT_EQ(decoded.Out, "Numer of distinct colours: 2\n\n(255, 0, 0): 3\n(0, 0, 255): 1\n");

    // With decoding off the run still succeeds and reports zero colours, so a count of 0 here does
    // not mean that the colour is absent from the picture.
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
    // A zlib stream ends with a four-byte Adler-32 checksum, so dropping eight bytes removes the
    // checksum and the four bytes before it. The loss is in the compressed data, and the chunk
    // after it is still written.
    const std::string file = dir.Write("cut.png", png.FileWithIdat(z.substr(0, z.size() - 8)));
    for (const char* command : {"analyze", "count"}) {
        std::vector<std::string> args{command, file};
        // count needs a colour besides the file; without it the run would end as a usage error and
        // never reach the decoder.
        if (std::string(command) == "count") args.push_back("FF0000");
        const TCliRun run = RunCli(args);
        EXPECT_EQ(run.ExitStatus, 5) << command;
        EXPECT_EQ(run.Out, "") << command;
        // The line names the file once, at its start.
        EXPECT_EQ(run.Err.rfind("tintora-cli: " + file +
                                    ": Cannot decode the pixels of the file: the compressed image "
                                    "data are cut short",
                                0),
                  0u)
            << run.Err;
    }
}

TEST(CliPng, AFileCutBeforeIendEndsAtTheWalksNotice) {
    TScratchDir dir;
    const std::string whole = Png24({{kRed, kBlue}});
    // The IEND chunk closes a PNG and has no data: four bytes of length, four of type and four of
    // CRC. Cutting 12 bytes removes exactly that chunk and leaves the pixel data whole.
    const std::string file = dir.Write("short.png", whole.substr(0, whole.size() - 12));
    const TCliRun run = RunCli({"analyze", "--yes", file});
    // Even with --yes given the load stops with status 3 and lists nothing.
    EXPECT_EQ(run.ExitStatus, 3);
    EXPECT_EQ(run.Out, "");
    EXPECT_NE(run.Err.find(file + ": notice: The file ends at byte"), std::string::npos) << run.Err;
}

// A count alone takes a large PNG's rows as they are decoded, without a
// map: the same number as the listing's, on one thread or two, and a stream
// cut short is the same error with nothing listed.
TEST(CliPng, ALargePictureCountedFromItsRowsMatchesTheListing) {
    TScratchDir dir;
    std::vector<std::vector<TPixel>> rows(250, std::vector<TPixel>(300));
    std::set<TPixel> colours;
    for (std::size_t y = 0; y < rows.size(); ++y) {
        for (std::size_t x = 0; x < rows[y].size(); ++x) {
            // The first value wraps at 256, so columns 256 to 299 repeat those of columns 0 to 43.
            // The third then differs unless y is a multiple of 7, which leaves 36 rows with 44
            // repeats each: 75,000 pixels hold 73,416 colours. The set supplies the expected
            // number, so a count of pixels would not pass for it.
            rows[y][x] = MakePixel(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                                   static_cast<std::uint8_t>((x * y) % 7), 0xFF);
            colours.insert(rows[y][x]);
        }
    }
    const std::string heading = "Numer of distinct colours: " + std::to_string(colours.size());
    const std::string file = dir.Write("large.png", Png24(rows));
    for (const char* threads : {"1", "2"}) {
        const TCliRun count = RunCli({"analyze", "--top", "0", "-j", threads, file});
        EXPECT_EQ(count.ExitStatus, 0) << count.Err;
        // With --top 0 the heading and the blank line are the entire output.
        EXPECT_EQ(count.Out, heading + "\n\n");
        const TCliRun listing = RunCli({"analyze", "-j", threads, file});
        // rfind from position 0 can match only at the start, so this compares the heading and
        // leaves the long listing unchecked.
        EXPECT_EQ(listing.Out.rfind(heading + "\n", 0), 0u);
    }

    const pngtest::PixelPng png = RgbPicture(rows);
    const std::string z = pngtest::ZlibStored(png.Scanlines());
    // Half the stream is missing, so rows have already been decoded when the data run out; the
    // empty output below shows that no partial count is printed.
    const std::string cut = dir.Write("cut.png", png.FileWithIdat(z.substr(0, z.size() / 2)));
    const TCliRun run = RunCli({"analyze", "--top", "0", cut});
    EXPECT_EQ(run.ExitStatus, 5);
    EXPECT_EQ(run.Out, "");
    EXPECT_NE(run.Err.find("the compressed image data are cut short"), std::string::npos)
        << run.Err;
}

}  // namespace
}  // namespace tintora::cli_test
