// Files that end before all they describe: the listing is still made of
// what the reader makes of them (missing pixels black, or a bitmap's last
// line repeated), but the tool says
// so on standard error in every output format, and --strict makes it an
// error that lists nothing.
#include <gtest/gtest.h>

#include "tests/cli/bmp_fixture.h"
#include "tests/cli/cli_runner.h"
#include "tests/cli/png_fixture.h"
#include "tests/cli/test_colours.h"

namespace tintora::cli_test {
namespace {

// Six rows of four 24-bit pixels: 12 bytes a row, no filler, 54 bytes of
// headers; the stored rows run bottom-up.
std::string SixRowBitmap() {
    std::vector<std::vector<TPixel>> rows(6, std::vector<TPixel>(4, kRed));
    rows[5][0] = kBlue;
    return Bmp24(rows);
}

// The same rows stored top row first (a negative height).
std::string SixRowBitmapTopDown() {
    std::vector<std::vector<TPixel>> rows(6, std::vector<TPixel>(4, kRed));
    rows[5][0] = kBlue;
    std::string bytes = Bmp24({rows.rbegin(), rows.rend()});
    const std::uint32_t negativeHeight = static_cast<std::uint32_t>(-6);
    for (int i = 0; i < 4; ++i)
        bytes[22 + i] = static_cast<char>((negativeHeight >> (8 * i)) & 0xFF);
    return bytes;
}

// An 8 x 2 X bitmap: one byte a row, two bytes in all.
std::string XbmText(const std::string& data) {
    return "#define t_width 8\n#define t_height 2\nstatic char t_bits[] = {\n" + data + "};\n";
}

struct TCutCase {
    const char* name;
    std::string bytes;
    const char* warning;  // after "tintora-cli: FILE: warning: "
};

std::vector<TCutCase> CutFiles() {
    const std::string bmp = SixRowBitmap();
    const std::string png = Png24({{kRed, kBlue}});
    return {
        {"rows.bmp", bmp.substr(0, 54 + 2 * 12 + 5),
         "the file ends after 2 of 6 pixel rows; the missing pixels are counted as black"},
        {"top-down.bmp", SixRowBitmapTopDown().substr(0, 54 + 2 * 12 + 5),
         "the file ends after 2 of 6 pixel rows; the missing rows repeat the bytes of the last "
         "line read"},
        {"headers.bmp", bmp.substr(0, 60),
         "the file ends after 0 of 6 pixel rows; the missing pixels are counted as black"},
        {"data.xbm", XbmText("0x0f,"),
         "the data ends after 1 of 2 bytes; the missing pixels are counted as black"},
        {"crc1.png", png.substr(0, png.size() - 1),
         "the file ends after 3 of the 4 bytes of its IEND chunk's data and CRC; the pixels are "
         "all there"},
        {"crc4.png", png.substr(0, png.size() - 4),
         "the file ends after 0 of the 4 bytes of its IEND chunk's data and CRC; the pixels are "
         "all there"},
    };
}

TEST(CliShortRead, EveryFormatWarnsNamingTheFileAndWhatIsMissing) {
    TScratchDir dir;
    for (const TCutCase& c : CutFiles()) {
        const std::string file = dir.Write(c.name, c.bytes);
        const std::string warning = "tintora-cli: " + file + ": warning: " + c.warning + "\n";
        for (const char* format : {"text", "csv", "json", "svg"}) {
            const TCliRun run = RunCli({"analyze", "--format", format, file});
            EXPECT_EQ(run.ExitStatus, 0) << c.name << ' ' << format << ": " << run.Err;
            EXPECT_EQ(run.Err, warning) << c.name << ' ' << format;
            EXPECT_FALSE(run.Out.empty()) << c.name << ' ' << format;
        }
        const TCliRun count = RunCli({"count", file, "#000000"});
        EXPECT_EQ(count.ExitStatus, 0) << c.name;
        EXPECT_EQ(count.Err, warning) << c.name;
    }
}

TEST(CliShortRead, StrictMakesItAnErrorThatListsNothingForTheFile) {
    TScratchDir dir;
    const std::string whole = dir.Write("whole.bmp", SixRowBitmap());
    for (const TCutCase& c : CutFiles()) {
        const std::string file = dir.Write(c.name, c.bytes);
        const TCliRun run = RunCli({"analyze", "--strict", "--format", "csv", file, whole});
        EXPECT_EQ(run.ExitStatus, 5) << c.name;
        EXPECT_EQ(run.Err, "tintora-cli: " + file + ": " + c.warning + "\n") << c.name;
        EXPECT_EQ(run.Out.find(file), std::string::npos) << c.name << ": " << run.Out;
        EXPECT_NE(run.Out.find(whole), std::string::npos) << "the whole file is still listed";
        const TCliRun count = RunCli({"count", "--strict", file, "#000000"});
        EXPECT_EQ(count.ExitStatus, 5) << c.name;
        EXPECT_EQ(count.Out, "") << c.name;
    }
}

TEST(CliShortRead, WholeFilesAndWhatStandsForTheMissingPixels) {
    TScratchDir dir;
    const std::string whole = dir.Write("whole.bmp", SixRowBitmap());
    const TCliRun run = RunCli({"analyze", "--strict", whole});
    EXPECT_EQ(run.ExitStatus, 0);
    EXPECT_EQ(run.Err, "");
    // Two whole stored rows (the bottom two) and nothing else: the listing
    // is the reader's, 16 black pixels included.
    const std::string cut = dir.Write("cut.bmp", SixRowBitmap().substr(0, 54 + 2 * 12));
    EXPECT_EQ(RunCli({"analyze", cut}).Out,
              "Numer of distinct colours: 3\n\n(0, 0, 0): 16\n(255, 0, 0): 7\n(0, 0, 255): 1\n");
    // Stored top row first, the missing lines are read last and repeat the
    // last one the file held.
    const std::string topDown =
        dir.Write("cut-top-down.bmp", SixRowBitmapTopDown().substr(0, 54 + 2 * 12));
    EXPECT_EQ(RunCli({"analyze", topDown}).Out,
              "Numer of distinct colours: 1\n\n(255, 0, 0): 24\n");
}

}  // namespace
}  // namespace tintora::cli_test
