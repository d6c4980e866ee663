// The tables of a set: analyze --format matrix (a row per file, a column
// per colour of the set, a class first met in the last file included) and
// the classes subcommand (pixels, share, files, median-frequency weight) in
// each of their shapes, with files that fail, orders, alpha, frames and
// empty sets.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/cli/cli_runner.h"
#include "tests/cli/png_fixture.h"
#include "tests/cli/test_colours.h"
#include "tests/formats/format_fixtures.h"

namespace tintora::cli_test {
namespace {

std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Three masks: red and green, then green alone, then blue, a class no
// earlier file holds, beside red. The first name needs CSV quotes.
class CliTables : public testing::Test {
protected:
    void SetUp() override {
        files_ = {dir_.Write("a,1.png", Png24({{kRed, kRed, kGreen}, {kRed, kGreen, kGreen}})),
                  dir_.Write("b.png", Png24({{kGreen, kGreen}, {kGreen, kGreen}})),
                  dir_.Write("c.png", Png24({{kBlue, kRed}}))};
        missing_ = (dir_.Path() / "missing.png").string();
        broken_ = dir_.Write("broken.png", Png24({{kBlue}}).substr(0, 40));
    }
    std::string Row(std::size_t file, const std::string& cells) const {
        const std::string& name = files_[file];
        return (file == 0 ? "\"" + name + "\"" : name) + "," + cells + "\n";
    }
    TScratchDir dir_;
    std::vector<std::string> files_;
    std::string missing_, broken_;
};

TEST_F(CliTables, TheMatrixHasAColumnPerColourOfTheSetAndARowPerFile) {
    const std::string expected =
        "file,#FF0000,#00FF00,#0000FF\n" + Row(0, "3,3,0") + Row(1, "0,4,0") + Row(2, "1,0,1");
    for (const char* jobs : {"1", "2"}) {
        const TCliRun run = RunCli(Joined({"analyze", "--format", "matrix", "-j", jobs}, files_));
        EXPECT_EQ(run.ExitStatus, 0) << run.Err;
        EXPECT_EQ(run.Out, expected) << "-j " << jobs;
        EXPECT_EQ(run.Err, "");
    }
    // Most pixels first; the rows keep the order given.
    EXPECT_EQ(
        RunCli(Joined({"analyze", "--format", "matrix", "--sort", "count"}, files_)).Out,
        "file,#00FF00,#FF0000,#0000FF\n" + Row(0, "3,3,0") + Row(1, "4,0,0") + Row(2, "0,1,1"));
    // One file is a table too.
    EXPECT_EQ(RunCli({"analyze", "--format", "matrix", files_[1]}).Out,
              "file,#00FF00\n" + Row(1, "4"));
}

// A file that cannot be counted leaves no row: it is named on standard
// error and its status is the run's, as for the listings.
TEST_F(CliTables, AFileThatFailsLeavesNoRowAndSetsTheStatus) {
    const TCliRun run = RunCli(
        {"analyze", "--format", "matrix", files_[2], missing_, files_[1], broken_, files_[0]});
    EXPECT_EQ(run.ExitStatus, 4);  // not there 4, cut short 3: the highest
    EXPECT_EQ(run.Out, "file,#0000FF,#FF0000,#00FF00\n" + Row(2, "1,1,0") + Row(1, "0,0,4") +
                           Row(0, "0,3,3"));
    EXPECT_NE(run.Err.find(missing_ + ": No such file"), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find(broken_), std::string::npos) << run.Err;
}

// Alpha tells colours apart in the headings too; the frames of an
// animation sum per file.
TEST_F(CliTables, AlphaAndFramesReachTheHeadingsAndCells) {
    const fixtures::TBytes transparent = fixtures::TransparentIndexGif();
    const std::string gif =
        dir_.Write("t.gif", std::string(transparent.begin(), transparent.end()));
    EXPECT_EQ(RunCli({"analyze", "--format", "matrix", "--alpha", gif}).Out,
              "file,#FF0000FF,#00FF00FF,#0000FF00\n" + gif + ",2,2,2\n");
    EXPECT_EQ(RunCli({"analyze", "--format", "matrix", "--skip-transparent", gif}).Out,
              "file,#FF0000,#00FF00\n" + gif + ",2,2\n");
    fixtures::TGifFrame both{0, 0, 2, 1, {0, 0}, {}, -1, 0, false, false};
    fixtures::TGifFrame right{1, 0, 1, 1, {2}, {}, -1, 0, false, false};
    const fixtures::TBytes frames = fixtures::GifBytes(2, 1, {kRed, kGreen, kBlue}, {both, right});
    const std::string animation = dir_.Write("two.gif", std::string(frames.begin(), frames.end()));
    EXPECT_EQ(
        RunCli({"analyze", "--format", "matrix", "--frames", "all", animation, files_[2]}).Out,
        "file,#FF0000,#0000FF\n" + animation + ",3,1\n" + Row(2, "1,1"));
}

// Red: 4 of the 8 pixels of the files that hold it; green 7 of 10; blue 1
// of 2. The median frequency is 0.5.
TEST_F(CliTables, ClassesInEachShape) {
    const TCliRun text = RunCli(Joined({"classes"}, files_));
    EXPECT_EQ(text.ExitStatus, 0) << text.Err;
    EXPECT_EQ(text.Out,
              "Classes: 3 colours in 3 files, 12 pixels\n"
              "(255, 0, 0): 4 pixels, share 0.333333, in 2 files, weight 1.000000\n"
              "(0, 255, 0): 7 pixels, share 0.583333, in 2 files, weight 0.714286\n"
              "(0, 0, 255): 1 pixel, share 0.083333, in 1 file, weight 1.000000\n");
    // --top shows fewer rows; the weights still weigh every class.
    EXPECT_EQ(
        RunCli(Joined({"classes", "--format", "csv", "--sort", "count", "--top", "2"}, files_)).Out,
        "red,green,blue,hex,pixels,share,in_files,weight\n"
        "0,255,0,#00FF00,7,0.583333,2,0.714286\n"
        "255,0,0,#FF0000,4,0.333333,2,1.000000\n");
    // The JSON records the files that were not counted.
    const TCliRun json = RunCli(Joined({"classes", "--format", "json", missing_}, files_));
    EXPECT_EQ(json.ExitStatus, 4);
    const nlohmann::json parsed = nlohmann::json::parse(json.Out);
    EXPECT_EQ(parsed["file_count"], 3);
    EXPECT_EQ(parsed["pixels"], 12);
    EXPECT_EQ(parsed["distinct_colours"], 3);
    ASSERT_EQ(parsed["failed"].size(), 1u);
    EXPECT_EQ(parsed["failed"][0]["file"], missing_);
    EXPECT_EQ(parsed["failed"][0]["status"], 4);
    EXPECT_EQ(parsed["classes"][2],
              nlohmann::json::parse("{\"red\": 0, \"green\": 0, \"blue\": 255, \"hex\": "
                                    "\"#0000FF\", \"pixels\": 1, \"share\": 0.083333, "
                                    "\"in_files\": 1, \"weight\": 1.0}"));
}

// The rows wait in a temporary file: a run that cannot make one says where
// it looked, before any picture is read.
TEST_F(CliTables, NoRoomForTheMatrixsRowsEndsTheRunAtOnce) {
    const std::string nowhere = (dir_.Path() / "no such folder").string();
    const TCliRun run = RunProgram(
        "env", Joined({"TMPDIR=" + nowhere, TINTORA_CLI, "analyze", "--format", "matrix"}, files_));
    EXPECT_EQ(run.ExitStatus, 5);
    EXPECT_EQ(run.Out, "");
    EXPECT_NE(run.Err.find("cannot make a temporary file in " + nowhere), std::string::npos)
        << run.Err;
}

TEST_F(CliTables, AnEmptySetAllowedIsAnEmptyTable) {
    const std::string empty = (dir_.Path() / "empty").string();
    std::filesystem::create_directory(empty);
    EXPECT_EQ(RunCli({"analyze", "--format", "matrix", "--allow-empty", "-r", empty}).Out,
              "file\n");
    EXPECT_EQ(RunCli({"classes", "--allow-empty", "-r", empty}).Out,
              "Classes: 0 colours in 0 files, 0 pixels\n");
    EXPECT_EQ(RunCli({"classes", "--format", "json", "--allow-empty", "-r", empty}).Out,
              "{\"file_count\": 0, \"pixels\": 0, \"distinct_colours\": 0, \"classes\": []}\n");
}

}  // namespace
}  // namespace tintora::cli_test
