// The version comes from the build's project version, on standard output,
// and ends the run with status 0 even though no subcommand is given.
#include <gtest/gtest.h>

#include "tests/cli/cli_runner.h"

namespace tintora::cli_test {
namespace {

TEST(CliVersion, PrintsTheProjectVersionAndExitsZero) {
    const TCliRun run = RunCli({"--version"});
    EXPECT_EQ(run.ExitStatus, 0);
    EXPECT_EQ(run.Out, std::string("tintora-cli ") + TINTORA_PROJECT_VERSION + "\n");
    EXPECT_EQ(run.Err, "");
}

TEST(CliVersion, IsListedInTheHelp) {
    const TCliRun run = RunCli({"--help"});
    EXPECT_EQ(run.ExitStatus, 0);
    EXPECT_NE(run.Out.find("--version"), std::string::npos) << run.Out;
}

}  // namespace
}  // namespace tintora::cli_test
