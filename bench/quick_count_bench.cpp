// The quick colour count per pixel on a 12-megapixel map: one pass, one
// comparison per pixel, no allocation. The figure to read is ns_per_pixel.
#include <benchmark/benchmark.h>

#include "analysis/colour_tally.h"
#include "bench/test_images.h"

namespace tintora::bench {
namespace {

const TPixmap& Plasma() {
    static const TPixmap map = PlasmaMap(4000, 3000, 1, 0.69f);
    return map;
}

void BM_CountColourPlasma(benchmark::State& state) {
    const TPixmap& map = Plasma();
    const TPixel target = map[1500][2000];
    std::uint32_t count = 0;
    for (auto _ : state) {
        count = CountColour(map, target);
        benchmark::DoNotOptimize(count);
    }
    const double pixels = 4000.0 * 3000.0;
    state.counters["ns_per_pixel"] = benchmark::Counter(
        pixels * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["found"] = count;
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pixels));
}

BENCHMARK(BM_CountColourPlasma)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace
}  // namespace tintora::bench
