// How a load that does not complete ends, for every subcommand: the status,
// and a message on standard error that names the file.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/cli/cli_runner.h"

namespace tintora::cli_test {
namespace {

const char* const kFormatsRead = "BMP, PNG, XBM, JPEG, GIF, WebP and TIFF";

// A 2 x 2 run-length bitmap: the reader reports that it cannot decode it and
// leaves a picture of zeros, which must not pass for the file's colours.
const std::string kRle8Bmp(
    "BMF\0\0\0\0\0\0\0>\0\0\0(\0\0\0\2\0\0\0\2\0\0\0\1\0\10\0\1\0\0\0"
    "\10\0\0\0\x13\x0B\0\0\x13\x0B\0\0\2\0\0\0\0\0\0\0\0\0\0\0\1\1\1\0"
    "\2\1\0\0\2\0\0\1",
    70);

std::string HexOf(const std::string& bytes) {
    std::string hex;
    for (const char ch : bytes) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(ch));
        hex += pair;
    }
    return hex;
}

// Each subcommand with the arguments that follow the file name.
std::vector<std::vector<std::string>> EverySubcommand(const std::string& file) {
    return {
        {"analyze", file}, {"count", file, "#FF0000"}, {"info", file}, {"info", "--json", file}};
}

// The content decides, not the name: text named like a picture is none of
// the formats read, whatever the name says and whatever the answer.
TEST(CliLoadOutcome, ContentOfNoFormatReadIsAnErrorNamingTheFormats) {
    TScratchDir dir;
    for (const char* name : {"photo.jpeg", "photo.png", "photo.bmp", "photo"}) {
        const std::string file = dir.Write(name, "not a picture at all");
        for (auto args : EverySubcommand(file)) {
            for (const bool yes : {false, true}) {
                if (yes) args.insert(args.begin() + 1, "--yes");
                const TCliRun run = RunCli(args);
                EXPECT_EQ(run.ExitStatus, 5) << args[0] << (yes ? " --yes" : "");
                EXPECT_NE(run.Err.find(file), std::string::npos) << run.Err;
                EXPECT_NE(run.Err.find(kFormatsRead), std::string::npos) << run.Err;
            }
        }
    }
}

TEST(CliLoadOutcome, RefusedLoadPrintsNoResult) {
    TScratchDir dir;
    const std::string file = dir.Write("runs.bmp", kRle8Bmp);
    EXPECT_EQ(RunCli({"analyze", file}).Out, "");
    EXPECT_EQ(RunCli({"count", file, "#000000"}).Out, "");
}

// Whatever the name promises, a path that is no regular file is refused
// with status 4 and the system's reason before any reader is asked.
TEST(CliLoadOutcome, FileThatCannotBeOpenedEndsWithStatusFour) {
    TScratchDir dir;
    struct TCase {
        std::string path;
        const char* reason;
    };
    std::vector<TCase> cases;
    for (const char* name : {"missing.bmp", "missing.jpg", "missing"}) {
        cases.push_back({(dir.Path() / name).string(), "No such file or directory"});
    }
    for (const char* name : {"folder.bmp", "folder.jpeg", "folder"}) {
        std::filesystem::create_directory(dir.Path() / name);
        cases.push_back({(dir.Path() / name).string(), "Is a directory"});
    }
    // A named pipe nobody writes to would hold the tool forever.
    for (const char* name : {"pipe.bmp", "pipe.png", "pipe.xbm", "pipe.gif", "pipe"}) {
        cases.push_back({(dir.Path() / name).string(), "Not a regular file (a named pipe)"});
        EXPECT_EQ(::mkfifo(cases.back().path.c_str(), 0600), 0);
    }
    cases.push_back({"/dev/null", "Not a regular file (a character device)"});
    for (const TCase& c : cases) {
        for (const auto& args : EverySubcommand(c.path)) {
            const TCliRun run = RunCli(args);
            EXPECT_EQ(run.ExitStatus, 4) << args[0] << ' ' << c.path;
            if (args[1] != "--json") {
                EXPECT_EQ(run.Out, "") << args[0] << ' ' << c.path;
            }
            EXPECT_EQ(run.Err, "tintora-cli: " + c.path + ": " + c.reason + "\n")
                << args[0] << ' ' << c.path;
        }
    }
    // A folder among pictures: the pictures are listed, the status is 4.
    const std::string picture = dir.Write("a.xbm", "#define a_width 1\n#define a_height 0\n");
    const TCliRun run = RunCli({"analyze", picture, (dir.Path() / "folder").string()});
    EXPECT_EQ(run.ExitStatus, 4);
    EXPECT_NE(run.Out.find("==> " + picture + " <=="), std::string::npos) << run.Out;
}

TEST(CliInfoJson, RecordsTheRefusingNoticeAndTheOutcome) {
    TScratchDir dir;
    const std::string file = dir.Write("runs.bmp", kRle8Bmp);
    for (const bool yes : {false, true}) {
        const TCliRun run =
            yes ? RunCli({"info", "--json", "--yes", file}) : RunCli({"info", "--json", file});
        const auto report = nlohmann::json::parse(run.Out);
        EXPECT_EQ(report["file"], file);
        EXPECT_EQ(report["outcome"], "refused");
        EXPECT_FALSE(report.contains("error"));
        // Without a yes the question about the compression ends the load;
        // with one, the notice that follows it.
        ASSERT_EQ(report["questions"].size(), yes ? 2u : 1u);
        const auto& question = report["questions"][0];
        EXPECT_EQ(question["code_position"], "ReadBMP");
        EXPECT_EQ(question["can_proceed"], true);
        EXPECT_EQ(question["answer"], yes);
        if (!yes) continue;
        const auto& notice = report["questions"][1];
        EXPECT_EQ(notice["message"], "RLE8 not implemented");
        EXPECT_EQ(notice["code_position"], "ReadBMP");
        EXPECT_EQ(notice["can_proceed"], false);
        // A notice is answered no whatever the user said.
        EXPECT_EQ(notice["answer"], false);
    }
}

TEST(CliLoadOutcome, NoticeThatLeavesThePictureUndecodedIsARefusal) {
    TScratchDir dir;
    const std::string file = dir.Write("runs.bmp", kRle8Bmp);
    for (auto args : EverySubcommand(file)) {
        args.insert(args.begin() + 1, "--yes");
        const TCliRun run = RunCli(args);
        EXPECT_EQ(run.ExitStatus, 3) << args[0];
        EXPECT_NE(run.Err.find("notice: RLE8 not implemented"), std::string::npos)
            << run.Err;
        if (args[0] != "info") {
            EXPECT_EQ(run.Out, "") << args[0];
        }
    }
    const auto report = nlohmann::json::parse(RunCli({"info", "--json", "--yes", file}).Out);
    EXPECT_EQ(report["outcome"], "refused");
    EXPECT_EQ(report["questions"].back()["message"], "RLE8 not implemented");
    EXPECT_FALSE(report["params"].empty()) << "what the reader found is still shown";
}

TEST(CliInfoJson, ErrorOutcomeCarriesTheMessage) {
    TScratchDir dir;
    const std::string file = (dir.Path() / "gone.png").string();
    const TCliRun run = RunCli({"info", "--json", file});
    EXPECT_EQ(run.ExitStatus, 4);
    const auto report = nlohmann::json::parse(run.Out);
    EXPECT_EQ(report["outcome"], "error");
    // The object names the file; the error is the system's reason alone.
    EXPECT_EQ(report["file"], file);
    EXPECT_EQ(report["error"], "No such file or directory");
    EXPECT_EQ(report["questions"], nlohmann::json::array());
}

TEST(CliInfoJson, FileNameThatIsNotUtf8StillGivesValidJson) {
    TScratchDir dir;
    const std::string file = dir.Write("bild\xE5\xE4.jpeg", "");  // Latin-1 bytes
    const TCliRun run = RunCli({"info", "--json", file});
    EXPECT_EQ(run.ExitStatus, 5);  // an empty file is none of the formats read
    const auto report = nlohmann::json::parse(run.Out);
    EXPECT_NE(report["file"].get<std::string>().find("bild\xEF\xBF\xBD"), std::string::npos);
    // The exact name beside it, as hexadecimal bytes.
    EXPECT_EQ(report["file_bytes"], HexOf(file));
}

}  // namespace
}  // namespace tintora::cli_test
