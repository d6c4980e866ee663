// Grouping of a tally by each metric and mode, on a cube of 262,144
// colours: the radius of 2 a user asks for most, and one so wide that
// every colour shares a cell of the grid, where a pass over a cell's pairs
// would be quadratic in the colours.
#include <benchmark/benchmark.h>

#include <vector>

#include "analysis/near/colour_groups.h"

namespace {

using namespace tintora;
using namespace tintora::near;

const std::vector<TColourTotal>& Cube() {
    static const std::vector<TColourTotal> entries = [] {
        std::vector<TColourTotal> made;
        for (int r = 0; r < 256; r += 4) {
            for (int g = 0; g < 256; g += 4) {
                for (int b = 0; b < 256; b += 4) {
                    made.emplace_back(MakePixel(static_cast<std::uint8_t>(r),
                                                static_cast<std::uint8_t>(g),
                                                static_cast<std::uint8_t>(b), 255),
                                      1 + (r + g + b) % 3);
                }
            }
        }
        return made;
    }();
    return entries;
}

void Group(benchmark::State& state, TColourMetric metric, double radius, TGroupMode mode) {
    for (auto _ : state) {
        const TColourGroups groups = GroupColours(Cube(), TGroupOptions{metric, radius, mode, 2});
        benchmark::DoNotOptimize(groups.Groups.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(Cube().size()));
}

BENCHMARK_CAPTURE(Group, oklab_2_leader, TColourMetric::OkLab, 2, TGroupMode::Leader)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Group, oklab_2_linkage, TColourMetric::OkLab, 2, TGroupMode::Linkage)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Group, ciede2000_1000_linkage, TColourMetric::Ciede2000, 1000,
                  TGroupMode::Linkage)
    ->Unit(benchmark::kMillisecond);

}  // namespace
