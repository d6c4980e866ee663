// Output that cannot be written is a failure, never a silent success: a
// full device, a closed standard output, a pipe whose reader has gone.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/cli/bmp_fixture.h"
#include "tests/cli/cli_runner.h"
#include "tests/cli/mask_fixture.h"
#include "tests/cli/png_fixture.h"
#include "tests/cli/shell_runner.h"

namespace tintora::cli_test {
namespace {

enum class TStandardOutput { DevFull, Closed, PipeWithoutReader };

// Runs the tool with standard output as given, SIGPIPE ignored (as a shell
// or a supervisor may leave it), and standard error captured.
TCliRun RunWithOutput(TStandardOutput output, const std::vector<std::string>& args) {
    TScratchDir capture;
    const std::string errPath = (capture.Path() / "err").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int pipeEnds[2] = {-1, -1};
    switch (output) {
        case TStandardOutput::DevFull:
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/full", O_WRONLY, 0);
            break;
        case TStandardOutput::Closed:
            posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
            break;
        case TStandardOutput::PipeWithoutReader:
            EXPECT_EQ(::pipe(pipeEnds), 0);
            ::close(pipeEnds[0]);
            posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
            break;
    }
    // An ignored signal stays ignored across exec.
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &previous);

    std::vector<std::string> argvText{TINTORA_CLI};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : argvText) argv.push_back(arg.data());
    argv.push_back(nullptr);
    TCliRun run;
    pid_t pid = 0;
    if (posix_spawn(&pid, TINTORA_CLI, &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        run.ExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 1000;
    }
    ::sigaction(SIGPIPE, &previous, nullptr);
    if (pipeEnds[1] >= 0) ::close(pipeEnds[1]);
    posix_spawn_file_actions_destroy(&actions);
    run.Err = ReadWholeFile(errPath);
    return run;
}

TEST(CliWriteFailure, HelpAndVersionThatCannotBeWrittenEndWithStatusFive) {
    const std::vector<std::vector<std::string>> commands = {
        {"--version"}, {"--help"}, {"analyze", "--help"}};
    // With the system's reason for each, not a stand-in.
    const std::pair<TStandardOutput, const char*> outputs[] = {
        {TStandardOutput::DevFull, "No space left on device"},
        {TStandardOutput::Closed, "Bad file descriptor"}};
    for (const auto& [output, reason] : outputs) {
        for (const auto& args : commands) {
            const TCliRun run = RunWithOutput(output, args);
            EXPECT_EQ(run.ExitStatus, 5) << args[0];
            EXPECT_EQ(run.Err, std::string("tintora-cli: cannot write to standard output: ") +
                                   reason + "\n")
                << args[0];
        }
    }
}

TEST(CliWriteFailure, ListingThatCannotBeWrittenEndsWithStatusFive) {
    TScratchDir dir;
    const std::string file = dir.Write("a.bmp", Bmp24({{0xFFFF0000, 0xFF0000FF}}));
    for (const TStandardOutput output : {TStandardOutput::DevFull, TStandardOutput::Closed}) {
        for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
                 {"analyze", file}, {"count", file, "#FF0000"}, {"info", file}}) {
            const TCliRun run = RunWithOutput(output, args);
            EXPECT_EQ(run.ExitStatus, 5) << args[0];
            EXPECT_NE(run.Err.find("cannot write to standard output"), std::string::npos)
                << run.Err;
        }
    }
}

// The reader of the pipe is gone before the first listing: the run stops
// there instead of reading every file, so the missing file at the end is
// never reached and never reported.
TEST(CliWriteFailure, ClosedPipeStopsARunOverManyFiles) {
    TScratchDir dir;
    const std::string file = dir.Write("a.bmp", Bmp24({{0xFFFF0000, 0xFF0000FF}}));
    for (const char* jobs : {"1", "2"}) {
        std::vector<std::string> args{"analyze", "-j", jobs};
        args.insert(args.end(), 200, file);
        args.push_back((dir.Path() / "never-reached.png").string());
        const TCliRun run = RunWithOutput(TStandardOutput::PipeWithoutReader, args);
        EXPECT_EQ(run.ExitStatus, 5) << jobs;
        EXPECT_EQ(run.Err, "tintora-cli: cannot write to standard output: Broken pipe\n") << jobs;
    }
}

// Past a file size limit (ulimit -f, as a CI sandbox sets one) a write
// fails like any other: a message naming what was not written, status 5,
// and no temporary left behind, rather than SIGXFSZ ending the run.
TEST(CliWriteFailure, AFileSizeLimitIsAFailedWriteNeverASignal) {
    TScratchDir dir;
    // Noise whose every colour is allowed but one pixel's: the overlay's
    // dimmed picture is noise too, and no write of either fits the limit.
    std::vector<std::vector<TPixel>> noise(160, std::vector<TPixel>(160));
    std::string allowed;
    std::uint32_t state = 29;
    for (auto& row : noise) {
        for (TPixel& p : row) {
            p = 0xFF000000u | ((state = state * 1664525u + 1013904223u) >> 9);
            char line[9];
            std::snprintf(line, sizeof line, "#%06X\n", p & 0xFFFFFFu);
            allowed += line;
        }
    }
    noise[0][0] = 0xFFFF0000;  // the one stray: no noise pixel has red above 127
    const std::string picture = ShellQuoted(dir.Write("noise.png", Png24(noise)));
    const std::string palette = ShellQuoted(dir.Write("allowed.txt", allowed));
    const std::string out = (dir.Path() / "out").string();
    const struct {
        std::string command;
        int status;  // check's stray beside the failure is 7; snap wrote no picture
        const char* written;
    } cases[] = {
        {"snap --allowed " + palette + " --max-distance 20 --out " + ShellQuoted(out) + " " + picture + " > /dev/null", 5,
         "/noise.png: File too large"},
        {"check --allowed " + palette + " --overlay " + ShellQuoted(out) + " " + picture + " > /dev/null", 7,
         "/noise.overlay.png: File too large"},
        {"analyze --format csv " + picture + " > " + ShellQuoted(out + "/listing.csv"), 5,
         "cannot write to standard output: File too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        std::filesystem::remove_all(out);
        std::filesystem::create_directory(out);
        // 16 blocks: far below the picture's and the listing's size.
        const TCliRun run = RunShell("ulimit -f 16 && \"$TINTORA\" " + c.command);
        EXPECT_EQ(run.ExitStatus, c.status) << run.Err;
        EXPECT_NE(run.Err.find(c.written), std::string::npos) << run.Err;
        for (const std::string& name : FilesUnder(out)) {
            EXPECT_EQ(name.find(".tmp"), std::string::npos) << "a temporary is left: " << name;
        }
    }
}

}  // namespace
}  // namespace tintora::cli_test
