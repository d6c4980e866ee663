// check --overlay DIR: a picture of each picture's strays, in the signal
// colour over the picture dimmed toward grey, named after it; never over a
// file unless --force, never over one of the run's pictures.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "tests/cli/cli_runner.h"
#include "tests/cli/mask_fixture.h"
#include "tests/cli/png_fixture.h"
#include "tests/cli/test_colours.h"

namespace tintora::cli_test {
namespace {

namespace fs = std::filesystem;

// 64 + v / 4 for red, green and blue, opaque: written here from the
// description, not from the tool's code.
TPixel Dimmed(TPixel p) {
    // Whole-number division puts each channel between 64 (from 0) and 64 + 63 = 127 (from 255).
    // Red becomes (127, 64, 64). The pixel's own alpha is dropped, so translucent red gives the
    // same opaque colour.
    return MakePixel(static_cast<std::uint8_t>(64 + PixelRed(p) / 4),
                     static_cast<std::uint8_t>(64 + PixelGreen(p) / 4),
                     static_cast<std::uint8_t>(64 + PixelBlue(p) / 4), 255);
}

// Sets up a palette of pure red and green, a 4 × 3 picture with four strays (two blue, one white,
// one black) and a picture with none. The tests compare overlays with mask_ pixel by pixel, so it
// must stay the source of dirty.png.
class CliOverlay : public testing::Test {
protected:
    void SetUp() override {
        palette_ = dir_.Write("labels.txt", "#FF0000\n#00FF00\n");
        // Strays in the corners, on the edges and one translucent allowed
        // pixel, whose alpha plays no part.
        mask_ = {{kBlue, kRed, kRed, kWhite},
                 {kGreen, 0x80FF0000, kRed, kRed},
                 {kBlack, kGreen, kGreen, kBlue}};
        // Png32 because one pixel has alpha 0x80; the clean picture has no need of alpha.
        dirty_ = dir_.Write("dirty.png", Png32(mask_));
        clean_ = dir_.Write("clean.png", Png24({{kRed, kGreen}}));
    }
    // Only builds a path and creates nothing, so a test can name a folder that the tool has to
    // make itself.
    std::string Out(const std::string& name) const { return (dir_.Path() / name).string(); }

    TScratchDir dir_;
    std::string palette_, dirty_, clean_;
    std::vector<std::vector<TPixel>> mask_;
};

TEST_F(CliOverlay, EachStrayInTheSignalOverThePictureDimmed) {
    const std::string folder = Out("made/on/demand");
    // The order of the rounds matters: the first uses the default signal and writes into a folder
    // that does not exist yet, the second finds that overlay in place and so needs --force.
    for (const auto& [signal, args] :
         {std::pair{TPixel{0xFFFF00FF}, std::vector<std::string>{}},
          std::pair{TPixel{0xFF00FFFF},
                    std::vector<std::string>{"--signal", "#00ffff", "--force"}}}) {
        std::vector<std::string> command{"check",    "--allowed", palette_,    "--overlay", folder,
                                         "--format", "json",      "--summary", dirty_,      clean_};
        command.insert(command.end(), args.begin(), args.end());
        const TCliRun run = RunCli(command);
        EXPECT_EQ(run.ExitStatus, 1) << run.Err;
        const std::string overlay = folder + "/dirty.overlay.png";
        // The parser accepts a single JSON value, so this also shows that clean.png adds no object
        // of its own.
        EXPECT_EQ(nlohmann::json::parse(run.Out)["overlay"], overlay);
        EXPECT_NE(run.Err.find(", 1 overlay written, 0 could not be written\n"), std::string::npos)
            << run.Err;
        // Only the picture with strays has one, and nothing else is left.
        EXPECT_EQ(FilesUnder(folder), std::vector<std::string>{"dirty.overlay.png"});
        const TPixmap read = ReadPicture(overlay);
        // Must hold before the loops, which index the overlay by the rows of the mask.
        ASSERT_EQ(read.size(), mask_.size());
        for (std::size_t y = 0; y < mask_.size(); ++y) {
            for (std::size_t x = 0; x < mask_[y].size(); ++x) {
                const TPixel p = mask_[y][x];
                // Masks off the alpha byte: 0x80FF0000 counts as the allowed #FF0000 and is
                // expected dimmed, not in the signal colour.
                const bool allowed = (p & 0xFFFFFF) == 0xFF0000 || (p & 0xFFFFFF) == 0x00FF00;
                EXPECT_EQ(read[y][x], allowed ? Dimmed(p) : signal) << x << ", " << y;
            }
        }
    }
}

TEST_F(CliOverlay, NeverOverAFileUnlessForcedAndNeverOverAPictureRead) {
    const std::string folder = Out("overlays");
    fs::create_directory(folder);
    const std::string taken = dir_.Write("overlays/dirty.overlay.png", "the user's");
    const TCliRun kept = RunCli({"check", "--allowed", palette_, "--overlay", folder, dirty_});
    // The strays are reported, and the overlay's failure has its word too.
    EXPECT_EQ(kept.ExitStatus, 7);
    EXPECT_NE(kept.Out.find("dirty.png: #0000FF"), std::string::npos);
    EXPECT_EQ(kept.Err, "tintora-cli: " + taken + ": exists already; --force writes over it\n");
    EXPECT_EQ(ReadWholeFile(taken), "the user's");
    // Nothing else is left in the folder by the refused write.
    EXPECT_EQ(FilesUnder(folder), std::vector<std::string>{"dirty.overlay.png"});

    EXPECT_EQ(
        RunCli({"check", "--allowed", palette_, "--overlay", folder, "--force", dirty_}).ExitStatus,
        1);
    // Three rows, the height of the mask: the text that stood here has been replaced by a real
    // picture.
    EXPECT_EQ(ReadPicture(taken).size(), 3u);

    // An overlay whose name is a picture of the run is refused, --force or not.
    const std::string named = dir_.Write("x.overlay.png", Png24({{kBlue}}));
    // The overlay of x.png would be x.overlay.png in the same folder, which is the second picture
    // of this very run. --force allows writing over old files, not over inputs.
    const std::string x = dir_.Write("x.png", Png24({{kBlue}}));
    const TCliRun input = RunCli(
        {"check", "--allowed", palette_, "--overlay", dir_.Path().string(), "--force", x, named});
    EXPECT_EQ(input.ExitStatus, 7);
    EXPECT_NE(input.Err.find(named + ": is a file this run reads, and is never written over"),
              std::string::npos)
        << input.Err;
    EXPECT_EQ(ReadPicture(named), (TPixmap{{kBlue}}));
}

// The clash of names and the unusable folder are found before a picture is checked: standard
// output stays empty and, for the clash, not even the folder is made.
TEST_F(CliOverlay, RunsThatCannotWriteTheirOverlaysStopBeforeReading) {
    fs::create_directories(dir_.Path() / "a");
    fs::create_directories(dir_.Path() / "b");
    const std::string first = dir_.Write("a/m.png", Png24({{kBlue}}));
    // The extension is dropped from an overlay's name, so m.png and m.bmp clash once their folders
    // are left out. The contents are PNG despite the name, and the -r run below still reads them.
    const std::string second = dir_.Write("b/m.bmp", Png24({{kBlue}}));
    const std::string folder = Out("overlays");
    const TCliRun clash =
        RunCli({"check", "--allowed", palette_, "--overlay", folder, first, second});
    EXPECT_EQ(clash.ExitStatus, 2);
    EXPECT_EQ(clash.Out, "");
    EXPECT_EQ(clash.Err, "tintora-cli: " + first + " and " + second + " would both be written as " +
                             folder +
                             "/m.overlay.png; nothing was done (write them in runs of "
                             "their own, or as one folder with -r)\n");
    EXPECT_FALSE(fs::exists(folder));
    // With -r each keeps its place in the tree.
    const TCliRun tree = RunCli({"check", "--allowed", palette_, "--overlay", folder, "-r",
                                 (dir_.Path() / "a").string(), (dir_.Path() / "b").string()});
    EXPECT_EQ(tree.ExitStatus, 2) << "two folders' trees still meet at m.overlay.png";
    EXPECT_EQ(
        RunCli({"check", "--allowed", palette_, "--overlay", folder, "-r", dir_.Path().string()})
            .ExitStatus,
        1);
    // The clean picture lies in the same tree and gets no overlay, and labels.txt beside it does
    // not change the status.
    EXPECT_EQ(FilesUnder(folder), (std::vector<std::string>{"a/m.overlay.png", "b/m.overlay.png",
                                                            "dirty.overlay.png"}));

    // Gives an existing file where a folder is wanted, which ends in 5 and names that file.
    const TCliRun notAFolder =
        RunCli({"check", "--allowed", palette_, "--overlay", clean_, dirty_});
    EXPECT_EQ(notAFolder.ExitStatus, 5);
    EXPECT_EQ(notAFolder.Out, "");
    EXPECT_NE(notAFolder.Err.find(clean_ + ": "), std::string::npos) << notAFolder.Err;
}

TEST_F(CliOverlay, SignalAndForceWantAnOverlayAndASignalMustStandOut) {
    // #407F60 is (64, 127, 96), each channel within the 64 to 127 that dimmed pixels use, so it
    // could be mistaken for the picture. The last case shows that a signal is given as a hex code,
    // not by name.
    const std::vector<std::string> refused[] = {
        {"--signal", "#FF00FF"},
        {"--force"},
        {"--overlay", "o", "--signal", "#407F60"},
        {"--overlay", "o", "--signal", "magenta"},
    };
    for (const std::vector<std::string>& args : refused) {
        std::vector<std::string> command{"check", "--allowed", palette_, dirty_};
        command.insert(command.end(), args.begin(), args.end());
        const TCliRun run = RunCli(command);
        EXPECT_EQ(run.ExitStatus, 2) << args.back();
        EXPECT_EQ(run.Out, "");
    }
}

}  // namespace
}  // namespace tintora::cli_test
