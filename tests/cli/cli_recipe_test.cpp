// The README's recipe for many machines, run on this one: the tool's own
// list of the set cut into contiguous shards, the map step on each shard
// (through GNU parallel when it is installed, else a plain loop), the
// reduce step over the shards' results, compared with one run over the set.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/cli/bmp_fixture.h"
#include "tests/cli/cli_runner.h"
#include "tests/cli/png_fixture.h"
#include "tests/cli/shell_runner.h"
#include "tests/cli/test_colours.h"

namespace tintora::cli_test {
namespace {

namespace fs = std::filesystem;

// The map step never stops the others and never leaves a result of no
// bytes: a shard with no file (or whose files all fail) writes a result that
// merge takes, and the step's status is kept beside it.
const char* const kMapWithParallel =
    "parallel --will-cite --sshlogin : --workdir \"$PWD\" "
    "'\"$TINTORA\" analyze --merge --allow-empty --format json -0 --files-from {} > {}.json; "
    "echo $? > {}.status' ::: shard-0?";
const char* const kMapWithLoop =
    "for shard in shard-0?; do "
    "\"$TINTORA\" analyze --merge --allow-empty --format json -0 --files-from \"$shard\" "
    "> \"$shard.json\"; echo $? > \"$shard.status\"; done";

std::vector<const char*> Maps() {
    std::vector<const char*> maps{kMapWithLoop};
    if (std::system("command -v parallel >/dev/null 2>&1") == 0) maps.push_back(kMapWithParallel);
    return maps;
}

// The list is the tool's own choice of files; contiguous shards merged in
// order give the single run byte for byte, in every shape.
std::string Prepare(const TScratchDir& dir, int shards) {
    return "cd " + ShellQuoted(dir.Path().string()) +
           " && rm -f shard-* && \"$TINTORA\" list -0 -r frames > all.list && split -n l/" +
           std::to_string(shards) + " -t '\\0' -d all.list shard-";
}

TEST(CliRecipe, ShardsMergedGiveTheSingleRun) {
    TScratchDir dir;
    fs::create_directories(dir.Path() / "frames/b");
    const char* const names[] = {"frames/a 1.bmp",    "frames/-a2.png", "frames/b/new\nline.bmp",
                                 "frames/b/\xfe.png", "frames/c.bmp",   "frames/d.png",
                                 "frames/e.bmp",      "frames/f.png",   "frames/g.bmp"};
    std::uint32_t shade = 0;
    for (const char* name : names) {
        const TPixel mine = 0xFF000000u | (shade += 0x101010u);
        const std::vector<std::vector<TPixel>> rows = {{0xFF000000u, mine}, {mine, 0xFFFFFFFFu}};
        const std::string file = name;
        dir.Write(file, file.ends_with(".png") ? Png24(rows) : Bmp24(rows));
    }
    const std::string reduce =
        "\"$TINTORA\" merge shard-0?.json > merged.txt && "
        "\"$TINTORA\" analyze --merge -r frames > single.txt && "
        "ls shard-0?.json | wc -l && cmp merged.txt single.txt && cat merged.txt";
    for (const char* map : Maps()) {
        const TCliRun run = RunShell(Prepare(dir, 3) + " && " + map + " && " + reduce);
        EXPECT_EQ(run.ExitStatus, 0) << map << "\n" << run.Err;
        // Three shards, and the set's 9 own colours, black and white.
        EXPECT_EQ(run.Out.rfind("3\nNumer of distinct colours: 11\n\n(0, 0, 0): 9\n", 0), 0u)
            << map << "\n"
            << run.Out;
    }
}

// A real folder: notes and tables beside the pictures, a broken picture, a
// link to a picture inside the set and one to a picture outside it, and
// fewer pictures than shards. The merged result, failures and all, is the
// single run's, and so is its status.
TEST(CliRecipe, ARealFolderWithFewerFilesThanShards) {
    TScratchDir dir;
    fs::create_directories(dir.Path() / "frames/b");
    dir.Write("frames/a.bmp", Bmp24({{kRed, kGreen}}));
    dir.Write("frames/b/c.png", Png24({{kBlue}}));
    dir.Write("frames/README.txt", "labels: red, green, blue\n");
    dir.Write("frames/labels.csv", "name,class\na,1\n");
    dir.Write("frames/broken.png", Png24({{kRed}}).substr(0, 40));
    dir.Write("outside.bmp", Bmp24({{kWhite}}));
    fs::create_symlink(dir.Path() / "frames/a.bmp", dir.Path() / "frames/b/again.bmp");
    fs::create_symlink(dir.Path() / "outside.bmp", dir.Path() / "frames/outside-link.bmp");
    const std::string reduce =
        "\"$TINTORA\" merge --format json shard-0?.json > merged.json; echo merge $?; "
        "\"$TINTORA\" analyze --merge --format json -r frames > single.json; echo single $?; "
        "cat shard-0?.status | sort | uniq -c | tr -s ' '; "
        "find . -name 'shard-0?.json' -empty | wc -l; cmp merged.json single.json && echo same";
    for (const char* map : Maps()) {
        const TCliRun run = RunShell(Prepare(dir, 8) + " && " + map + " && " + reduce);
        // The broken picture is refused by the reader (3) in both runs; the
        // shards without it, empty ones included, end with 0; no result is
        // empty, and both results name the broken file.
        EXPECT_NE(run.Out.find("merge 3\nsingle 3\n"), std::string::npos) << map << run.Out;
        EXPECT_NE(run.Out.find(" 7 0\n 1 3\n0\nsame\n"), std::string::npos) << map << run.Out;
        EXPECT_NE(ReadWholeFile(dir.Path() / "merged.json")
                      .find("\"failed\": [{\"file\": "
                            "\"frames/broken.png\""),
                  std::string::npos);
        // The link to a picture of the set counts it once; the one leading
        // out of the set counts its picture.
        EXPECT_NE(ReadWholeFile(dir.Path() / "all.list").find("frames/outside-link.bmp"),
                  std::string::npos);
        EXPECT_EQ(ReadWholeFile(dir.Path() / "all.list").find("again.bmp"), std::string::npos);
    }
}

}  // namespace
}  // namespace tintora::cli_test
