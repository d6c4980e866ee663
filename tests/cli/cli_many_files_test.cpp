// `analyze` over several files: a listing per file under its name (text),
// a file column (CSV), one JSON object a line; --merge one listing for the
// set; failing files reported and passed over; order kept with -j.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/cli/bmp_fixture.h"
#include "tests/cli/cli_runner.h"
#include "tests/cli/png_fixture.h"
#include "tests/cli/test_colours.h"

namespace tintora::cli_test {
namespace {

// a.png: red 3, blue 1. b.bmp: green 1, red 1.
class CliManyFiles : public testing::Test {
protected:
    // GoogleTest builds a fresh fixture for each test, so every test starts with its own two
    // pictures. Their pixels are chosen for order as well as for counts: a.png shows red before
    // blue, b.bmp shows green before red, and red is in both.
    void SetUp() override {
        a_ = dir_.Write("a.png", Png24({{kRed, kRed}, {kBlue, kRed}}));
        b_ = dir_.Write("b.bmp", Bmp24({{kGreen, kRed}}));
    }
    TScratchDir dir_;
    std::string a_;
    std::string b_;
};

TEST_F(CliManyFiles, TextListingsUnderTheirNames) {
    const TCliRun run = RunCli({"analyze", a_, b_});
    EXPECT_EQ(run.ExitStatus, 0) << run.Err;
    EXPECT_EQ(run.Err, "");  // no progress line: standard error is no terminal
    // Colours come in the order they first appear, with no sorting asked for. The blank line
    // stands before the second heading only, so the output neither begins nor ends with one.
    EXPECT_EQ(run.Out,
              "==> " + a_ +
                  " <==\nNumer of distinct colours: 2\n\n(255, 0, 0): 3\n(0, 0, 255): 1\n"
                  "\n==> " +
                  b_ + " <==\nNumer of distinct colours: 2\n\n(0, 255, 0): 1\n(255, 0, 0): 1\n");
}

TEST_F(CliManyFiles, CsvHasAFileColumnQuotedWhenNeeded) {
    // A comma and a double quote in one name call for both CSV rules at once: the field is
    // enclosed in quotes, and each quote inside it is doubled.
    const std::string odd = dir_.Write("x,\"y\".bmp", Bmp24({{kBlue}}));
    const TCliRun run = RunCli({"analyze", "--format", "csv", "--sort", "count", a_, odd});
    EXPECT_EQ(run.ExitStatus, 0) << run.Err;
    const std::string quoted = "\"" + dir_.Path().string() + "/x,\"\"y\"\".bmp\"";
    // The header is expected once for the whole run, not once per file. The path of a.png is
    // expected bare, which holds as long as the scratch directory's path needs no quoting itself.
    EXPECT_EQ(run.Out, "file,red,green,blue,hex,count\n" + a_ + ",255,0,0,#FF0000,3\n" + a_ +
                           ",0,0,255,#0000FF,1\n" + quoted + ",0,0,255,#0000FF,1\n");
}

TEST_F(CliManyFiles, JsonLinesOneObjectPerFileShapedAsForOne) {
    const TCliRun run = RunCli({"analyze", "--format", "json", "--top", "1", a_, b_});
    EXPECT_EQ(run.ExitStatus, 0) << run.Err;
    std::istringstream lines(run.Out);
    std::vector<nlohmann::json> objects;
    // Each line must parse on its own: parse throws on a line that holds only part of an object,
    // and that fails the test.
    for (std::string line; std::getline(lines, line);)
        objects.push_back(nlohmann::json::parse(line));
    // This has to be an ASSERT, because the checks below index objects[1] and must not run on a
    // shorter vector.
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0]["file"], a_);
    // --top 1 shortens the list of colours but not the total: a.png still reports 2 distinct
    // colours beside a single entry.
    EXPECT_EQ(objects[0]["distinct_colours"], 2);
    EXPECT_EQ(objects[0]["colours"].size(), 1u);
    EXPECT_EQ(objects[0]["colours"][0]["count"], 3);
    EXPECT_EQ(objects[1]["file"], b_);
    // Green and red both count 1 in b.bmp, so the entry kept is the one that appears first.
    EXPECT_EQ(objects[1]["colours"][0]["hex"], "#00FF00");
    // One file alone keeps the single object over several lines, with "file".
    const TCliRun one = RunCli({"analyze", "--format", "json", b_});
    EXPECT_EQ(nlohmann::json::parse(one.Out)["file"], b_);
    EXPECT_GT(std::count(one.Out.begin(), one.Out.end(), '\n'), 1);
}

TEST_F(CliManyFiles, MergeSumsCountsInFirstAppearanceOverTheFiles) {
    // Red is 3 in a.png and 1 in b.bmp, hence 4. Blue comes before green because a.png is given
    // first.
    const TCliRun text = RunCli({"analyze", "--merge", a_, b_});
    EXPECT_EQ(text.ExitStatus, 0) << text.Err;
    EXPECT_EQ(text.Out,
              "Numer of distinct colours: 3\n\n(255, 0, 0): 4\n(0, 0, 255): 1\n(0, 255, 0): 1\n");
    // The files' order decides the first appearance.
    EXPECT_EQ(RunCli({"analyze", "--merge", b_, a_}).Out,
              "Numer of distinct colours: 3\n\n(0, 255, 0): 1\n(255, 0, 0): 4\n(0, 0, 255): 1\n");
    // Sorting lifts red with 4 above green, although green appears first here. Green and blue tie
    // at 1, and --top 2 keeps green, the earlier of them. The merged CSV has no file column.
    EXPECT_EQ(
        RunCli({"analyze", "--merge", "--format", "csv", "--sort", "count", "--top", "2", b_, a_})
            .Out,
        "red,green,blue,hex,count\n255,0,0,#FF0000,4\n0,255,0,#00FF00,1\n");

    // A file named twice counts twice: red is 3 + 1 + 3 = 7, and the "files" list keeps the
    // repeated name.
    const TCliRun json = RunCli({"analyze", "--merge", "--format", "json", a_, b_, a_});
    const nlohmann::json merged = nlohmann::json::parse(json.Out);
    EXPECT_EQ(merged["files"], nlohmann::json::array({a_, b_, a_}));
    EXPECT_FALSE(merged.contains("file"));
    EXPECT_EQ(merged["distinct_colours"], 3);
    EXPECT_EQ(merged["colours"][0]["count"], 7);
}

TEST_F(CliManyFiles, AFailingFileIsReportedAndTheOthersGoOnWithTheHighestStatus) {
    // The two failures differ: this file does not exist, while c.jpeg can be opened but its
    // content is no picture, whatever its extension says.
    const std::string missing = (dir_.Path() / "missing.bmp").string();
    const std::string unknown = dir_.Write("c.jpeg", "not a picture");
    const TCliRun run = RunCli({"analyze", a_, missing, unknown, b_});
    EXPECT_EQ(run.ExitStatus, 5);  // 5 (no format read) above 4 (unreadable)
    EXPECT_NE(run.Out.find("==> " + a_ + " <=="), std::string::npos);
    EXPECT_NE(run.Out.find("==> " + b_ + " <=="), std::string::npos);
    EXPECT_EQ(run.Out.find(missing), std::string::npos);
    EXPECT_NE(run.Err.find("tintora-cli: " + missing + ": "), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find("tintora-cli: " + unknown + ": "), std::string::npos) << run.Err;
    // Messages keep the files' order.
    EXPECT_LT(run.Err.find(missing), run.Err.find(unknown));

    const TCliRun merged = RunCli({"analyze", "--merge", a_, unknown, b_});
    EXPECT_EQ(merged.ExitStatus, 5);
    // rfind with position 0 tests only the start of the output. The 3 colours are those of a.png
    // and b.bmp together, so the merge went on without the failing file.
    EXPECT_EQ(merged.Out.rfind("Numer of distinct colours: 3\n", 0), 0u);
}

TEST_F(CliManyFiles, ParallelJobsKeepTheOrderGiven) {
    std::vector<std::string> files;
    for (int i = 0; i < 24; ++i) {
        // Each file gets a colour of its own, so a listing under the wrong name would show. The
        // channels are i, 2i and 3i: file 23 is (23, 46, 69), and no channel carries into the
        // next.
        const TPixel colour = 0xFF000000u | static_cast<TPixel>(i * 0x010203);
        // Uneven sizes, so that later files can finish first.
        const int width = i % 3 == 0 ? 300 : 1;
        // The width serves as the height too, so every third picture has 90,000 pixels and the
        // others have one.
        const std::vector<std::vector<TPixel>> rows(width, std::vector<TPixel>(width, colour));
        const std::string name = "f" + std::to_string(i) + (i % 2 == 0 ? ".png" : ".bmp");
        files.push_back(dir_.Write(name, i % 2 == 0 ? Png24(rows) : Bmp24(rows)));
    }
    std::vector<std::string> serial{"analyze", "-j", "1"};
    serial.insert(serial.end(), files.begin(), files.end());
    std::vector<std::string> parallel{"analyze", "--jobs", "5"};
    parallel.insert(parallel.end(), files.begin(), files.end());
    const TCliRun one = RunCli(serial);
    const TCliRun five = RunCli(parallel);
    EXPECT_EQ(one.ExitStatus, 0) << one.Err;
    EXPECT_EQ(five.ExitStatus, 0) << five.Err;
    // The run with one job is the reference. The check after this one ties the reference itself to
    // a known listing, since two runs could agree and both be wrong.
    EXPECT_EQ(five.Out, one.Out);
    EXPECT_NE(one.Out.find("==> " + files[23] +
                           " <==\nNumer of distinct colours: 1\n\n(23, 46, 69): 1\n"),
              std::string::npos);
    // Zero jobs is refused as a usage error, with status 2, rather than read as a default.
    EXPECT_EQ(RunCli({"analyze", "-j", "0", files[0]}).ExitStatus, 2);
}

}  // namespace
}  // namespace tintora::cli_test
