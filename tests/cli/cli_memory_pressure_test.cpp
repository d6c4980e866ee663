// Several large pictures analysed side by side (-j 2) with the address space
// limited, over a range of limits in which allocations, helper threads and
// the output in turn run out: every run ends with a status the tool
// documents (never a signal), and each file's listing is printed whole or
// not at all.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <sstream>

#include "tests/cli/bmp_fixture.h"
#include "tests/cli/cli_runner.h"
#include "tests/cli/png_fixture.h"
#include "tests/cli/sanitized_build.h"
#include "tests/cli/shell_runner.h"

namespace tintora::cli_test {
namespace {

// Runs tintora-cli with its address space limited to `bytes`.
TCliRun RunCliWithin(const std::vector<std::string>& args, rlim_t bytes) {
    TScratchDir capture;
    const std::string outPath = (capture.Path() / "out").string();
    const std::string errPath = (capture.Path() / "err").string();
    std::vector<std::string> argvText{TINTORA_CLI};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : argvText) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    TCliRun run;
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only calls that are safe between fork and exec.
        const rlimit limit{bytes, bytes};
        if (::dup2(out, STDOUT_FILENO) < 0 || ::dup2(err, STDERR_FILENO) < 0 ||
            ::setrlimit(RLIMIT_AS, &limit) != 0) {
            ::_exit(126);
        }
        ::execv(TINTORA_CLI, argv.data());
        ::_exit(127);
    }
    ::close(out);
    ::close(err);
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid) {
        run.ExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    }
    run.Out = ReadWholeFile(outPath);
    run.Err = ReadWholeFile(errPath);
    return run;
}

// A plasma-like picture of about a quarter of a million colours: tallies
// that need memory, and listings of a few megabytes, which the test compares
// a few dozen times.
std::vector<std::vector<TPixel>> Plasma(int width, int height, std::uint32_t seed) {
    std::vector<std::vector<TPixel>> rows(height, std::vector<TPixel>(width));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t h =
                (static_cast<std::uint32_t>(y * width + x) + seed) * 2654435761u;
            rows[y][x] = 0xFF000000u | ((h >> 8) & 0x03FFFFu);
        }
    }
    return rows;
}

// The listing of each file in a run without limits, cut at the files.
struct TListings {
    std::string Head;  // the CSV header, printed before any file
    std::map<std::string, std::string> PerFile;
};

TListings CutAtFiles(const std::string& out, const std::vector<std::string>& files,
                     const std::string& format) {
    TListings listings;
    if (format == "text") {
        for (std::size_t i = 0; i < files.size(); ++i) {
            const std::string mark = "==> " + files[i] + " <==\n";
            const std::size_t from = out.find(mark);
            const std::size_t to =
                i + 1 < files.size() ? out.find("\n==> " + files[i + 1] + " <==\n") : out.size();
            listings.PerFile[files[i]] = out.substr(from, to - from);
        }
        return listings;
    }
    std::istringstream lines(out);
    std::string line;
    if (format == "csv") {
        std::getline(lines, line);
        listings.Head = line + "\n";
    }
    while (std::getline(lines, line)) {
        for (const std::string& file : files) {
            if (line.rfind(format == "csv" ? file + "," : "{\"file\": \"" + file + "\"", 0) == 0) {
                listings.PerFile[file] += line + "\n";
            }
        }
    }
    return listings;
}

// The files' listings that a run of the same files would print when the
// files named failed on standard error.
std::string WholeListingsOf(const TListings& all, const std::vector<std::string>& files,
                            const std::set<std::string>& failed, const std::string& format) {
    std::string expected = all.Head;
    bool first = true;
    for (const std::string& file : files) {
        if (failed.count(file) != 0) continue;
        if (format == "text" && !first) expected += "\n";
        expected += all.PerFile.at(file);
        first = false;
    }
    return expected;
}

// The output without what it records of the files that failed (JSON's
// lines of their own, a merged set's "failed" member), which the listings
// of the files kept do not have.
std::string WithoutFailureRecords(std::string out) {
    const std::size_t failed = out.find(", \"failed\": [");
    if (failed != std::string::npos) {
        const std::size_t end = out.find("], \"colours\": [", failed);
        if (end != std::string::npos) out.erase(failed, end + 1 - failed);
    }
    std::string kept;
    std::size_t start = 0;
    while (start < out.size()) {
        std::size_t end = out.find('\n', start);
        end = end == std::string::npos ? out.size() : end + 1;
        const std::string line = out.substr(start, end - start);
        if (line.find(", \"error\": ") == std::string::npos) kept += line;
        start = end;
    }
    return kept;
}

std::set<std::string> FilesReportedFailing(const std::string& err,
                                           const std::vector<std::string>& files) {
    std::set<std::string> failed;
    for (const std::string& file : files) {
        if (err.find("tintora-cli: " + file + ": ") != std::string::npos) failed.insert(file);
    }
    return failed;
}

class CliMemoryPressure : public testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new TScratchDir;
        for (std::uint32_t k = 0; k < 3; ++k) {
            files_.push_back(dir_->Write("plasma" + std::to_string(k) + ".bmp",
                                         Bmp24(Plasma(1500, 1000, k * 977))));
        }
        files_.push_back(dir_->Write("plasma.png", Png24(Plasma(1500, 1000, 5555))));
    }
    static void TearDownTestSuite() {
        delete dir_;
        files_.clear();
    }

    static std::vector<std::string> Args(const std::vector<std::string>& options,
                                         const std::vector<std::string>& files) {
        std::vector<std::string> args{"analyze", "-j", "2"};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), files.begin(), files.end());
        return args;
    }

    static TScratchDir* dir_;
    static std::vector<std::string> files_;
};

TScratchDir* CliMemoryPressure::dir_ = nullptr;
std::vector<std::string> CliMemoryPressure::files_;

// From a limit at which the tool barely starts up to one at which every
// file is counted: the band where the tallies, the helper threads and the
// writing run out in turn lies between. (The address space counts what is
// reserved, not what is used: each helper's stack and malloc arena, and the
// tally's tables, reserve far more than they touch.)
constexpr rlim_t kMiB = rlim_t{1} << 20;
const rlim_t kLimits[] = {64 * kMiB,  128 * kMiB, 200 * kMiB, 260 * kMiB, 300 * kMiB, 330 * kMiB,
                          360 * kMiB, 400 * kMiB, 440 * kMiB, 520 * kMiB, 640 * kMiB};

TEST_F(CliMemoryPressure, EveryFormatEndsWithADocumentedStatusAndWholeListings) {
#ifdef TINTORA_SANITIZED
    GTEST_SKIP() << "a sanitized program cannot run under an address-space limit";
#endif
    for (const std::string format : {"text", "csv", "json"}) {
        const TCliRun free = RunCli(Args({"--format", format}, files_));
        ASSERT_EQ(free.ExitStatus, 0) << free.Err;
        const TListings all = CutAtFiles(free.Out, files_, format);
        for (const rlim_t limit : kLimits) {
            SCOPED_TRACE(format + " within " + std::to_string(limit / kMiB) + " MiB");
            const TCliRun run = RunCliWithin(Args({"--format", format}, files_), limit);
            ASSERT_TRUE(run.ExitStatus == 0 || run.ExitStatus == 4 || run.ExitStatus == 5)
                << "status " << run.ExitStatus << "\n"
                << run.Err;
            if (run.Out.empty()) continue;  // nothing printed at all
            // Files after one that failed may be missing too when the run
            // stopped there; each file present is whole, in order.
            std::set<std::string> missing = FilesReportedFailing(run.Err, files_);
            for (const std::string& file : files_) {
                if (run.Out.find(all.PerFile.at(file)) == std::string::npos) missing.insert(file);
            }
            EXPECT_EQ(WithoutFailureRecords(run.Out), WholeListingsOf(all, files_, missing, format))
                << run.Err;
        }
    }
}

TEST_F(CliMemoryPressure, AMergedSetIsPrintedWholeOrNotAtAll) {
#ifdef TINTORA_SANITIZED
    GTEST_SKIP() << "a sanitized program cannot run under an address-space limit";
#endif
    // The merged listing of each set of files that fails in some run, by
    // the files left in it, computed once without limits.
    std::map<std::pair<std::string, std::set<std::string>>, TCliRun> wholeRuns;
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--merge"},
          {"--merge", "--format", "svg"},
          {"--merge", "--format", "json", "--sort", "count"}}) {
        const std::string shape = options.back();
        for (const rlim_t limit : kLimits) {
            SCOPED_TRACE(shape + " within " + std::to_string(limit / kMiB) + " MiB");
            const TCliRun run = RunCliWithin(Args(options, files_), limit);
            ASSERT_TRUE(run.ExitStatus == 0 || run.ExitStatus == 4 || run.ExitStatus == 5)
                << "status " << run.ExitStatus << "\n"
                << run.Err;
            if (run.Out.empty()) continue;
            const std::set<std::string> failed = FilesReportedFailing(run.Err, files_);
            std::vector<std::string> kept;
            for (const std::string& file : files_) {
                if (failed.count(file) == 0) kept.push_back(file);
            }
            // Every file failed: only JSON writes a result, the empty one
            // that records them.
            if (kept.empty()) {
                EXPECT_EQ(WithoutFailureRecords(run.Out),
                          "{\"files\": [], \"distinct_colours\": 0, \"colours\": []}\n");
                continue;
            }
            auto whole = wholeRuns.find({shape, failed});
            if (whole == wholeRuns.end()) {
                whole =
                    wholeRuns.emplace(std::pair{shape, failed}, RunCli(Args(options, kept))).first;
            }
            EXPECT_EQ(WithoutFailureRecords(run.Out), whole->second.Out) << run.Err;
        }
    }
}

// The tables of a set hold the set's colours and, for the matrix, a
// temporary file of rows: whatever runs out, the table of the files
// counted is printed whole, or nothing is; at 16 bits too, where the
// classes are kept by key in a map that grows.
TEST_F(CliMemoryPressure, ATableOfTheSetIsPrintedWholeOrNotAtAll) {
#ifdef TINTORA_SANITIZED
    GTEST_SKIP() << "a sanitized program cannot run under an address-space limit";
#endif
    const std::vector<std::string> files(files_.begin(), files_.begin() + 2);
    std::map<std::pair<std::string, std::set<std::string>>, TCliRun> wholeRuns;
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"analyze", "--format", "matrix"},
          {"analyze", "--format", "matrix", "--depth", "16"},
          {"classes", "--format", "json", "--sort", "count", "--top", "5"}}) {
        std::string shape;
        for (const std::string& word : command) shape += word + " ";
        for (const rlim_t limit : kLimits) {
            SCOPED_TRACE(shape + "within " + std::to_string(limit / kMiB) + " MiB");
            std::vector<std::string> args = command;
            args.insert(args.end(), {"-j", "2"});
            args.insert(args.end(), files.begin(), files.end());
            const TCliRun run = RunCliWithin(args, limit);
            ASSERT_TRUE(run.ExitStatus == 0 || run.ExitStatus == 4 || run.ExitStatus == 5)
                << "status " << run.ExitStatus << "\n"
                << run.Err;
            if (run.Out.empty()) continue;
            const std::set<std::string> failed = FilesReportedFailing(run.Err, files);
            std::vector<std::string> kept = command;
            for (const std::string& file : files) {
                if (failed.count(file) == 0) kept.push_back(file);
            }
            if (kept.size() == command.size()) continue;  // only the JSON of failures
            auto whole = wholeRuns.find({shape, failed});
            if (whole == wholeRuns.end()) {
                whole = wholeRuns.emplace(std::pair{shape, failed}, RunCli(kept)).first;
            }
            std::string out = run.Out;
            const std::size_t records = out.find(", \"failed\": [");
            if (records != std::string::npos) {
                out.erase(records, out.find("], \"classes\": [", records) + 1 - records);
            }
            EXPECT_EQ(out, whole->second.Out) << run.Err;
        }
    }
}

// A palette or a list of no end (a pipe that never ends a line) runs the
// memory out: the message names it, not the first picture or no file.
TEST(CliEndlessInput, APaletteOrListThatRunsTheMemoryOutIsNamed) {
#ifdef TINTORA_SANITIZED
    GTEST_SKIP() << "a sanitized program cannot run under an address-space limit";
#endif
    TScratchDir dir;
    const std::string picture = ShellQuoted(dir.Write("a.png", Png24({{0xFFFF0000}})));
    const std::string out = ShellQuoted((dir.Path() / "out").string());
    const struct {
        std::string command;
        const char* named;
    } cases[] = {
        {"check --allowed /dev/stdin " + picture, "/dev/stdin"},
        {"snap --allowed /dev/stdin --max-distance 1 --out " + out + " " + picture, "/dev/stdin"},
        {"list --files-from -", "-"},
    };
    for (const auto& c : cases) {
        const TCliRun run =
            RunShell("yes | tr -d '\\n' | (ulimit -v 300000 && \"$TINTORA\" " + c.command + ")");
        EXPECT_EQ(run.ExitStatus, 5) << c.command;
        EXPECT_EQ(run.Err, std::string("tintora-cli: ") + c.named + ": out of memory\n")
            << c.command;
    }
}

}  // namespace
}  // namespace tintora::cli_test
