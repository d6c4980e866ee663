// The README's worked example of the Masks section (check, overlay, snap,
// check), run as it stands over a copy of samples/masks: every line it
// shows is what the tool prints.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "tests/cli/cli_runner.h"
#include "tests/cli/mask_fixture.h"
#include "tests/cli/shell_runner.h"

namespace tintora::cli_test {
namespace {

namespace fs = std::filesystem;

struct TExample {
    std::string Script;    // the "$ " lines, one after another
    std::string Expected;  // every other line
};

// The console block after the comment that names this test.
TExample ReadmeExample() {
    std::istringstream readme(ReadWholeFile(fs::path(TINTORA_SOURCE_DIR) / "README.md"));
    TExample example;
    bool marked = false;
    bool inside = false;
    for (std::string line; std::getline(readme, line);) {
        if (!marked) {
            marked = line.find("cli_masks_example_test.cpp runs this block") != std::string::npos;
        } else if (!inside) {
            inside = line == "```console";
        } else if (line == "```") {
            break;
        } else if (line.starts_with("$ ")) {
            example.Script += line.substr(2) + "\n";
        } else {
            example.Expected += line + "\n";
        }
    }
    return example;
}

TEST(CliMasksExample, TheReadmeShowsWhatTheToolPrints) {
    const TExample example = ReadmeExample();
    ASSERT_FALSE(example.Script.empty()) << "no example block found in README.md";
    TScratchDir dir;
    const fs::path masks = dir.Path() / "masks";
    fs::copy(fs::path(TINTORA_SOURCE_DIR) / "samples/masks", masks);
    fs::create_directory(dir.Path() / "bin");
    fs::create_symlink(TINTORA_CLI, dir.Path() / "bin/tintora-cli");
    const TCliRun run =
        RunShell("PATH=" + ShellQuoted((dir.Path() / "bin").string()) + ":\"$PATH\"; cd " +
                 ShellQuoted(masks.string()) + " && { " + example.Script + "} 2>&1");
    EXPECT_EQ(run.Out, example.Expected);
    EXPECT_EQ(FilesUnder(masks / "overlays"),
              (std::vector<std::string>{"0002.overlay.png", "0003.overlay.png"}));
    EXPECT_EQ(FilesUnder(masks / "fixed"),
              (std::vector<std::string>{"0001.png", "0002.png", "0003.png"}));
}

}  // namespace
}  // namespace tintora::cli_test
