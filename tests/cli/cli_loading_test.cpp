// How the tool reaches a picture's bytes: each picture opened once and read
// by the reader its content calls for, standard input and palettes read
// once whatever they are, names from a list taken as names, and an input
// too large to hold refused before it is read.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/cli/bmp_fixture.h"
#include "tests/cli/cli_runner.h"
#include "tests/cli/png_fixture.h"
#include "tests/cli/sanitized_build.h"
#include "tests/cli/shell_runner.h"
#include "tests/cli/test_colours.h"
#include "tests/formats/format_fixtures.h"

namespace tintora::cli_test {
namespace {

using fixtures::TRows;

std::string AsText(const fixtures::TBytes& bytes) { return {bytes.begin(), bytes.end()}; }

struct TFormatCase {
    const char* name;
    std::string bytes;
};

fixtures::TGifFrame TwoPixelFrame() {
    fixtures::TGifFrame frame;
    frame.Width = 2;
    frame.Height = 1;
    frame.Indices = {0, 1};
    return frame;
}

// One small picture of red and green in every format the tool reads.
std::vector<TFormatCase> EveryFormat() {
    const TRows rows{{kRed, kGreen}};
    fixtures::TTiffPage page;
    page.Width = 2;
    page.Height = 1;
    page.Samples = {255, 0, 0, 0, 255, 0};
    return {
        {"bmp", Bmp24(rows)},
        {"png", Png24(rows)},
        {"xbm", "#define x_width 2\n#define x_height 1\nstatic char x_bits[] = {\n0x01 };\n"},
        {"jpeg", AsText(fixtures::JpegBytes(rows, 3, 100))},
        {"gif", AsText(fixtures::GifBytes(2, 1, {kRed, kGreen}, {TwoPixelFrame()}))},
        {"webp", AsText(fixtures::WebpLossless(rows))},
        {"tiff", AsText(fixtures::TiffBytes({page}))},
    };
}

// The lines of an strace log that open path.
std::size_t OpensOf(const std::string& log, const std::string& path) {
    std::size_t opens = 0;
    const std::string quoted = "\"" + path + "\"";
    std::size_t start = 0;
    while (start < log.size()) {
        std::size_t end = log.find('\n', start);
        if (end == std::string::npos) end = log.size();
        const std::string line = log.substr(start, end - start);
        if (line.find("open") != std::string::npos && line.find(quoted) != std::string::npos) {
            ++opens;
        }
        start = end + 1;
    }
    return opens;
}

// A picture is opened once, and the reader sees the bytes of that one open:
// a file replaced between a check and the read could not be read by the
// wrong reader.
TEST(CliLoading, EveryPictureIsOpenedOnce) {
#ifdef TINTORA_SANITIZED
    GTEST_SKIP() << "a sanitized program cannot run under strace";
#endif
    if (RunProgram("strace", {"-V"}).ExitStatus != 0) GTEST_SKIP() << "strace is not installed";
    TScratchDir dir;
    for (const TFormatCase& c : EveryFormat()) {
        const std::string file = dir.Write(std::string("p.") + c.name, c.bytes);
        const std::string log = (dir.Path() / "trace").string();
        for (const char* command : {"analyze", "count", "info"}) {
            std::vector<std::string> args{
                "-f", "-e", "trace=open,openat", "-o", log, TINTORA_CLI, command, file};
            if (std::string(command) == "count") args.push_back("#FF0000");
            const TCliRun run = RunProgram("strace", args);
            if (run.ExitStatus != 0 && OpensOf(ReadWholeFile(log), file) == 0) {
                GTEST_SKIP() << "strace cannot trace here: " << run.Err;
            }
            EXPECT_EQ(run.ExitStatus, 0) << c.name << ' ' << command << '\n' << run.Err;
            EXPECT_EQ(OpensOf(ReadWholeFile(log), file), 1u) << c.name << ' ' << command;
        }
    }
}

// Standard input gives the listing the file gives, in every format, from a
// pipe and from a redirected file alike.
TEST(CliLoading, StandardInputIsReadLikeTheFile) {
    TScratchDir dir;
    for (const TFormatCase& c : EveryFormat()) {
        const std::string file = dir.Write(std::string("p.") + c.name, c.bytes);
        const TCliRun direct = RunCli({"analyze", file});
        ASSERT_EQ(direct.ExitStatus, 0) << c.name << direct.Err;
        const TCliRun piped = RunShell("cat " + ShellQuoted(file) + " | \"$TINTORA\" analyze -");
        const TCliRun redirected = RunShell("\"$TINTORA\" analyze - < " + ShellQuoted(file));
        for (const TCliRun* run : {&piped, &redirected}) {
            EXPECT_EQ(run->ExitStatus, 0) << c.name << run->Err;
            EXPECT_EQ(run->Out, direct.Out) << c.name;
        }
    }
}

// A palette is read once from whatever names it: a pipe, a process
// substitution, a palette longer than one read.
TEST(CliLoading, PalettesFromPipesAllowTheirColours) {
    TScratchDir dir;
    const std::string picture = dir.Write("red.bmp", Bmp24({{kRed, kRed}}));
    std::string longPalette = "GIMP Palette\nName: long enough to need more than one small read\n";
    for (int i = 0; i < 40; ++i) longPalette += "  0   0 " + std::to_string(i) + "\tfiller\n";
    longPalette += "255   0   0\tred\n";
    const std::string paletteFile = dir.Write("long.gpl", longPalette);
    const std::string check = "\"$TINTORA\" check --allowed ";
    const std::string pictureArg = " " + ShellQuoted(picture);
    const std::vector<std::string> scripts{
        "printf '#FF0000\\n' | " + check + "/dev/stdin" + pictureArg,
        "printf 'GIMP Palette\\n255 0 0 red\\n' | " + check + "/dev/stdin" + pictureArg,
        "cat " + ShellQuoted(paletteFile) + " | " + check + "/dev/stdin" + pictureArg,
        "bash -c " + ShellQuoted(check + "<(printf 'GIMP Palette\\n255 0 0 red\\n')" + pictureArg),
    };
    for (const std::string& script : scripts) {
        const TCliRun run = RunShell(script);
        EXPECT_EQ(run.ExitStatus, 0) << script << '\n' << run.Out << run.Err;
    }
    // And a stray stays a stray when the palette comes through a pipe.
    const TCliRun stray = RunShell("printf '#00FF00\\n' | " + check + "/dev/stdin" + pictureArg);
    EXPECT_EQ(stray.ExitStatus, 1) << stray.Err;
}

// "-" in a list is a file named "-", never standard input.
TEST(CliLoading, ADashInAListIsAFileName) {
    TScratchDir dir;
    dir.Write("-", Bmp24({{kGreen}}));
    dir.Write("red.bmp", Bmp24({{kRed}}));
    const std::string in = "cd " + ShellQuoted(dir.Path().string()) + " && ";
    const TCliRun run = RunShell(in +
                                 "printf -- '-\\n' > list && "
                                 "\"$TINTORA\" analyze --files-from list < red.bmp");
    EXPECT_EQ(run.ExitStatus, 0) << run.Err;
    EXPECT_NE(run.Out.find("(0, 255, 0): 1"), std::string::npos) << run.Out;
    EXPECT_EQ(run.Out.find("(255, 0, 0)"), std::string::npos) << run.Out;

    // The list is standard input; its "-" is the file, not the list again.
    const TCliRun fromList =
        RunShell(in + "printf 'red.bmp\\n-\\n' | \"$TINTORA\" analyze --files-from -");
    EXPECT_EQ(fromList.ExitStatus, 0) << fromList.Err;
    EXPECT_NE(fromList.Out.find("==> - <=="), std::string::npos) << fromList.Out;
    EXPECT_NE(fromList.Out.find("(0, 255, 0): 1"), std::string::npos) << fromList.Out;
}

// This process's resident memory in KiB. A child's peak counts what it held
// as a copy of this process before it ran the tool, so the peak says
// nothing when this process is itself large (many tests in one process).
long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
}

// Runs the tool and answers its status and its peak resident memory in KiB.
std::pair<int, long> StatusAndPeak(const std::vector<std::string>& args) {
    std::vector<std::string> argvText{TINTORA_CLI};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : argvText) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::execv(TINTORA_CLI, argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 1000, usage.ru_maxrss};
}

// A huge file (sparse here, so it costs no disk) is refused from its size
// before any of it is held.
TEST(CliLoading, AnInputOverTheLimitIsRefusedBeforeItIsRead) {
    TScratchDir dir;
    const std::string file = dir.Write("huge.jpg", "\xFF\xD8\xFF\xE0");
    std::filesystem::resize_file(file, std::uintmax_t{3} << 30);
    const bool measurable = ResidentKiB() < 100 * 1024;
    const auto [status, peakKiB] = StatusAndPeak({"analyze", file});
    EXPECT_EQ(status, 5);
    if (measurable) {
        EXPECT_LT(peakKiB, 200 * 1024);
    }
    const TCliRun run = RunCli({"analyze", file});
    EXPECT_NE(run.Err.find("input limit"), std::string::npos) << run.Err;
}

}  // namespace
}  // namespace tintora::cli_test
