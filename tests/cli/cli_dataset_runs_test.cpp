// Runs over datasets that a CI gate and a scheduler can trust: an empty set
// is an outcome of its own, one choice of files for -r, lists and `list`,
// the files that failed recorded in the results and carried through merge,
// check's summary and status, and -j 1 as one thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "tests/cli/bmp_fixture.h"
#include "tests/cli/cli_runner.h"
#include "tests/cli/png_fixture.h"
#include "tests/cli/sanitized_build.h"
#include "tests/cli/shell_runner.h"
#include "tests/cli/test_colours.h"

namespace tintora::cli_test {
namespace {

namespace fs = std::filesystem;

class CliDatasetRuns : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir_.Path() / "set/sub");
        fs::create_directories(dir_.Path() / "empty");
        red_ = dir_.Write("set/red.bmp", Bmp24({{kRed, kRed}}));
        green_ = dir_.Write("set/sub/green.png", Png24({{kGreen}}));
        broken_ = dir_.Write("set/broken.png", Png24({{kBlue}}).substr(0, 30));
        notes_ = dir_.Write("set/notes.txt", "not a picture\n");
        set_ = (dir_.Path() / "set").string();
        empty_ = (dir_.Path() / "empty").string();
        palette_ = dir_.Write("red.txt", "#FF0000\n");
    }
    TScratchDir dir_;
    std::string red_, green_, broken_, notes_, set_, empty_, palette_;
};

// Nothing to count is never a silent pass: status 6 with a word, in every
// subcommand that takes a set, unless --allow-empty; then every shape is a
// valid empty result, and merge takes the JSON one.
TEST_F(CliDatasetRuns, AnEmptySetIsAnOutcomeOfItsOwn) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"analyze", "-r", empty_},
          {"analyze", "--merge", "--format", "json", "-r", empty_},
          {"analyze", "--format", "matrix", "-r", empty_},
          {"classes", "--format", "csv", "-r", empty_},
          {"check", "--allowed", palette_, "-r", empty_},
          {"list", "-r", empty_}}) {
        const TCliRun run = RunCli(args);
        EXPECT_EQ(run.ExitStatus, 6) << args[0];
        EXPECT_EQ(run.Out, "") << args[0];
        EXPECT_NE(run.Err.find("--allow-empty"), std::string::npos) << run.Err;
        std::vector<std::string> allowed = args;
        allowed.insert(allowed.begin() + 1, "--allow-empty");
        EXPECT_EQ(RunCli(allowed).ExitStatus, 0) << args[0];
    }
    const std::string result = dir_.Write(
        "empty.json",
        RunCli({"analyze", "--merge", "--allow-empty", "--format", "json", "-r", empty_}).Out);
    EXPECT_EQ(ReadWholeFile(result), "{\"files\": [], \"distinct_colours\": 0, \"colours\": []}\n");
    EXPECT_EQ(RunCli({"merge", result}).ExitStatus, 6);
    const TCliRun merged = RunCli({"merge", "--allow-empty", "--format", "json", result});
    EXPECT_EQ(merged.ExitStatus, 0) << merged.Err;
    EXPECT_EQ(merged.Out, ReadWholeFile(result));
}

// list prints what -r reads, in its order, one a line or NUL-separated;
// --pictures-only takes a list's names by the same rule.
TEST_F(CliDatasetRuns, ListAndPicturesOnlyMakeOneChoiceOfFiles) {
    const TCliRun lines = RunCli({"list", "-r", set_});
    EXPECT_EQ(lines.ExitStatus, 0) << lines.Err;
    EXPECT_EQ(lines.Out, broken_ + "\n" + red_ + "\n" + green_ + "\n");
    EXPECT_EQ(RunCli({"list", "-0", "-r", set_}).Out, broken_ + '\0' + red_ + '\0' + green_ + '\0');

    const std::string list = dir_.Write("all.list", notes_ + "\n" + red_ + "\n" + green_ + "\n");
    EXPECT_EQ(RunCli({"analyze", "--merge", "--files-from", list}).ExitStatus, 5);
    const TCliRun chosen = RunCli({"list", "--pictures-only", "--files-from", list});
    EXPECT_EQ(chosen.Out, red_ + "\n" + green_ + "\n");
    const TCliRun counted = RunCli({"analyze", "--merge", "--pictures-only", "--files-from", list});
    EXPECT_EQ(counted.ExitStatus, 0) << counted.Err;
    EXPECT_EQ(counted.Out, "Numer of distinct colours: 2\n\n(255, 0, 0): 2\n(0, 255, 0): 1\n");
    // A name that is not there is named, once, as a link that leads nowhere is.
    const std::string missing = (dir_.Path() / "gone.png").string();
    const TCliRun gone = RunCli(
        {"list", "--pictures-only", "--files-from", dir_.Write("gone.list", missing + "\n")});
    EXPECT_EQ(gone.ExitStatus, 4);
    EXPECT_EQ(gone.Err, "tintora-cli: " + missing + ": No such file or directory\n");
}

// A file that failed is named in the results as well as on standard error:
// in a merged set's JSON and .npz, as a line of its own in JSON Lines, and
// through merge, whose status is then the failure's.
TEST_F(CliDatasetRuns, FailuresLeaveTheirTraceInTheResults) {
    const TCliRun json = RunCli({"analyze", "--merge", "--format", "json", "-r", set_});
    EXPECT_EQ(json.ExitStatus, 3) << json.Err;
    const auto result = nlohmann::json::parse(json.Out);
    ASSERT_EQ(result["failed"].size(), 1u) << json.Out;
    EXPECT_EQ(result["failed"][0]["file"], broken_);
    EXPECT_EQ(result["failed"][0]["status"], 3);
    EXPECT_EQ(result["files"].size(), 2u);

    const TCliRun lines = RunCli({"analyze", "--format", "json", "-r", set_});
    const auto first = nlohmann::json::parse(lines.Out.substr(0, lines.Out.find('\n')));
    EXPECT_EQ(first["file"], broken_);
    EXPECT_EQ(first["status"], 3);
    EXPECT_TRUE(first.contains("error"));

    // Both shapes carry the failure through merge, in the same words.
    const std::string saved = dir_.Write("set.json", json.Out);
    const std::string npz =
        dir_.Write("set.npz", RunCli({"analyze", "--merge", "--format", "npz", "-r", set_}).Out);
    for (const std::string& input : {saved, npz}) {
        const TCliRun merged = RunCli({"merge", "--format", "json", input});
        EXPECT_EQ(merged.ExitStatus, 3) << input << merged.Err;
        EXPECT_EQ(merged.Out, json.Out) << input;
        EXPECT_NE(merged.Err.find("1 file was not counted"), std::string::npos) << merged.Err;
    }
    // Each result's failures after the ones before it, a .npz's too.
    const TCliRun both = RunCli({"merge", "--format", "json", saved, npz});
    EXPECT_NE(both.Err.find("2 files were not counted"), std::string::npos) << both.Err;
    EXPECT_EQ(nlohmann::json::parse(both.Out)["failed"].size(), 2u) << both.Out;
    // JSON Lines with an error line merge too.
    const std::string jsonLines = dir_.Write("set.jsonl", lines.Out);
    const auto fromLines =
        nlohmann::json::parse(RunCli({"merge", "--format", "json", jsonLines}).Out);
    EXPECT_EQ(fromLines["failed"], result["failed"]);
    // Without a failure the JSON is what it always was.
    EXPECT_EQ(RunCli({"analyze", "--merge", "--format", "json", red_}).Out.find("failed"),
              std::string::npos);
}

// check for CI: the closing line counts everything, --max-per-file caps the
// lines, and stray colours and a failure each keep their word in the status.
TEST_F(CliDatasetRuns, CheckSummaryAndStatusForGates) {
    const std::string many = dir_.Write("many.bmp", Bmp24({{kGreen, kBlue, kWhite, kBlack}}));
    const TCliRun capped =
        RunCli({"check", "--summary", "--max-per-file", "2", "--allowed", palette_, many, red_});
    EXPECT_EQ(capped.ExitStatus, 1);
    EXPECT_EQ(std::count(capped.Out.begin(), capped.Out.end(), '\n'), 2) << capped.Out;
    EXPECT_EQ(capped.Err,
              "tintora-cli: checked 2 pictures: 1 with stray colours (4 stray pixels), 0 could "
              "not be checked\n");
    const struct {
        std::vector<std::string> Files;
        int Status;
    } cases[] = {{{red_}, 0}, {{many}, 1}, {{red_, broken_}, 3}, {{many, broken_}, 7}};
    for (const auto& c : cases) {
        std::vector<std::string> args{"check", "--allowed", palette_};
        args.insert(args.end(), c.Files.begin(), c.Files.end());
        EXPECT_EQ(RunCli(args).ExitStatus, c.Status) << c.Files.size();
    }
}

// A palette as editors save it (a byte-order mark first) is read; one that
// allows nothing is refused, naming it, instead of making everything stray:
// a result of no colours too (an --allow-empty run's), at either depth.
TEST_F(CliDatasetRuns, PalettesWithAMarkAreReadAndEmptyOnesRefused) {
    const std::string marked = dir_.Write("marked.gpl", "\xEF\xBB\xBFGIMP Palette\n255 0 0 red\n");
    EXPECT_EQ(RunCli({"check", "--allowed", marked, red_}).ExitStatus, 0);
    const std::string noResult = R"({"files": [], "distinct_colours": 0, "colours": []})";
    for (const std::string& text :
         {std::string(""), std::string("GIMP Palette\n# none\n"), noResult}) {
        const std::string empty = dir_.Write("empty.gpl", text);
        for (const char* depth : {"8", "16"}) {
            const TCliRun run = RunCli({"check", "--depth", depth, "--allowed", empty, red_});
            EXPECT_EQ(run.ExitStatus, 5) << text << depth;
            EXPECT_EQ(run.Out, "") << text << depth;
            EXPECT_EQ(run.Err.rfind("tintora-cli: " + empty + ": ", 0), 0u) << run.Err;
        }
    }
}

// A task that asked for one core starts no thread of its own.
TEST_F(CliDatasetRuns, OneJobIsOneThread) {
#ifdef TINTORA_SANITIZED
    GTEST_SKIP() << "a sanitized program cannot run under strace";
#endif
    if (RunProgram("strace", {"-V"}).ExitStatus != 0) GTEST_SKIP() << "strace is not installed";
    const std::string log = (dir_.Path() / "trace").string();
    const std::string large = dir_.Write(
        "large.png", Png24(std::vector<std::vector<TPixel>>(400, std::vector<TPixel>(400, kRed))));
    const TCliRun run =
        RunProgram("strace", {"-f", "-e", "trace=clone,clone3", "-o", log, TINTORA_CLI, "analyze",
                              "-j", "1", "--merge", large, red_, green_});
    if (run.ExitStatus != 0) GTEST_SKIP() << "strace cannot trace here: " << run.Err;
    const std::string trace = ReadWholeFile(log);
    EXPECT_EQ(trace.find("clone"), std::string::npos) << trace;
}

}  // namespace
}  // namespace tintora::cli_test
