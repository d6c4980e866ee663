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

TEST(CliLoadOutcome, FileThatCannotBeOpenedEndsWithStatusFour) {
    TScratchDir dir;
    const std::string missing = (dir.Path() / "missing.bmp").string();
    std::filesystem::create_directory(dir.Path() / "folder.bmp");
    std::vector<std::string> files{missing, (dir.Path() / "folder.bmp").string()};
    // A named pipe nobody writes to would hold the tool forever.
    for (const char* pipe : {"pipe.bmp", "pipe.png", "pipe.xbm"}) {
        files.push_back((dir.Path() / pipe).string());
        ASSERT_EQ(::mkfifo(files.back().c_str(), 0600), 0);
    }
    for (const std::string& file : files) {
        for (const auto& args : EverySubcommand(file)) {
            const TCliRun run = RunCli(args);
            EXPECT_EQ(run.ExitStatus, 4) << args[0] << ' ' << file;
            EXPECT_NE(run.Err.find(file), std::string::npos) << run.Err;
        }
    }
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
        EXPECT_NE(run.Err.find("notice at ReadBMP: RLE8 not implemented"), std::string::npos)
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
    ASSERT_TRUE(report["error"].is_string());
    EXPECT_NE(report["error"].get<std::string>().find(file), std::string::npos);
    EXPECT_EQ(report["questions"], nlohmann::json::array());
}

TEST(CliInfoJson, FileNameThatIsNotUtf8StillGivesValidJson) {
    TScratchDir dir;
    const std::string file = (dir.Path() / "bild\xE5\xE4.jpeg").string();  // Latin-1 bytes
    const TCliRun run = RunCli({"info", "--json", file});
    EXPECT_EQ(run.ExitStatus, 4);  // there is no such file
    const auto report = nlohmann::json::parse(run.Out);
    EXPECT_NE(report["file"].get<std::string>().find("bild\xEF\xBF\xBD"), std::string::npos);
}

}  // namespace
}  // namespace tintora::cli_test
