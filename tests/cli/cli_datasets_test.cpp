// A set of files named by folder (-r), by list (--files-from, -0), and a
// picture on standard input (-), run through the tool.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "cli/text/terminal_text.h"
#include "tests/cli/bmp_fixture.h"
#include "tests/cli/cli_runner.h"
#include "tests/cli/mask_fixture.h"
#include "tests/cli/png_fixture.h"
#include "tests/cli/shell_runner.h"
#include "tests/cli/test_colours.h"

namespace tintora::cli_test {
namespace {

namespace fs = std::filesystem;

// "Numer of distinct colours" listings of one-colour pictures, as written
// under each file's heading (the name's line ends and odd bytes escaped).
std::string Listing(const std::string& file, const char* colourLine, bool first) {
    return std::string(first ? "" : "\n") + "==> " + cli::EscapeControls(file) +
           " <==\nNumer of distinct colours: 1\n\n" + colourLine + "\n";
}

class CliDatasets : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir_.Path() / "set/sub");
        red_ = dir_.Write("set/-red.bmp", Bmp24({{kRed}}));
        green_ = dir_.Write("set/sub/gr\xe9\x65n\nframe.png", Png24({{kGreen, kGreen}}));
        blue_ = dir_.Write("set/with space.bmp", Bmp24({{kBlue}}));
        dir_.Write("set/README", "not a picture\n");
        set_ = (dir_.Path() / "set").string();
    }
    TScratchDir dir_;
    std::string red_, green_, blue_, set_;
};

TEST_F(CliDatasets, RecursiveTakesPicturesInPathOrderAndAlwaysWritesHeadings) {
    const TCliRun run = RunCli({"analyze", "-r", set_});
    EXPECT_EQ(run.ExitStatus, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(run.Out, Listing(red_, "(255, 0, 0): 1", true) +
                           Listing(green_, "(0, 255, 0): 2", false) +
                           Listing(blue_, "(0, 0, 255): 1", false));

    // One picture found is still a set: its heading stays.
    const TCliRun one = RunCli({"analyze", "--recursive", (dir_.Path() / "set/sub").string()});
    EXPECT_EQ(one.Out, Listing(green_, "(0, 255, 0): 2", true));
}

TEST_F(CliDatasets, RecursiveNamesWhatCannotBeReadAndCountsItInTheStatus) {
    fs::create_symlink(dir_.Path() / "missing.png", dir_.Path() / "set/broken link");
    const TCliRun run = RunCli({"analyze", "-r", "--merge", "--format", "csv", set_});
    EXPECT_EQ(run.ExitStatus, 4);
    EXPECT_NE(run.Err.find(set_ + "/broken link: "), std::string::npos) << run.Err;
    // The good files are counted all the same.
    EXPECT_EQ(run.Out,
              "red,green,blue,hex,count\n255,0,0,#FF0000,1\n0,255,0,#00FF00,2\n"
              "0,0,255,#0000FF,1\n");
}

TEST_F(CliDatasets, AFileGivenByNameBesideFoldersIsReadWhateverItHolds) {
    const std::string text = dir_.Write("notes.bmp", "no bitmap");
    const TCliRun run = RunCli({"analyze", "-r", "--format", "json", text, set_});
    EXPECT_EQ(run.ExitStatus, 5) << run.Err;  // the content is no format read
    EXPECT_NE(run.Err.find(text), std::string::npos);
    // The set's three listings, and the line that records the file that failed.
    EXPECT_EQ(std::count(run.Out.begin(), run.Out.end(), '\n'), 4);
    EXPECT_NE(run.Out.find("\"error\": "), std::string::npos) << run.Out;
}

TEST_F(CliDatasets, FileListsByLineAndByNulInTheirOrder) {
    // Empty lines are passed over; names follow those given as FILE.
    const std::string list = dir_.Write("list", "\n" + blue_ + "\n\n" + red_ + "\n");
    const TCliRun lines = RunCli({"analyze", "--format", "csv", "--files-from", list, green_});
    EXPECT_EQ(lines.ExitStatus, 0) << lines.Err;
    EXPECT_EQ(lines.Out, "file,red,green,blue,hex,count\n\"" + green_ + "\",0,255,0,#00FF00,2\n" +
                             blue_ + ",0,0,255,#0000FF,1\n" + red_ + ",255,0,0,#FF0000,1\n");

    // A name with a line end in it needs -0, as find -print0 writes.
    const TCliRun nul = RunShell("find " + ShellQuoted(set_) +
                                 " -name '*frame*' -print0 | "
                                 "\"$TINTORA\" analyze --format json -0 --files-from -");
    EXPECT_EQ(nul.ExitStatus, 0) << nul.Err;
    // The byte that is no UTF-8 shows as U+FFFD in JSON.
    const std::string named = nlohmann::json::parse(nul.Out)["file"];
    EXPECT_EQ(named, set_ +
                         "/sub/gr\xEF\xBF\xBD"
                         "en\nframe.png");
}

// A NUL inside a line of a list: no file has that name, and the one the
// name names up to its NUL is neither read nor written under it.
TEST_F(CliDatasets, ANameWithANulInAListOfLinesIsNoFile) {
    const std::string cut = red_ + std::string("\0", 1) + "more.png";
    const std::string list = dir_.Write("list", cut + "\n" + blue_ + "\n");
    const std::string palette = dir_.Write("p.txt", "#FF0000\n#0000FF\n");
    const std::string out = (dir_.Path() / "out").string();
    const std::vector<std::string> commands[] = {
        {"analyze", "--files-from", list},
        {"snap", "--allowed", palette, "--max-distance", "1", "--out", out, "--files-from", list},
    };
    for (const auto& args : commands) {
        const TCliRun run = RunCli(args);
        EXPECT_EQ(run.ExitStatus, 4) << args[0];
        EXPECT_EQ(run.Err, "tintora-cli: " + red_ +
                               "\\x00more.png: no file's name holds a NUL byte (-0 reads names "
                               "that end with one)\n")
            << args[0];
        EXPECT_EQ(run.Out.find(red_), std::string::npos) << run.Out;
        EXPECT_NE(run.Out.find(blue_), std::string::npos) << run.Out;
    }
    EXPECT_EQ(FilesUnder(out), std::vector<std::string>{"with space.png"});
}

// A list that is not there, or no file: named once, as every message names
// its file, and the reason.
TEST_F(CliDatasets, AMissingListIsUnreadable) {
    const std::string missing = (dir_.Path() / "nolist").string();
    const struct {
        std::string list;
        std::string error;
    } cases[] = {
        {missing, "tintora-cli: " + missing +
                      ": Cannot open the file list: No such file or directory\n"},
        {set_, "tintora-cli: " + set_ + ": Cannot read the file list: Is a directory\n"},
    };
    for (const auto& c : cases) {
        const TCliRun run = RunCli({"analyze", "--files-from", c.list});
        EXPECT_EQ(run.ExitStatus, 4);
        EXPECT_EQ(run.Err, c.error);
    }
}

TEST_F(CliDatasets, APictureOnStandardInputFromAPipeOrAFileIsNamedDash) {
    for (const std::string& feed :
         {"cat " + ShellQuoted(green_) + " | \"$TINTORA\" analyze --format json - ",
          "\"$TINTORA\" analyze --format json - <" + ShellQuoted(green_)}) {
        const TCliRun run = RunShell(feed);
        EXPECT_EQ(run.ExitStatus, 0) << feed << run.Err;
        const nlohmann::json result = nlohmann::json::parse(run.Out);
        EXPECT_EQ(result["file"], "-");
        EXPECT_EQ(result["colours"][0]["count"], 2);
    }
    const TCliRun among =
        RunShell("\"$TINTORA\" analyze " + ShellQuoted(red_) + " - <" + ShellQuoted(blue_));
    EXPECT_EQ(among.Out,
              Listing(red_, "(255, 0, 0): 1", true) + Listing("-", "(0, 0, 255): 1", false));
}

TEST_F(CliDatasets, StandardInputThatIsNoPictureIsRefusedUnderItsName) {
    const TCliRun run = RunShell("echo hello | \"$TINTORA\" analyze -");
    EXPECT_EQ(run.ExitStatus, 5);
    EXPECT_EQ(run.Err.rfind("tintora-cli: -: ", 0), 0u) << run.Err;
    EXPECT_EQ(run.Err.find("tintora-stdin"), std::string::npos) << run.Err;
}

struct TUsageCase {
    const char* name;
    std::vector<std::string> args;
    const char* errorMentions;
};

TEST(CliDatasetUsage, SetsThatCannotBeReadAsAsked) {
    const TUsageCase cases[] = {
        {"NoFiles", {"analyze", "-r"}, "FILE"},
        {"StandardInputTwice", {"analyze", "-", "-"}, "only once"},
        {"PictureAndListOnStandardInput", {"analyze", "--files-from", "-", "-"}, "only once"},
        {"NulWithoutList", {"analyze", "-0", "a.bmp"}, "--files-from"},
        {"CheckWithoutPalette", {"check", "a.bmp"}, "--allowed"},
        {"MergeWithoutResult", {"merge"}, "RESULT"},
    };
    for (const TUsageCase& c : cases) {
        const TCliRun run = RunCli(c.args);
        EXPECT_EQ(run.ExitStatus, 2) << c.name;
        EXPECT_EQ(run.Out, "") << c.name;
        EXPECT_NE(run.Err.find(c.errorMentions), std::string::npos) << c.name << ": " << run.Err;
    }
}

TEST_F(CliDatasets, SvgOfAFolderOfSeveralPicturesNeedsMerge) {
    const TCliRun run = RunCli({"analyze", "-r", "--format", "svg", set_});
    EXPECT_EQ(run.ExitStatus, 2);
    EXPECT_NE(run.Err.find("--merge"), std::string::npos);
    EXPECT_EQ(run.Out, "");
}

}  // namespace
}  // namespace tintora::cli_test

namespace tintora::cli_test {
namespace {

TEST(CliDatasetHelp, TheNewCommandsAndOptionsAreListed) {
    const std::pair<std::vector<std::string>, std::vector<const char*>> cases[] = {
        {{"--help"}, {"merge", "check", "snap"}},
        {{"analyze", "--help"}, {"--recursive", "--files-from", "--null", "standard input"}},
        {{"merge", "--help"}, {"RESULT", "--format", "--sort", "--top"}},
        {{"check", "--help"},
         {"--allowed", "--recursive", "--files-from", "--format", "1 check", "--overlay",
          "--signal", "--force"}},
        {{"snap", "--help"},
         {"--allowed", "--max-distance", "--out", "--force", "--recursive", "--files-from",
          "--format", "-j", "snap: left some"}},
    };
    for (const auto& [args, mentions] : cases) {
        const TCliRun run = RunCli(args);
        EXPECT_EQ(run.ExitStatus, 0) << args[0];
        for (const char* mention : mentions) {
            EXPECT_NE(run.Out.find(mention), std::string::npos) << args[0] << ": " << mention;
        }
    }
}

}  // namespace
}  // namespace tintora::cli_test
