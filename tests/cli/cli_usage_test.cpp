// Command lines the tool cannot run end with status 2 and a word on
// standard error, before any file is touched.
#include <gtest/gtest.h>

#include "tests/cli/cli_runner.h"

namespace tintora::cli_test {
namespace {

struct TUsageCase {
    const char* name;
    std::vector<std::string> args;
    const char* errorMentions;
    friend void PrintTo(const TUsageCase& c, std::ostream* os) { *os << c.name; }
};

class CliUsage : public testing::TestWithParam<TUsageCase> {};

// Short, prefixed like the tool's other messages, with a pointer to --help.
TEST_P(CliUsage, EndsWithStatusTwoAndSaysWhy) {
    const TUsageCase& c = GetParam();
    const TCliRun run = RunCli(c.args);
    EXPECT_EQ(run.ExitStatus, 2);
    EXPECT_EQ(run.Out, "");
    EXPECT_NE(run.Err.find(c.errorMentions), std::string::npos) << run.Err;
    EXPECT_EQ(run.Err.rfind("tintora-cli: ", 0), 0u) << run.Err;
    EXPECT_LT(run.Err.size(), 240u) << run.Err;
    EXPECT_NE(run.Err.find("--help"), std::string::npos) << run.Err;
}

// The file names do not exist: a usage error must be found before loading.
INSTANTIATE_TEST_SUITE_P(
    BadCommandLines, CliUsage,
    testing::Values(TUsageCase{"NoSubcommand", {}, "subcommand"},
                    TUsageCase{"UnknownSubcommand",
                               {"histogram", "a.bmp"},
                               "unknown subcommand 'histogram'; the subcommands are analyze (also "
                               "analyse), classes, count, info, merge, check, snap, list and "
                               "palette"},
                    TUsageCase{"SubcommandInCapitals", {"Analyze", "a.bmp"}, "unknown subcommand"},
                    TUsageCase{"HelpIsNoSubcommand", {"help"}, "unknown subcommand 'help'"},
                    TUsageCase{"NoJobs", {"analyze", "-j", "0", "a.bmp"}, "whole number from 1"},
                    TUsageCase{"NegativeJobs", {"analyze", "-j", "-1", "a.bmp"}, "(got -1)"},
                    TUsageCase{"WordForJobs", {"analyze", "--jobs", "abc", "a.bmp"}, "(got abc)"},
                    // Control characters are shown escaped once, as in every message.
                    TUsageCase{"JobsWithATab", {"analyze", "-j", "4\t", "a.bmp"}, "(got 4\\t)"},
                    TUsageCase{"DistanceWithABreak",
                               {"snap", "--allowed", "p.txt", "--out", "o", "--max-distance",
                                "4\n", "a.png"},
                               "(got 4\\n)"},
                    TUsageCase{"SignalWithABackslash",
                               {"check", "--allowed", "p.txt", "--overlay", "o", "--signal",
                                "#FF\\00FF", "a.png"},
                               "(got #FF\\\\00FF)"},
                    TUsageCase{"RadiusWithATab",
                               {"analyze", "--group", "2\t", "a.bmp"},
                               "(got 2\\t)"},
                    TUsageCase{"PaletteSizeWithATab", {"palette", "-k", "2\t", "a.bmp"}, "(got 2\\t)"},
                    // An empty folder name is no folder, never no overlays.
                    TUsageCase{"EmptyOverlayFolder",
                               {"check", "--allowed", "p.txt", "--overlay", "", "a.png"},
                               "--overlay: must name a folder"},
                    TUsageCase{"EmptyOutFolder",
                               {"snap", "--allowed", "p.txt", "--out", "", "--max-distance", "1",
                                "a.png"},
                               "--out: must name a folder"},
                    TUsageCase{"TooManyJobs", {"analyze", "-j", "99999999999", "a.bmp"}, "1024"},
                    TUsageCase{"AnalyzeWithoutFile", {"analyze"}, "FILE"},
                    TUsageCase{"CountWithoutColour", {"count", "a.bmp"}, "HEXTEXT"},
                    TUsageCase{"InfoWithoutFile", {"info", "--json"}, "FILE"},
                    TUsageCase{"UnknownFormat", {"analyze", "--format", "xml", "a.bmp"}, "xml"},
                    TUsageCase{"UnknownOrder", {"analyze", "--sort", "hue", "a.bmp"}, "hue"},
                    TUsageCase{"NegativeTop", {"analyze", "--top", "-1", "a.bmp"}, "--top"},
                    TUsageCase{"FractionalTop", {"analyze", "--top", "2.5", "a.bmp"}, "--top"},
                    TUsageCase{"JsonIsForInfoOnly", {"analyze", "--json", "a.bmp"}, "--json"},
                    TUsageCase{"FormatIsForAnalyzeOnly",
                               {"count", "--format", "csv", "a.bmp", "#FF0000"},
                               "--format"},
                    TUsageCase{"ExtraArgument", {"info", "a.bmp", "b.bmp"}, "b.bmp"},
                    TUsageCase{"SvgOfSeveralFilesNeedsMerge",
                               {"analyze", "--format", "svg", "a.bmp", "b.bmp"},
                               "--merge"},
                    TUsageCase{"MatrixIsNoMergedListing",
                               {"analyze", "--format", "matrix", "--merge", "a.bmp"},
                               "leave out --merge"},
                    TUsageCase{"MatrixHasEveryColour",
                               {"analyze", "--format", "matrix", "--top", "3", "a.bmp"},
                               "--top does not apply"},
                    TUsageCase{"ClassesInTextCsvOrJson",
                               {"classes", "--format", "svg", "a.bmp"},
                               "svg"}),
    [](const testing::TestParamInfo<TUsageCase>& info) { return std::string(info.param.name); });

TEST(CliHelp, PrintsUsageAndExitStatusesOnStandardOutput) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--help"}, {"analyze", "--help"}, {"count", "--help"}, {"info", "--help"}}) {
        const TCliRun run = RunCli(args);
        EXPECT_EQ(run.ExitStatus, 0) << args[0];
        EXPECT_NE(run.Out.find("Usage"), std::string::npos) << run.Out;
        EXPECT_NE(run.Out.find("Exit status"), std::string::npos) << run.Out;
    }
}

}  // namespace
}  // namespace tintora::cli_test
