// `merge`: saved results of analyze --format json put back together. It
// composes with analyze --merge byte for byte, sums beyond 2^32 exactly,
// and refuses anything that is not a whole result of ours, printing nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "tests/cli/bmp_fixture.h"
#include "tests/cli/cli_runner.h"
#include "tests/cli/png_fixture.h"
#include "tests/cli/shell_runner.h"
#include "tests/cli/test_colours.h"

namespace tintora::cli_test {
namespace {

std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Seven pictures whose colours overlap and first appear in different
// orders, so that order and sums both matter.
class CliMerge : public testing::Test {
protected:
    void SetUp() override {
        const std::vector<std::vector<std::vector<TPixel>>> pictures = {
            {{kRed, kRed}, {kBlue, kRed}},
            {{kGreen, kRed}},
            {{kWhite}},
            {{kBlack, kGrey, kBlack}, {kGrey, kGrey, kGrey}},
            {{kBlue, kBlue, kBlue, kBlue}},
            {{kGrey, kRed, kGreen}},
            {{kWhite, kBlack}},
        };
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            // One name is no UTF-8: its exact bytes must come back from JSON.
            const std::string stem = (i == 3 ? "frame \xff" : "frame ") + std::to_string(i);
            files_.push_back(i % 2 == 0 ? dir_.Write(stem + ".png", Png24(pictures[i]))
                                        : dir_.Write(stem + ".bmp", Bmp24(pictures[i])));
        }
    }
    // Saves what a run wrote as a result file.
    std::string Saved(const std::string& name, const std::vector<std::string>& args) {
        const TCliRun run = RunCli(args);
        EXPECT_EQ(run.ExitStatus, 0) << run.Err;
        return dir_.Write(name, run.Out);
    }
    TScratchDir dir_;
    std::vector<std::string> files_;
};

const std::vector<std::vector<std::string>> kOutputChoices = {
    {"--format", "text"},
    {"--format", "csv", "--sort", "count"},
    {"--format", "json", "--top", "2"},
    {"--format", "json", "--sort", "count", "--top", "3"},
    {"--format", "svg", "--top", "3"},
    {"--format", "svg"},
};

TEST_F(CliMerge, ComposesWithAnalyzeMergeForRandomSplitsInEveryFormat) {
    std::vector<std::string> whole;
    for (const auto& choice : kOutputChoices) {
        const TCliRun run = RunCli(Joined(Joined({"analyze", "--merge"}, choice), files_));
        ASSERT_EQ(run.ExitStatus, 0) << run.Err;
        whole.push_back(run.Out);
    }
    std::mt19937 draw(20261216);
    for (int split = 0; split < 6; ++split) {
        // Cut the set at random places into parts that keep its order.
        std::vector<std::string> parts;
        std::vector<std::string> part;
        for (std::size_t i = 0; i < files_.size(); ++i) {
            part.push_back(files_[i]);
            if (i + 1 == files_.size() || draw() % 3 == 0) {
                parts.push_back(Saved(
                    "part-" + std::to_string(split) + "-" + std::to_string(parts.size()) + ".json",
                    Joined({"analyze", "--merge", "--format", "json", "-j", "2"}, part)));
                part.clear();
            }
        }
        for (std::size_t c = 0; c < kOutputChoices.size(); ++c) {
            const TCliRun merged = RunCli(Joined(Joined({"merge"}, kOutputChoices[c]), parts));
            EXPECT_EQ(merged.ExitStatus, 0) << merged.Err;
            EXPECT_EQ(merged.Out, whole[c])
                << "split " << split << " into " << parts.size() << " parts, choice " << c;
        }
    }
}

TEST_F(CliMerge, TakesSingleResultsJsonLinesAndMergedOnesAlike) {
    const std::string single = Saved("single.json", {"analyze", "--format", "json", files_[0]});
    const std::string lines =
        Saved("lines.json", {"analyze", "--format", "json", files_[1], files_[2], files_[3]});
    const std::string merged =
        Saved("merged.json", {"analyze", "--merge", "--format", "json", files_[4], files_[5]});
    // From standard input too.
    const TCliRun run = RunShell("\"$TINTORA\" merge " + ShellQuoted(single) + " " +
                                 ShellQuoted(lines) + " - <" + ShellQuoted(merged));
    const TCliRun direct =
        RunCli(Joined({"analyze", "--merge"},
                      {files_[0], files_[1], files_[2], files_[3], files_[4], files_[5]}));
    EXPECT_EQ(run.ExitStatus, 0) << run.Err;
    EXPECT_EQ(run.Out, direct.Out);
}

TEST_F(CliMerge, CountsBeyondThirtyTwoBitsSumExactly) {
    // 2,100 full-HD frames of one background hold more than 2^32 pixels.
    const std::string a =
        dir_.Write("a.json",
                   "{\"file\": \"frames-1\", \"distinct_colours\": 2, \"colours\": [\n"
                   "{\"red\": 0, \"green\": 0, \"blue\": 0, \"hex\": \"#000000\", \"count\": "
                   "4294967295},\n"
                   "{\"red\": 255, \"green\": 255, \"blue\": 255, \"hex\": \"#FFFFFF\", \"count\": "
                   "5}\n]}\n");
    const std::string b =
        dir_.Write("b.json",
                   "{\"files\": [\"frames-2\", \"frames-3\"], \"distinct_colours\": 1, "
                   "\"colours\": [{\"red\": 0, \"green\": 0, \"blue\": 0, \"hex\": \"#000000\", "
                   "\"count\": 4294967297}]}\n");
    const TCliRun text = RunCli({"merge", a, b});
    EXPECT_EQ(text.ExitStatus, 0) << text.Err;
    EXPECT_EQ(text.Out,
              "Numer of distinct colours: 2\n\n(0, 0, 0): 8589934592\n(255, 255, 255): 5\n");
    const TCliRun json = RunCli({"merge", "--format", "json", a, b});
    EXPECT_EQ(json.Out,
              "{\"files\": [\"frames-1\", \"frames-2\", \"frames-3\"], \"distinct_colours\": 2, "
              "\"colours\": [\n{\"red\": 0, \"green\": 0, \"blue\": 0, \"hex\": \"#000000\", "
              "\"count\": 8589934592},\n{\"red\": 255, \"green\": 255, \"blue\": 255, \"hex\": "
              "\"#FFFFFF\", \"count\": 5}\n]}\n");
    // The merged JSON merges again, and the picture's shares use the sums.
    const std::string again = dir_.Write("again.json", json.Out);
    EXPECT_EQ(RunCli({"merge", again}).Out, text.Out);
    const TCliRun svg = RunCli({"merge", "--format", "svg", a, b});
    EXPECT_NE(svg.Out.find("2 distinct colours, 8589934597 pixels"), std::string::npos);
    // The shares beside a sum this large are text of the picture, escaped.
    EXPECT_NE(svg.Out.find("#000000: 8589934592 pixels, &gt;99.99 %"), std::string::npos)
        << svg.Out;
    EXPECT_NE(svg.Out.find("#FFFFFF: 5 pixels, &lt;0.01 %"), std::string::npos) << svg.Out;
}

struct TBrokenCase {
    const char* name;
    std::string text;
    const char* place;  // where the message says the fault is
};

std::string Colour(const char* count) {
    return std::string(
               "{\"red\": 1, \"green\": 2, \"blue\": 3, \"hex\": \"#010203\", \"count\": ") +
           count + "}";
}
std::string Result(const std::string& colours, int distinct = 1) {
    return "{\"file\": \"x\", \"distinct_colours\": " + std::to_string(distinct) +
           ", \"colours\": [" + colours + "]}\n";
}

TEST_F(CliMerge, RefusesWhatIsNoWholeResultNamingFileAndPlacePrintingNothing) {
    const std::string good = Saved("good.json", {"analyze", "--format", "json", files_[0]});
    const TCliRun top = RunCli({"analyze", "--format", "json", "--top", "1", files_[0]});
    const std::string valid = Result(Colour("7"));
    const TBrokenCase cases[] = {
        {"NotJson", "hello\n", "line 1"},
        {"AnArray", "[1, 2]\n", "line 1"},
        {"OtherJson", "{\"name\": \"x\"}\n", "line 1"},
        {"CutShort", good.substr(0, 0) + valid.substr(0, valid.size() / 2), "line 1"},
        {"Empty", "", "line 1"},
        {"WrittenWithTop", top.Out, "line 3"},
        {"MoreThanDistinct", Result(Colour("7") + ", " + Colour("8").replace(9, 1, "9"), 1),
         "line 1"},
        {"NegativeCount", Result(Colour("-7")), "line 1"},
        {"FractionalCount", Result(Colour("7.5")), "line 1"},
        {"CountAsText", Result(Colour("\"7\"")), "line 1"},
        {"CountBeyond64Bits", Result(Colour("18446744073709551616")), "line 1"},
        {"NoCount", Result("{\"red\": 1, \"green\": 2, \"blue\": 3, \"hex\": \"#010203\"}"),
         "line 1"},
        {"HexNotTheColour", Result(Colour("7").replace(47, 1, "4")), "line 1"},
        {"ColourTwice", Result(Colour("7") + ", " + Colour("8"), 2), "line 1"},
        {"RedAbove255", Result(Colour("7").replace(9, 1, "256")), "line 1"},
        {"NoDistinct", "{\"file\": \"x\", \"colours\": []}\n", "line 1"},
        {"SecondLineBroken", valid + "{\"file\": \"y\", \"distinct_colours\": 1}\n", "line 2"},
        {"GarbageAfter", valid + "}\n", "line 2"},
        // A failure recorded with status 0 would let merge end as a success.
        {"FailedWithStatus0", "{\"file\": \"y\", \"status\": 0, \"error\": \"gone\"}\n", "line 1"},
        {"FailedWithStatus256",
         "{\"files\": [], \"distinct_colours\": 0, \"colours\": [], \"failed\": [{\"file\": "
         "\"y\", \"status\": 256, \"message\": \"gone\"}]}\n",
         "line 1"},
    };
    for (const TBrokenCase& c : cases) {
        const std::string broken = dir_.Write(std::string("-") + c.name + ".json", c.text);
        const TCliRun run = RunCli({"merge", "--", good, broken});
        EXPECT_EQ(run.ExitStatus, 5) << c.name << ": " << run.Err;
        EXPECT_EQ(run.Out, "") << c.name;
        EXPECT_EQ(run.Err.rfind("tintora-cli: " + broken + ": " + c.place + ",", 0), 0u)
            << c.name << ": " << run.Err;
    }
}

TEST_F(CliMerge, SumsBeyondSixtyFourBitsAndMissingFilesAreRefused) {
    const std::string big = dir_.Write("big.json", Result(Colour("18446744073709551615")));
    const std::string one = dir_.Write("one.json", Result(Colour("1")));
    const TCliRun over = RunCli({"merge", big, one});
    EXPECT_EQ(over.ExitStatus, 5);
    EXPECT_EQ(over.Out, "");
    EXPECT_NE(over.Err.find(one), std::string::npos) << over.Err;

    const TCliRun missing = RunCli({"merge", big, (dir_.Path() / "none.json").string()});
    EXPECT_EQ(missing.ExitStatus, 4);
    EXPECT_EQ(missing.Out, "");
    EXPECT_NE(missing.Err.find("none.json"), std::string::npos);
}

}  // namespace
}  // namespace tintora::cli_test
