// The tool on a terminal: the progress line never breaks a line of the
// listing, and file names cannot send escapes to the screen.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>

#include "tests/cli/bmp_fixture.h"
#include "tests/cli/cli_runner.h"

namespace tintora::cli_test {
namespace {

// What the tool writes on a pseudo-terminal that is both its standard
// output and its standard error; the exit status in `status`.
// A root without /dev/pts mounted (a bare chroot, some containers) has no
// terminal to offer; the test can only be skipped there.
bool PseudoTerminalsAvailable() {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0) return false;
    const bool usable = ::grantpt(master) == 0 && ::unlockpt(master) == 0 &&
                        ::ptsname(master) != nullptr && ::access(::ptsname(master), F_OK) == 0;
    ::close(master);
    return usable;
}

// waitFor: a text the screen must show before the tool's standard input
// (the terminal) is given its end, 10 s at most; *shown says whether it
// was. Without it, the input is never ended.
std::string RunOnTerminal(const std::vector<std::string>& args, int& status,
                          const std::string& waitFor = "", bool* shown = nullptr) {
    std::vector<std::string> argvText{TINTORA_CLI};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : argvText) argv.push_back(arg.data());
    argv.push_back(nullptr);

    winsize size{};
    size.ws_row = 24;
    size.ws_col = 200;
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        ::execv(TINTORA_CLI, argv.data());
        ::_exit(127);
    }
    std::string screen;
    if (pid < 0) {
        ADD_FAILURE() << "forkpty: " << std::strerror(errno);
        return screen;
    }
    char buffer[65536];
    bool ended = waitFor.empty();
    int waited = 0;
    for (;;) {
        if (!ended) {
            const bool found = screen.find(waitFor) != std::string::npos;
            if (found || waited == 100) {
                if (shown != nullptr) *shown = found;
                ::write(master, "\x04", 1);  // the end of input, at the start of a line
                ended = true;
                continue;
            }
            pollfd ready{master, POLLIN, 0};
            if (::poll(&ready, 1, 100) == 0) {
                ++waited;
                continue;
            }
        }
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got > 0) {
            // A slow terminal: a pause after every mebibyte holds the tool's
            // writes long enough that the progress line is drawn after each
            // file, wherever its last block of listing ended.
            if ((screen.size() >> 20) != ((screen.size() + got) >> 20)) ::usleep(150000);
            screen.append(buffer, static_cast<std::size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            break;  // EIO once the child has gone and the terminal is closed
        }
    }
    ::close(master);
    int raw = 0;
    ::waitpid(pid, &raw, 0);
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 1000;
    return screen;
}

// The lines a terminal shows for the bytes: a carriage return goes back to
// the start of the line, ESC [ K wipes from there to its end, a line feed
// ends the line. Other escapes are not expected.
std::vector<std::string> ScreenLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t column = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            lines.push_back(line);
            line.clear();
            column = 0;
        } else if (c == '\033' && bytes.compare(i, 3, "\033[K") == 0) {
            line.resize(column);
            i += 2;
        } else {
            if (column < line.size()) {
                line[column] = c;
            } else {
                line.push_back(c);
            }
            ++column;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Six pictures of 65,536 colours each: megabytes of listing, written while
// the progress line is shown and cleared between the files.
TEST(CliTerminal, ProgressLineNeverBreaksALineOfTheListing) {
    if (!PseudoTerminalsAvailable()) GTEST_SKIP() << "no pseudo-terminal can be opened here";
    TScratchDir dir;
    std::vector<std::string> args{"analyze", "-j", "2"};
    for (int k = 0; k < 6; ++k) {
        std::vector<std::vector<TPixel>> rows(256, std::vector<TPixel>(256));
        for (int y = 0; y < 256; ++y) {
            for (int x = 0; x < 256; ++x) {
                rows[y][x] = MakePixel(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                                       static_cast<std::uint8_t>(k * 40), 255);
            }
        }
        args.push_back(dir.Write("p" + std::to_string(k) + ".bmp", Bmp24(rows)));
    }
    int status = -1;
    const std::vector<std::string> screen = ScreenLines(RunOnTerminal(args, status));
    EXPECT_EQ(status, 0);
    const TCliRun redirected = RunCli(args);
    ASSERT_EQ(redirected.ExitStatus, 0);
    const std::vector<std::string> expected = Lines(redirected.Out);
    ASSERT_EQ(screen.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(screen[i], expected[i]) << "line " << i + 1;
    }
}

// Each picture's report reaches the terminal when the picture is done, not
// when the run ends: here the run goes on to read standard input, the
// terminal itself, and ends only when it is given its end.
TEST(CliTerminal, CheckAndSnapShowEachReportBeforeTheNextPictureIsRead) {
    if (!PseudoTerminalsAvailable()) GTEST_SKIP() << "no pseudo-terminal can be opened here";
    TScratchDir dir;
    const std::string mask = dir.Write("mask.bmp", Bmp24({{0xFFFF0000, 0xFF00FF00}}));
    const std::string palette = dir.Write("labels.txt", "#FF0000\n");
    const std::string out = (dir.Path() / "out").string();
    const std::vector<std::string> runs[] = {
        {"check", "--allowed", palette, "-j", "1", mask, "-"},
        {"snap", "--allowed", palette, "--max-distance", "0", "--out", out, "-j", "1", mask, "-"}};
    for (const std::vector<std::string>& args : runs) {
        int status = -1;
        bool shown = false;
        const std::string screen = RunOnTerminal(args, status, mask + ": ", &shown);
        EXPECT_TRUE(shown) << args[0] << ": " << screen;
        EXPECT_NE(screen.find(mask + ": "), std::string::npos) << screen;
    }
}

// A name holding an escape or a line break is shown escaped wherever the
// tool prints it for a person: the heading of its listing and its messages.
TEST(CliTerminal, FileNamesWithControlCharactersAreEscaped) {
    TScratchDir dir;
    const std::string red = dir.Write("red\033[31m.bmp", Bmp24({{0xFFFF0000}}));
    const std::string broken = dir.Write("two\nlines.bmp", "BM");
    const std::string missing = (dir.Path() / "gone\033]0;title\a.png").string();
    const std::string base = dir.Path().string() + "/";
    const TCliRun run = RunCli({"analyze", red, broken, missing});
    EXPECT_EQ(run.ExitStatus, 4);
    EXPECT_NE(run.Out.find("==> " + base + "red\\x1B[31m.bmp <==\n"), std::string::npos) << run.Out;
    EXPECT_NE(run.Err.find("tintora-cli: " + base + "two\\nlines.bmp: "), std::string::npos)
        << run.Err;
    EXPECT_NE(run.Err.find("tintora-cli: " + base +
                           "gone\\x1B]0;title\\x07.png: No such file or directory\n"),
              std::string::npos)
        << run.Err;
    for (const std::string& text : {run.Out, run.Err}) {
        EXPECT_EQ(text.find('\033'), std::string::npos) << text;
        EXPECT_EQ(text.find('\a'), std::string::npos) << text;
    }
    // Every message is one line that starts with the tool's name.
    for (const std::string& line : Lines(run.Err)) {
        EXPECT_EQ(line.rfind("tintora-cli: ", 0), 0u) << line;
    }
}

}  // namespace
}  // namespace tintora::cli_test
