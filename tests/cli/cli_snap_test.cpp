// snap: every picture written into --out with its strays made the nearest
// allowed colour within --max-distance; check over what it wrote finds
// exactly the strays it reported as left; the picture read is never
// touched, and a stopped run leaves no temporary and no half picture.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>

#include "tests/cli/bmp_fixture.h"
#include "tests/cli/cli_runner.h"
#include "tests/cli/mask_fixture.h"
#include "tests/cli/png_fixture.h"
#include "tests/cli/test_colours.h"
#include "tests/formats/format_fixtures.h"

namespace tintora::cli_test {
namespace {

namespace fs = std::filesystem;

// Pink lies 60 from red along blue alone, so (255, 0, 30) sits 30 from both and only the order of
// the allowed colours can decide between them.
constexpr TPixel kPink = 0xFFFF003C;  // (255, 0, 60): as near (255, 0, 30) as red is

// Each stray of the masks below, and what snap --max-distance 40 over
// red, pink, green, blue (in that order) makes of it.
constexpr TPixel kNearRed = 0xFFFA0500;    // 50 from red
// The figures 50, 900 and 34 here are squared distances, while 40 and 41 below are plain ones.
// With a reach of 40 the squared limit is 1600, so 900 is well inside it.
constexpr TPixel kTie = 0xFFFF001E;        // 900 from red and from pink: red, listed first
constexpr TPixel kNearGreen = 0xFF00FA03;  // 34 from green
// Blue 0xD7 is 215, and 255 - 215 = 40, which shows that the limit itself still counts as within
// reach. One step darker, 0xD6 = 214, gives 41 and stays a stray.
constexpr TPixel kAtReach = 0xFF0000D7;    // exactly 40 from blue: snapped
constexpr TPixel kPastReach = 0xFF0000D6;  // 41 from blue: left
constexpr TPixel kFar = kGrey;             // far from all: left

// The expected result of one pixel, written out as a table rather than computed, so that the tests
// do not repeat the tool's own distance rule. A colour that is not in the table comes back as it
// is, which covers both the allowed colours and the strays too far away to move.
TPixel SnappedAt40(TPixel p) {
    static const std::map<TPixel, TPixel> into = {
        {kNearRed, kRed}, {kTie, kRed}, {kNearGreen, kGreen}, {kAtReach, kBlue}};
    const auto at = into.find(p);
    return at == into.end() ? p : at->second;
}

// Gives each test a fresh folder with a palette file and four small masks, whose pixel rows are
// kept in memory to work out what snap should write. Pictures go to the subfolder "fixed", apart
// from the inputs, unless a test picks another --out.
class CliSnap : public testing::Test {
protected:
    void SetUp() override {
        // The order of the entries is part of the expectations: red stands before pink, so ties go
        // to red, and written palettes are compared in this same order.
        palette_ = dir_.Write("labels.gpl",
                              "GIMP Palette\nName: classes\n255 0 0 red\n255 0 60 pink\n"
                              "0 255 0 green\n0 0 255 blue\n");
        // Strays in each corner, along each edge and inside, near and far.
        masks_["corners.png"] = {{kNearRed, kRed, kRed, kTie},
                                 {kRed, kBlue, kBlue, kRed},
                                 {kFar, kRed, kRed, kNearGreen}};
        // At a reach of 40 this mask changes three pixels (kAtReach, kTie, kNearRed) and keeps
        // three strays (kPastReach twice, kFar once).
        masks_["edges.png"] = {{kGreen, kAtReach, kGreen, kGreen},
                               {kPastReach, kGreen, kTie, kFar},
                               {kGreen, kNearRed, kPastReach, kGreen}};
        // Allowed colours only: the one mask that leaves nothing to report and ends with status 0.
        masks_["clean.png"] = {{kRed, kPink}, {kGreen, kBlue}};
        // Nothing here is within 40 of an allowed colour, so all four pixels are left and none is
        // changed.
        masks_["far.png"] = {{kFar, kFar}, {kFar, kPastReach}};
        // The map hands out its entries sorted by name, not in the order they were added above. So
        // files_[0] is clean.png, [1] corners.png, [2] edges.png and [3] far.png, and the tests
        // index by that. A new mask whose name sorts earlier would shift these numbers.
        for (const auto& [name, rows] : masks_) files_.push_back(dir_.Write(name, Png24(rows)));
    }
    // With no name this is the output folder itself, ending in a slash because an empty path part
    // was appended. With a name, which may hold subfolders, it is the path expected for that
    // picture.
    std::string Out(const std::string& name = "") const {
        return (dir_.Path() / "fixed" / name).string();
    }
    // Supplies only the palette and the output folder. The caller must still pass --max-distance,
    // without which snap ends with status 2, and --force when an earlier run in the same test has
    // already written the same pictures.
    TCliRun Snap(std::vector<std::string> args) const {
        std::vector<std::string> command{"snap", "--allowed", palette_, "--out", Out()};
        command.insert(command.end(), args.begin(), args.end());
        return RunCli(command);
    }

    // Holds inputs and outputs alike, so a test that passes this folder itself as --out makes the
    // two collide.
    TScratchDir dir_;
    std::string palette_;
    // Keyed by file name, which is also the name of the written picture, as all of them end in
    // .png already.
    std::map<std::string, std::vector<std::vector<TPixel>>> masks_;
    std::vector<std::string> files_;
};

// The property the command is for: check over the written pictures finds
// what snap reported as left, no more and no less, in every format.
TEST_F(CliSnap, CheckAfterSnapFindsExactlyTheStraysReportedLeft) {
    std::vector<std::string> json{"--max-distance", "40", "--format", "json", "-j", "2"};
    json.insert(json.end(), files_.begin(), files_.end());
    const TCliRun snap = Snap(json);
    // Status 1 means that strays were left, not that the run failed, hence the empty standard
    // error checked next.
    EXPECT_EQ(snap.ExitStatus, 1) << snap.Err;
    EXPECT_EQ(snap.Err, "");
    std::map<std::string, nlohmann::json> left;  // by output
    std::istringstream lines(snap.Out);
    for (std::string line; std::getline(lines, line);) {
        const nlohmann::json report = nlohmann::json::parse(line);
        // Pictures with nothing left are dropped here, while the loop over check's report below
        // keeps each line it reads. The two maps can then be equal only if check prints no line
        // for the clean picture.
        if (!report["left_colours"].empty()) left[report["output"]] = report["left_colours"];
    }
    // At a reach of 40 corners.png keeps kFar, edges.png keeps kFar and kPastReach, and so does
    // far.png.
    EXPECT_EQ(left.size(), 3u);  // all but the clean one

    std::vector<std::string> outputs;
    // Same map and same order as files_, so the text reports of snap and check, compared as whole
    // strings further down, list the pictures in the same order.
    for (const auto& [name, rows] : masks_) outputs.push_back(Out(name));
    std::vector<std::string> check{"check", "--allowed", palette_, "--format", "json"};
    check.insert(check.end(), outputs.begin(), outputs.end());
    const TCliRun after = RunCli(check);
    EXPECT_EQ(after.ExitStatus, 1) << after.Err;
    std::map<std::string, nlohmann::json> found;
    std::istringstream checked(after.Out);
    for (std::string line; std::getline(checked, line);) {
        const nlohmann::json report = nlohmann::json::parse(line);
        found[report["file"]] = report["stray_colours"];
    }
    EXPECT_EQ(found, left);

    // The text report's lines of strays left are check's own lines.
    std::vector<std::string> text{"--max-distance", "40", "--force"};
    // The same pictures were written by the JSON run above, so without --force this second run
    // would refuse them.
    text.insert(text.end(), files_.begin(), files_.end());
    const TCliRun snapText = Snap(text);
    std::string leftLines;
    std::istringstream textLines(snapText.Out);
    for (std::string line; std::getline(textLines, line);) {
        // A line holding "; written as " tells about the picture as a whole. The others describe
        // strays that were left, and their order is kept for the comparison.
        if (line.find("; written as ") == std::string::npos) leftLines += line + "\n";
    }
    // Element 4 is the value after --format, so the same command is run again with only its format
    // changed.
    check[4] = "text";
    EXPECT_EQ(leftLines, RunCli(check).Out);
}

TEST_F(CliSnap, EachPixelBecomesTheNearestAllowedColourWithinReach) {
    std::vector<std::string> args{"--max-distance", "40"};
    args.insert(args.end(), files_.begin(), files_.end());
    const TCliRun run = Snap(args);
    EXPECT_EQ(run.ExitStatus, 1);
    // Of the twelve pixels in corners.png, kNearRed, kTie and kNearGreen move, which makes 3
    // changed, and kFar is the 1 left.
    EXPECT_NE(run.Out.find(files_[1] + ": 3 pixels changed, 1 stray pixel left; written as " +
                           Out("corners.png") + "\n"),
              std::string::npos)
        << run.Out;
    for (const auto& [name, rows] : masks_) {
        // The expected picture is built from the rows in memory, not from the input file, and
        // compared whole. A pixel that should have stayed is therefore checked as strictly as one
        // that should have moved.
        TPixmap expected(rows.size(), TPixelRow(rows[0].size()));
        for (std::size_t y = 0; y < rows.size(); ++y) {
            for (std::size_t x = 0; x < rows[y].size(); ++x)
                expected[y][x] = SnappedAt40(rows[y][x]);
        }
        EXPECT_EQ(ReadPicture(Out(name)), expected) << name;
    }
    // With pink listed first, the tie goes to pink.
    const std::string pinkFirst =
        dir_.Write("pink-first.txt", "#FF003C\n#FF0000\n#00FF00\n#0000FF\n");
    // Each of these runs has an output folder of its own, so the picture written above is not in
    // the way. Status 1 comes from kFar, which no order of the palette brings within reach.
    EXPECT_EQ(RunCli({"snap", "--allowed", pinkFirst, "--max-distance", "40", "--out", Out("pink"),
                      files_[1]})
                  .ExitStatus,
              1);
    EXPECT_EQ(ReadPicture(Out("pink/corners.png"))[0][3], kPink);
    // A reach of 0 changes nothing.
    EXPECT_EQ(RunCli({"snap", "--allowed", palette_, "--max-distance", "0", "--out", Out("none"),
                      files_[1]})
                  .ExitStatus,
              1);
    // Both sides go through the same reader, so this compares pixels and not the bytes of the
    // files.
    EXPECT_EQ(ReadPicture(Out("none/corners.png")), ReadPicture(files_[1]));
}

// Masks keep their kind: classes get the palette's indexes in the order
// listed, in every file; grey labels stay grey values; transparency is
// kept pixel by pixel, and a picture of more than 256 colours is RGB.
TEST_F(CliSnap, WrittenPicturesKeepTheirKindAndEveryPixelWord) {
    std::vector<std::string> args{"--max-distance", "40"};
    args.insert(args.end(), files_.begin(), files_.end());
    Snap(args);
    for (const auto& [name, rows] : masks_) {
        const TPngFacts facts = FactsOf(ReadWholeFile(Out(name)));
        // Colour type 3 is a PNG with a palette, 0 is grey and 2 is RGB.
        EXPECT_EQ(facts.ColourType, 3) << name;
        EXPECT_FALSE(facts.HasTrns) << name;
        // Holds for far.png too, whose pixels use none of the four allowed colours: the palette
        // starts with the whole allowed list, used or not, so a class has the same index in each
        // mask. Strays that were left can only come after these entries.
        EXPECT_EQ(std::vector<TPixel>(facts.Palette.begin(), facts.Palette.begin() + 4),
                  (std::vector<TPixel>{kRed, kPink, kGreen, kBlue}))
            << name;
    }

    const std::string grey = dir_.Write("grey.txt", "#000000\n#010101\n#020202\n");
    // The value 3 is one step from 2 in all three channels, a distance of about 1.73, so it is
    // within the reach of 2 and nothing is left over.
    const std::string labels = dir_.Write("labels.png", Png24({{kBlack, 0xFF010101, 0xFF030303}}));
    EXPECT_EQ(
        RunCli({"snap", "--allowed", grey, "--max-distance", "2", "--out", Out("grey"), labels})
            .ExitStatus,
        0);
    EXPECT_EQ(FactsOf(ReadWholeFile(Out("grey/labels.png"))).ColourType, 0);
    EXPECT_EQ(ReadPicture(Out("grey/labels.png")), (TPixmap{{kBlack, 0xFF010101, 0xFF020202}}));

    // The first pixel's colour is snapped while its alpha of 0x80 stays. The second is fully
    // transparent and must keep the red beneath it as well, as whole pixel words are compared.
    const std::vector<std::vector<TPixel>> translucent = {{0x80FA0500, 0x00FF0000, kRed}};
    const std::string see = dir_.Write("see.png", Png32(translucent));
    Snap({"--max-distance", "40", see});
    EXPECT_EQ(ReadPicture(Out("see.png")), (TPixmap{{0x80FF0000, 0x00FF0000, kRed}}));

    std::vector<std::vector<TPixel>> many(1);
    // The step 0x000301 makes 300 different colours, and the largest sum, 0x44786B, stays below
    // the alpha byte. A PNG palette holds at most 256 entries, so this picture cannot be written
    // as one.
    for (TPixel i = 0; i < 300; ++i) many[0].push_back(0xFF000000u | (i * 0x000301u + 0x404040u));
    const std::string wide = dir_.Write("wide.png", Png24(many));
    // A reach of 0 keeps all 300 colours, as merging some of them could bring the count down to
    // what a palette holds.
    Snap({"--max-distance", "0", wide});
    EXPECT_EQ(FactsOf(ReadWholeFile(Out("wide.png"))).ColourType, 2);
    EXPECT_EQ(ReadPicture(Out("wide.png")), ReadPicture(wide));
}

TEST_F(CliSnap, ThePictureReadIsNeverTouched) {
    const std::string mask = files_[1];
    const std::string before = ReadWholeFile(mask);
    // Here --out is the folder the mask lies in, so its output path is the mask itself. The
    // refusal must be the same with --force, which covers only files that the run does not read.
    for (const bool force : {false, true}) {
        std::vector<std::string> command{
            "snap",           "--allowed", palette_, "--out", dir_.Path().string(),
            "--max-distance", "40",        mask};
        if (force) command.push_back("--force");
        const TCliRun run = RunCli(command);
        EXPECT_EQ(run.ExitStatus, 5) << force;
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Err, "tintora-cli: " + mask +
                               ": is a file this run reads, and is never written over\n");
        EXPECT_EQ(ReadWholeFile(mask), before);
    }
    // Nor are the other files it reads, though they stand at output names:
    // the allowed colours and the list of pictures.
    {
        // The palette copy and the list take the very names that the outputs for corners.png and
        // edges.png would have in this folder, so each picture meets one of them.
        TScratchDir out;
        const std::string allowed = (out.Path() / "corners.png").string();
        fs::copy_file(palette_, allowed);
        const std::string list = (out.Path() / "edges.png").string();
        const std::string names = (dir_.Path() / "corners.png").string() + "\n" +
                                  (dir_.Path() / "edges.png").string() + "\n";
        // The stream is a temporary, closed at the end of this statement, so the list is complete
        // on disk before the tool opens it.
        std::ofstream(list) << names;
        const TCliRun run = RunCli({"snap", "--allowed", allowed, "--out", out.Path().string(),
                                    "--max-distance", "40", "--force", "--files-from", list});
        EXPECT_EQ(run.ExitStatus, 5);
        for (const std::string& kept : {allowed, list}) {
            EXPECT_NE(run.Err.find(kept + ": is a file this run reads"), std::string::npos)
                << run.Err;
        }
        EXPECT_EQ(ReadWholeFile(allowed), ReadWholeFile(palette_));
        EXPECT_EQ(ReadWholeFile(list), names);
    }
    // Another file is kept unless --force says otherwise.
    fs::create_directory(Out());
    const std::string taken = dir_.Write("fixed/corners.png", "the user's");
    const TCliRun kept = Snap({"--max-distance", "40", mask});
    EXPECT_EQ(kept.ExitStatus, 5);
    EXPECT_EQ(kept.Err, "tintora-cli: " + taken + ": exists already; --force writes over it\n");
    EXPECT_EQ(ReadWholeFile(taken), "the user's");
    // Status 1 and not 0, because corners.png still keeps its one far stray after being written.
    EXPECT_EQ(Snap({"--max-distance", "40", "--force", mask}).ExitStatus, 1);
    // Three rows show that the text has been replaced by the real mask. The listing after it shows
    // that nothing else, such as a temporary, stays in the folder.
    EXPECT_EQ(ReadPicture(taken).size(), 3u);
    EXPECT_EQ(FilesUnder(Out()), std::vector<std::string>{"corners.png"});
}

TEST_F(CliSnap, AFoldersTreeIsMirroredAndNamesThatMeetAreRefused) {
    const std::string set = (dir_.Path() / "set").string();
    fs::create_directories(set + "/train");
    fs::create_directories(set + "/val");
    dir_.Write("set/train/0001.png", Png24({{kNearRed}}));
    dir_.Write("set/val/0001.bmp", Png24({{kNearGreen}}));  // a PNG, whatever its name
    // With -r, the path below the named folder is kept under --out and the extension becomes .png,
    // so val/0001.bmp turns into val/0001.png.
    const TCliRun run = Snap({"--max-distance", "40", "--format", "csv", "-r", set});
    EXPECT_EQ(run.ExitStatus, 0) << run.Err;
    EXPECT_EQ(run.Out, "file,output,changed_pixels,left_pixels,left_colours\n" + set +
                           "/train/0001.png," + Out("train/0001.png") + ",1,0,0\n" + set +
                           "/val/0001.bmp," + Out("val/0001.png") + ",1,0,0\n");
    EXPECT_EQ(ReadPicture(Out("val/0001.png")), (TPixmap{{kGreen}}));
    // Files named one by one keep only their file name, so both become 0001.png. This is refused
    // as a usage error, status 2, though the same two pictures went together well as a tree.
    const TCliRun clash =
        Snap({"--max-distance", "40", set + "/train/0001.png", set + "/val/0001.bmp"});
    EXPECT_EQ(clash.ExitStatus, 2);
    EXPECT_NE(clash.Err.find(" would both be written as " + Out("0001.png")), std::string::npos);
}

TEST_F(CliSnap, StatusesAsCheckHasThem) {
    const std::string clean = files_[0];
    const std::string far = files_[3];
    const std::string missing = (dir_.Path() / "missing.png").string();
    const std::string empty = (dir_.Path() / "empty").string();
    fs::create_directory(empty);
    // Strays left give 1 and a missing file gives 4. Both at once have a status of their own, 7,
    // and not the sum 5, which already stands for a picture that snap refuses to write.
    const struct {
        std::vector<std::string> Args;
        int Status;
    } cases[] = {
        {{clean}, 0},        {{far, clean}, 1},  {{clean, missing}, 4},
        {{far, missing}, 7}, {{"-r", empty}, 6}, {{"-r", empty, "--allow-empty"}, 0},
    };
    for (const auto& c : cases) {
        // The clean and the far mask come up in more than one case, so --force keeps an earlier
        // case's output from changing the status.
        std::vector<std::string> args{"--max-distance", "40", "--force", "--summary"};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        const TCliRun run = Snap(args);
        EXPECT_EQ(run.ExitStatus, c.Status) << c.Args[0] << " " << run.Err;
    }
    const TCliRun summary = Snap({"--max-distance", "40", "--force", "--summary", far, missing});
    EXPECT_NE(summary.Err.find("tintora-cli: snapped 1 picture: 0 pixels changed, 4 stray pixels "
                               "left in 1 picture, 1 could not be snapped\n"),
              std::string::npos)
        << summary.Err;
    EXPECT_NE(summary.Err.find(missing), std::string::npos);
    // A picture cut short, which check reads with a warning (its missing
    // pixels black, strays here), is never written: they would become
    // real pixels.
    const std::string whole = Bmp24({{kRed, kRed}, {kRed, kRed}});
    // A row of two 24-bit pixels takes 6 bytes and 2 of filler, so cutting 8 bytes removes exactly
    // one stored row and leaves the other whole.
    const std::string cut = dir_.Write("cut.bmp", whole.substr(0, whole.size() - 8));
    // Status 1 shows that check does read the cut file and counts its black pixels as strays, so
    // the refusal below is snap's own rule and not an unreadable picture.
    EXPECT_EQ(RunCli({"check", "--allowed", palette_, cut}).ExitStatus, 1);
    const TCliRun refused = Snap({"--max-distance", "40", cut});
    EXPECT_EQ(refused.ExitStatus, 5);
    EXPECT_NE(refused.Err.find(cut), std::string::npos) << refused.Err;
    EXPECT_FALSE(fs::exists(Out("cut.png")));
}

// Read as 8 bits, 16-bit labels 257 apart and 1 apart would be written
// back as fewer labels than the picture holds: such a picture is refused,
// and an 8-bit TIFF of the same labels is written.
TEST_F(CliSnap, SamplesOfMoreThanEightBitsAreNeverReducedInACopy) {
    pngtest::PixelPng png;
    png.Width = 3;
    png.Height = 1;
    png.Depth = 16;
    png.ColourType = 0;
    // Brought down to 8 bits, 26001 and 26002 both become 101 while 26258 becomes 102, so three
    // labels would turn into two.
    png.Samples = {{26001, 26002, 26001 + 257}};
    // Makes a grey TIFF of one page, three pixels wide, at the depth asked for, so the refused and
    // the accepted file differ only in depth and sample values.
    const auto tiff = [](int bits, std::vector<std::uint32_t> samples) {
        fixtures::TTiffPage page;
        page.Width = 3;
        page.Height = 1;
        page.BitsPerSample = bits;
        page.SamplesPerPixel = 1;
        page.Photometric = 1;  // black is zero
        page.Samples = std::move(samples);
        const fixtures::TBytes bytes = fixtures::TiffBytes({page});
        return std::string(bytes.begin(), bytes.end());
    };
    const std::string grey = dir_.Write("grey.txt", "#000000\n#656565\n");
    for (const std::string& wide :
         {dir_.Write("labels.png", png.File()),
          dir_.Write("labels16.tif", tiff(16, {26001, 26002, 26001 + 257}))}) {
        const TCliRun run =
            RunCli({"snap", "--allowed", grey, "--max-distance", "40", "--out", Out(), wide});
        EXPECT_EQ(run.ExitStatus, 5) << wide;
        EXPECT_EQ(run.Err, "tintora-cli: " + wide +
                               ": holds samples of more than 8 bits, which snap's 8-bit pictures "
                               "would lose; not written\n");
    }
    EXPECT_TRUE(FilesUnder(Out()).empty());
    // The 8-bit labels lose nothing when read. 0x65 is 101, so two pixels are allowed already, and
    // 102 is about 1.73 away and moves to 101 within the reach of 2.
    const std::string narrow = dir_.Write("labels8.tif", tiff(8, {101, 101, 102}));
    EXPECT_EQ(RunCli({"snap", "--allowed", grey, "--max-distance", "2", "--out", Out(), narrow})
                  .ExitStatus,
              0);
    EXPECT_EQ(ReadPicture(Out("labels8.png")), (TPixmap{{0xFF656565, 0xFF656565, 0xFF656565}}));
}

// A run stopped while it writes, by any signal that ends it: every picture
// in --out is whole, and no temporary is left beside them.
TEST_F(CliSnap, AStoppedRunLeavesNoTemporaryAndNoHalfPicture) {
    std::vector<std::vector<TPixel>> noise(160, std::vector<TPixel>(160));
    // A fixed start value gives the same noise in each run. Noise hardly compresses, so 200 such
    // pictures give the tool enough work to be stopped halfway.
    std::uint32_t state = 29;
    for (auto& row : noise) {
        for (TPixel& p : row) p = 0xFF000000u | ((state = state * 1664525u + 1013904223u) >> 8);
    }
    const std::string noisy = Png24(noise);
    // Started by hand and not through RunCli, which returns only after the child has ended and so
    // leaves no moment to send a signal. The first element is the program's own name, as argv
    // requires.
    std::vector<std::string> argv{TINTORA_CLI, "snap",           "--allowed", palette_, "--out",
                                  Out(),       "--max-distance", "20",        "-j",     "2"};
    for (int i = 0; i < 200; ++i) {
        argv.push_back(dir_.Write("noise-" + std::to_string(i) + ".png", noisy));
    }
    // Taken only once argv is complete: adding another string could move the ones before it and
    // leave these pointers dangling. The null at the end marks the end of the list for
    // posix_spawn.
    std::vector<char*> pointers;
    for (std::string& arg : argv) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    for (const int stop : {SIGTERM, SIGUSR1, SIGALRM}) {
        // Clears the pictures of the signal before, which would otherwise count towards the three
        // waited for and make the new run refuse names already taken.
        fs::remove_all(Out());
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t child = 0;
        ASSERT_EQ(posix_spawn(&child, TINTORA_CLI, &actions, nullptr, pointers.data(), environ),
                  0);
        posix_spawn_file_actions_destroy(&actions);
        // Stopped once a few pictures are in place, while others are written.
        for (int waited = 0; FilesUnder(Out()).size() < 3 && waited < 2000; ++waited) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ::kill(child, stop);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The child must die by the signal itself. Cleaning up and then leaving with an ordinary
        // exit status would not pass, nor would a run that had finished before the signal came.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == stop)
            << strsignal(stop) << ": finished before the stop";
        const std::vector<std::string> written = FilesUnder(Out());
        EXPECT_LT(written.size(), 200u);
        for (const std::string& name : written) {
            // A leading dot is how a temporary is told from a finished picture here, so
            // temporaries named in another way would have to be looked for differently.
            EXPECT_NE(name[0], '.') << strsignal(stop) << ": a temporary is left: " << name;
            // All 160 rows must be readable, so a picture cut off under its final name is noticed.
            EXPECT_EQ(ReadPicture(Out(name)).size(), 160u) << name;
        }
    }
}

TEST_F(CliSnap, WhatSnapNeedsIsAskedFor) {
    // In turn: no reach, no output folder, no allowed colours, a negative reach, and a format that
    // snap does not offer.
    const std::vector<std::string> refused[] = {
        {"snap", "--allowed", palette_, "--out", "o", files_[0]},
        {"snap", "--allowed", palette_, "--max-distance", "40", files_[0]},
        {"snap", "--out", "o", "--max-distance", "40", files_[0]},
        {"snap", "--allowed", palette_, "--out", "o", "--max-distance", "-4", files_[0]},
        {"snap", "--allowed", palette_, "--out", "o", "--max-distance", "40", "--format", "svg",
         files_[0]},
    };
    for (const std::vector<std::string>& args : refused) {
        const TCliRun run = RunCli(args);
        EXPECT_EQ(run.ExitStatus, 2) << run.Err;
        EXPECT_EQ(run.Out, "");
    }
    // The output folder is relative to the directory the test runs in. Its absence shows that the
    // arguments are refused before anything is created.
    EXPECT_FALSE(fs::exists("o"));
}

}  // namespace
}  // namespace tintora::cli_test
