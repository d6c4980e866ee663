// What a person reads: messages in the order of the files, each naming its
// file once; usage errors that say what is wrong in a line; the importer's
// Swedish questions with an English rendering beside them; JSON that keeps
// file names apart whatever their bytes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/cli/bmp_fixture.h"
#include "tests/cli/cli_runner.h"
#include "tests/cli/test_colours.h"

namespace tintora::cli_test {
namespace {

std::size_t Occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

// `analyze a.bmp nope.png b.bmp > all.txt 2>&1`: the error for nope.png
// between the two listings, with several jobs too.
TEST(CliMessages, ErrorsAndListingsInTheOrderOfTheFilesInOneFile) {
    TScratchDir dir;
    const std::string a = dir.Write("a.bmp", Bmp24({{kRed}}));
    const std::string nope = (dir.Path() / "nope.png").string();
    const std::string b = dir.Write("b.bmp", Bmp24({{kRed, kRed}}));
    for (const char* jobs : {"1", "2"}) {
        const TCliRun run = RunCli({"analyze", "-j", jobs, a, nope, b}, TErrorOutput::WithOutput);
        EXPECT_EQ(run.ExitStatus, 4);
        EXPECT_EQ(run.Out, "==> " + a + " <==\nNumer of distinct colours: 1\n\n(255, 0, 0): 1\n" +
                               "tintora-cli: " + nope + ": No such file or directory\n" + "\n==> " +
                               b + " <==\nNumer of distinct colours: 1\n\n(255, 0, 0): 2\n");
    }
}

TEST(CliMessages, EachMessageNamesItsFileOnce) {
    TScratchDir dir;
    const std::vector<std::string> files = {(dir.Path() / "nope.png").string(),
                                            dir.Write("cut.xbm", "#define c_width -2\n"),
                                            dir.Write("photo.jpeg", "x"), dir.Path().string()};
    for (const std::string& file : files) {
        for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
                 {"analyze", file}, {"count", file, "#000000"}, {"info", file}}) {
            const TCliRun run = RunCli(args);
            EXPECT_NE(run.ExitStatus, 0) << file;
            EXPECT_EQ(Occurrences(run.Err, file), 1u) << run.Err;
        }
    }
}

TEST(CliMessages, InfoOnAFileThatCannotBeReadWritesNothingToStandardOutput) {
    TScratchDir dir;
    for (const std::string& file : {(dir.Path() / "nope.png").string(), dir.Path().string()}) {
        const TCliRun run = RunCli({"info", file});
        EXPECT_EQ(run.ExitStatus, 4) << file;
        EXPECT_EQ(run.Out, "") << file;
        EXPECT_NE(run.Err, "") << file;
    }
}

// The described text stays in the record; standard error leads with the
// English rendering.
TEST(CliMessages, ImporterQuestionsGetAnEnglishRenderingOnStandardError) {
    // A 2 x 2 run-length bitmap: the reader asks about its compression.
    const std::string rle8(
        "BMF\0\0\0\0\0\0\0>\0\0\0(\0\0\0\2\0\0\0\2\0\0\0\1\0\10\0\1\0\0\0"
        "\10\0\0\0\x13\x0B\0\0\x13\x0B\0\0\2\0\0\0\0\0\0\0\0\0\0\0\1\1\1\0"
        "\2\1\0\0\2\0\0\1",
        70);
    TScratchDir dir;
    const std::string file = dir.Write("runs.bmp", rle8);
    const TCliRun run = RunCli({"analyze", file});
    EXPECT_EQ(run.ExitStatus, 3);
    EXPECT_EQ(run.Err, "tintora-cli: " + file +
                           ": load refused by a question: The file says it uses a "
                           "compression method (1) that is not supported. Try to read it anyway? "
                           "(reported as \"Filen uppger att den använder en kompressionsmetod (1) "
                           "som inte stöds. Vill du ändå försöka läsa den?\")\n");
    const auto report = nlohmann::json::parse(RunCli({"info", "--json", file}).Out);
    ASSERT_FALSE(report["questions"].empty());
    EXPECT_EQ(report["questions"][0]["message"],
              "Filen uppger att den använder en kompressionsmetod (1) som inte stöds. Vill du ändå "
              "försöka läsa den?");
}

TEST(CliMessages, AnalyseIsAnotherNameForAnalyze) {
    TScratchDir dir;
    const std::string file = dir.Write("a.bmp", Bmp24({{kRed}}));
    const TCliRun british = RunCli({"analyse", "--format", "csv", file});
    EXPECT_EQ(british.ExitStatus, 0) << british.Err;
    EXPECT_EQ(british.Out, RunCli({"analyze", "--format", "csv", file}).Out);
}

// Names that differ only in bytes that are not UTF-8 stay apart in every
// JSON output: the exact bytes go beside the readable name.
TEST(CliMessages, JsonKeepsNamesThatAreNotUtf8Apart) {
    TScratchDir dir;
    const std::string ff = dir.Write("bad\xFF.bmp", Bmp24({{kRed}}));
    const std::string fe = dir.Write("bad\xFE.bmp", Bmp24({{kRed}}));
    const std::string plain = dir.Write("plain.bmp", Bmp24({{kRed}}));
    const auto hexOf = [](const std::string& bytes) {
        std::string hex;
        for (const char ch : bytes) {
            char pair[3];
            std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(ch));
            hex += pair;
        }
        return hex;
    };
    const TCliRun lines = RunCli({"analyze", "--format", "json", ff, fe, plain});
    ASSERT_EQ(lines.ExitStatus, 0) << lines.Err;
    std::vector<nlohmann::json> objects;
    std::istringstream in(lines.Out);
    for (std::string line; std::getline(in, line);) objects.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[0]["file_bytes"], hexOf(ff));
    EXPECT_EQ(objects[1]["file_bytes"], hexOf(fe));
    EXPECT_EQ(objects[0]["file"], objects[1]["file"]) << "both read with U+FFFD";
    EXPECT_FALSE(objects[2].contains("file_bytes"));

    const auto one = nlohmann::json::parse(RunCli({"analyze", "--format", "json", ff}).Out);
    EXPECT_EQ(one["file_bytes"], hexOf(ff));
    const auto merged =
        nlohmann::json::parse(RunCli({"analyze", "--merge", "--format", "json", plain, fe}).Out);
    EXPECT_EQ(merged["files_bytes"], nlohmann::json::array({nullptr, hexOf(fe)}));
    EXPECT_FALSE(
        nlohmann::json::parse(RunCli({"analyze", "--merge", "--format", "json", plain}).Out)
            .contains("files_bytes"));
    const auto info = nlohmann::json::parse(RunCli({"info", "--json", fe}).Out);
    EXPECT_EQ(info["file_bytes"], hexOf(fe));
}

}  // namespace
}  // namespace tintora::cli_test
