// `count` looks for the colour typed as RRGGBB by the rules of HexToInt and
// repeats the text exactly as typed.
#include <gtest/gtest.h>

#include "tests/cli/bmp_fixture.h"
#include "tests/cli/cli_runner.h"

namespace tintora::cli_test {
namespace {

struct TCountCase {
    std::string typed;
    int expected;
};

// One row in which every colour looked for below has a count of its own.
std::vector<TPixel> CountingRow() {
    std::vector<TPixel> row;
    const std::pair<TPixel, int> colours[] = {{0xFFFF0000, 3}, {0xFF0000FF, 1}, {0xFF000F80, 2},
                                              {0xFFF00000, 4}, {0xFFFF8000, 5}, {0xFF000000, 6}};
    for (const auto& [colour, times] : colours) row.insert(row.end(), times, colour);
    return row;
}

TEST(CliCount, TypedTextsAndTheColoursTheyLookFor) {
    TScratchDir dir;
    const std::string file = dir.Write("counting.bmp", Bmp24({CountingRow()}));
    const TCountCase cases[] = {
        {"#FF0000", 3},   {"FF0000", 3}, {"#ff0000", 3},
        {"#0000FF", 1},   {"#F80", 2},  // not widened to six digits: (0, 15, 128)
        {"#FF0000 ", 4},                // the space is a digit 0: (240, 0, 0)
        {"#12FF8000", 5},               // only the low 24 bits count
        {"", 6},          {"xyz", 6},    {"#123456", 0},
    };
    for (const TCountCase& c : cases) {
        const TCliRun run = RunCli({"count", file, c.typed});
        EXPECT_EQ(run.ExitStatus, 0) << run.Err;
        EXPECT_EQ(run.Out, "Count of " + c.typed + ": " + std::to_string(c.expected) + "\n");
    }
}

}  // namespace
}  // namespace tintora::cli_test
