// The README's recipe for many machines, run on this one: a sorted list of
// the set cut into contiguous shards, the map step on each shard (through
// GNU parallel when it is installed, else a plain loop), the reduce step
// over the shards' results, compared with one run over the whole list.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/cli/bmp_fixture.h"
#include "tests/cli/cli_runner.h"
#include "tests/cli/png_fixture.h"
#include "tests/cli/shell_runner.h"

namespace tintora::cli_test {
namespace {

namespace fs = std::filesystem;

const char* const kMapWithParallel =
    "parallel --will-cite --sshlogin : --workdir \"$PWD\" --halt now,fail=1 "
    "'\"$TINTORA\" analyze --merge --format json -0 --files-from {} > {}.json' ::: shard-0?";
const char* const kMapWithLoop =
    "for shard in shard-0?; do "
    "\"$TINTORA\" analyze --merge --format json -0 --files-from \"$shard\" > \"$shard.json\" "
    "|| exit 1; done";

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
    const std::string prepare = "cd " + ShellQuoted(dir.Path().string()) +
                                " && rm -f shard-* && find frames -type f -print0 | LC_ALL=C sort "
                                "-z > all.list && split -n l/3 -t '\\0' -d all.list shard-";
    const std::string reduce =
        "\"$TINTORA\" merge shard-0?.json > merged.txt && "
        "\"$TINTORA\" analyze --merge -0 --files-from all.list > single.txt && "
        "ls shard-0?.json | wc -l && cmp merged.txt single.txt && cat merged.txt";

    std::vector<const char*> maps{kMapWithLoop};
    if (std::system("command -v parallel >/dev/null 2>&1") == 0) maps.push_back(kMapWithParallel);
    for (const char* map : maps) {
        const TCliRun run = RunShell(prepare + " && " + map + " && " + reduce);
        EXPECT_EQ(run.ExitStatus, 0) << map << "\n" << run.Err;
        // Three shards, and the set's 9 own colours, black and white.
        EXPECT_EQ(run.Out.rfind("3\nNumer of distinct colours: 11\n\n(0, 0, 0): 9\n", 0), 0u)
            << map << "\n"
            << run.Out;
    }
}

}  // namespace
}  // namespace tintora::cli_test
