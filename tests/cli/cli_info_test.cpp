// `info` on PNG files: the reader's log lines and parameters, as text and
// as JSON, and how questions are answered and recorded.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/cli/bmp_fixture.h"
#include "tests/cli/cli_runner.h"

namespace tintora::cli_test {
namespace {

const std::string kPngSuite = std::string(TINTORA_SUITES_DIR) + "/pngsuite/";
// A plain 32 x 32 truecolour file that breaks no rule.
const std::string kPlainPng = kPngSuite + "basn2c08.png";
// A file whose signature is damaged: the first question comes at once.
const std::string kBadSignaturePng = kPngSuite + "xs1n0g01.png";

TEST(CliInfoText, PrintsLogLinesThenOneLinePerParameter) {
    const TCliRun run = RunCli({"info", kPlainPng});
    ASSERT_EQ(run.ExitStatus, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    const std::size_t parameters = run.Out.find("\n\nParameters:\n");
    ASSERT_NE(parameters, std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("IHDR"), std::string::npos);
    EXPECT_LT(run.Out.find("IHDR"), parameters);
    const std::string list = run.Out.substr(parameters + 14);
    EXPECT_EQ(list.substr(0, list.find("Bit Depth")), "Width\treal\t32\nHeight\treal\t32\n");
    EXPECT_NE(list.find("Colour Type Name\tstring\tTruecolour\n"), std::string::npos) << list;
}

std::string Be32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

// A chunk with a zero CRC, which the reader does not check.
std::string PngChunk(const std::string& type, const std::string& data) {
    return Be32(static_cast<std::uint32_t>(data.size())) + type + data + std::string(4, '\0');
}

// Every line of the text report, split at line feeds only.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

TEST(CliInfoText, ControlCharactersInLogLinesAreEscapedSoEachStaysOneLine) {
    TScratchDir dir;
    std::string crlfType = Bmp24({{0x000000}});
    crlfType[0] = '\r';
    crlfType[1] = '\n';
    const std::string png = std::string("\x89PNG\r\n\x1A\n", 8) +
                            PngChunk("IHDR", Be32(1) + Be32(1) + std::string("\x08\x02\0\0\0", 5)) +
                            PngChunk("tEXt", std::string("Comment\0two\nlines\0nul\ttab", 25)) +
                            PngChunk("IEND", "");
    const struct {
        std::string File;
        std::string Line;  // as printed
        std::string Raw;   // as the JSON report keeps it
    } cases[] = {
        {dir.Write("crlf.bmp", crlfType), "Type: 2573; chrs->\\r\\n", "Type: 2573; chrs->\r\n"},
        {dir.Write("text.png", png), "two\\nlines\\x00nul\\ttab", "two\nlines"},
    };
    for (const auto& c : cases) {
        const TCliRun text = RunCli({"info", "--yes", c.File});
        const std::vector<std::string> lines = Lines(text.Out);
        const auto found = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(c.Line) != std::string::npos;
        });
        EXPECT_NE(found, lines.end()) << text.Out;
        for (const std::string& line : lines) {
            EXPECT_EQ(line.find('\r'), std::string::npos) << c.File << ": " << line;
        }
        // The JSON report keeps the bytes as they are, and text and JSON
        // still list the same number of log lines.
        const auto report = nlohmann::json::parse(RunCli({"info", "--json", "--yes", c.File}).Out);
        bool kept = false;
        for (const auto& line : report["log"]) {
            kept = kept || line["text"].get<std::string>().find(c.Raw) != std::string::npos;
        }
        EXPECT_TRUE(kept) << report["log"];
        const auto parameters = std::find(lines.begin(), lines.end(), "Parameters:");
        ASSERT_NE(parameters, lines.end()) << text.Out;
        // The log, one blank line, then the parameters.
        EXPECT_EQ(static_cast<std::size_t>(parameters - lines.begin() - 1), report["log"].size())
            << text.Out;
    }
}

TEST(CliInfoJson, MatchesTheTextReportEntryForEntry) {
    const TCliRun text = RunCli({"info", kPlainPng});
    const TCliRun json = RunCli({"info", "--json", kPlainPng});
    ASSERT_EQ(json.ExitStatus, 0) << json.Err;
    const auto report = nlohmann::json::parse(json.Out);
    EXPECT_EQ(report["file"], kPlainPng);
    EXPECT_EQ(report["outcome"], "complete");
    EXPECT_FALSE(report.contains("error"));
    EXPECT_EQ(report["questions"], nlohmann::json::array());

    std::string logText;
    for (const auto& line : report["log"]) {
        ASSERT_TRUE(line["em"].is_boolean());
        logText += line["text"].get<std::string>() + "\n";
    }
    EXPECT_EQ(text.Out.substr(0, logText.size()), logText);

    const auto& params = report["params"];
    ASSERT_GE(params.size(), 5u);
    EXPECT_EQ(params[0], nlohmann::json::parse(R"({"key": "Width", "kind": "real", "value": 32})"));
    EXPECT_TRUE(params[0]["value"].is_number());
    EXPECT_EQ(params[2],
              nlohmann::json::parse(R"({"key": "Bit Depth", "kind": "integer", "value": 8})"));
    EXPECT_EQ(params[4],
              nlohmann::json::parse(
                  R"({"key": "Colour Type Name", "kind": "string", "value": "Truecolour"})"));
}

TEST(CliInfoJson, KeysAreInTheDocumentedOrder) {
    const auto report = nlohmann::ordered_json::parse(RunCli({"info", "--json", kPlainPng}).Out);
    std::vector<std::string> keys;
    for (const auto& item : report.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"file", "outcome", "log", "questions", "params"}));
}

TEST(CliQuestions, FirstQuestionEndsTheLoadWithoutYes) {
    const TCliRun run = RunCli({"info", "--json", kBadSignaturePng});
    EXPECT_EQ(run.ExitStatus, 3);
    const auto report = nlohmann::json::parse(run.Out);
    EXPECT_EQ(report["outcome"], "refused");
    ASSERT_EQ(report["questions"].size(), 1u);
    const auto& question = report["questions"][0];
    EXPECT_EQ(question["code_position"], "LoadPNG");
    EXPECT_EQ(question["can_proceed"], true);
    EXPECT_EQ(question["answer"], false);
    const std::string message = question["message"];
    EXPECT_NE(run.Err.find(message), std::string::npos) << run.Err;
    // Where the reader asked is for info, not for the person reading the line.
    EXPECT_EQ(run.Err.find("LoadPNG"), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find(kBadSignaturePng), std::string::npos) << run.Err;
}

TEST(CliQuestions, YesAnswersEveryQuestionAndTheLoadGoesOn) {
    const TCliRun run = RunCli({"info", "--json", "--yes", kBadSignaturePng});
    EXPECT_EQ(run.ExitStatus, 0) << run.Err;
    const auto report = nlohmann::json::parse(run.Out);
    EXPECT_EQ(report["outcome"], "complete");
    ASSERT_FALSE(report["questions"].empty());
    for (const auto& question : report["questions"]) {
        EXPECT_EQ(question["answer"], question["can_proceed"]) << question;
        // Every question answered is still reported.
        EXPECT_NE(run.Err.find(question["message"].get<std::string>()), std::string::npos);
    }
    EXPECT_FALSE(report["log"].empty());
}

TEST(CliQuestions, EverySubcommandTakesYes) {
    EXPECT_EQ(RunCli({"analyze", kBadSignaturePng}).ExitStatus, 3);
    EXPECT_EQ(RunCli({"count", kBadSignaturePng, "#000000"}).ExitStatus, 3);
    EXPECT_EQ(RunCli({"info", kBadSignaturePng}).ExitStatus, 3);
    // Walk only, the map stays empty.
    EXPECT_EQ(RunCli({"analyze", "--yes", "--png-pixels", "off", kBadSignaturePng}).Out,
              "Numer of distinct colours: 0\n\n");
    EXPECT_EQ(RunCli({"count", "-y", "--png-pixels", "off", kBadSignaturePng, "#000000"}).Out,
              "Count of #000000: 0\n");
    EXPECT_EQ(RunCli({"info", "--yes", kBadSignaturePng}).ExitStatus, 0);
    // With the pixels decoded, a yes to the walk cannot make the signature
    // right: the decoding says so.
    const TCliRun decoded = RunCli({"analyze", "--yes", kBadSignaturePng});
    EXPECT_EQ(decoded.ExitStatus, 5);
    EXPECT_EQ(decoded.Out, "");
    EXPECT_NE(decoded.Err.find("does not begin with the PNG signature"), std::string::npos)
        << decoded.Err;
}

}  // namespace
}  // namespace tintora::cli_test
