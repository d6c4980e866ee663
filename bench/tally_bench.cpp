// The colour tally per pixel on 12-megapixel maps: millions of colours
// (smooth plasma, and the same number of colours in random order), a few
// thousand, a handful in random order, and flat areas; the distinct count
// alone; and the memo text of 2.5 million entries. The figure to read is
// ns_per_pixel (or ns_per_entry for the text). Then small pictures, by each
// method.
#include <benchmark/benchmark.h>

#include "analysis/colour_tally.h"
#include "bench/test_images.h"

namespace tintora::bench {
namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

const TPixmap& PlasmaMillions() {
    static const TPixmap map = PlasmaMap(kWidth, kHeight, 1, 0.69f);  // about 2.5 million colours
    return map;
}
const TPixmap& RandomMillions() {
    static const TPixmap map = RandomColourMap(kWidth, kHeight, 2'500'000, 2);
    return map;
}
const TPixmap& PhotoThousands() {
    static const TPixmap map = PlasmaMap(kWidth, kHeight, 1, 0.6f, 28);  // about 4000 colours
    return map;
}
const TPixmap& RandomHandful() {
    static const TPixmap map = RandomColourMap(kWidth, kHeight, 6, 3);
    return map;
}
const TPixmap& FlatHandful() {
    static TPixmap map = [] {
        TPixmap m;
        CreateFilledPixmap(kHeight, kWidth, 0xFF204060, m);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                if ((x / 500 + y / 500) % 3 == 1) m[y][x] = 0xFFC0A080;
                if ((x / 500 + y / 500) % 3 == 2) m[y][x] = 0xFF10E010;
            }
        }
        return m;
    }();
    return map;
}

void PerPixel(benchmark::State& state, const TPixmap& map, std::size_t distinct) {
    const double pixels = static_cast<double>(map.size()) * static_cast<double>(map[0].size());
    state.counters["ns_per_pixel"] = benchmark::Counter(
        pixels * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["colours"] = static_cast<double>(distinct);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pixels));
}

void RunTally(benchmark::State& state, const TPixmap& map) {
    std::size_t distinct = 0;
    for (auto _ : state) {
        std::vector<TColourCount> tally = TallyColours(map);
        distinct = tally.size();
        benchmark::DoNotOptimize(tally.data());
    }
    PerPixel(state, map, distinct);
}

void BM_TallyPlasmaMillions(benchmark::State& state) { RunTally(state, PlasmaMillions()); }
void BM_TallyRandomMillions(benchmark::State& state) { RunTally(state, RandomMillions()); }
void BM_TallyPhotoThousands(benchmark::State& state) { RunTally(state, PhotoThousands()); }
void BM_TallyRandomHandful(benchmark::State& state) { RunTally(state, RandomHandful()); }
void BM_TallyFlatHandful(benchmark::State& state) { RunTally(state, FlatHandful()); }

// The distinct count alone, as analyze --top 0 makes it.
void RunCount(benchmark::State& state, const TPixmap& map) {
    std::size_t distinct = 0;
    for (auto _ : state) {
        distinct = CountDistinctColours(map);
        benchmark::DoNotOptimize(distinct);
    }
    PerPixel(state, map, distinct);
}
void BM_CountPlasmaMillions(benchmark::State& state) { RunCount(state, PlasmaMillions()); }
void BM_CountRandomHandful(benchmark::State& state) { RunCount(state, RandomHandful()); }

void BM_AnalysisTextMillions(benchmark::State& state) {
    const std::vector<TColourCount> tally = TallyColours(PlasmaMillions());
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = AnalysisText(tally);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["ns_per_entry"] = benchmark::Counter(
        static_cast<double>(tally.size()) * 1e-9,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["entries"] = static_cast<double>(tally.size());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

// Pictures from a tile to a megapixel, each method at each size (the map's
// side is the argument, height three quarters of it): BySize switches to the
// red buckets below the size where the two cross (CPU time; the red buckets
// use two threads).
void SmallTally(benchmark::State& state, TTallyMethod method, bool countOnly) {
    const int width = static_cast<int>(state.range(0));
    const TPixmap map = PlasmaMap(width, width * 3 / 4, 1, 0.69f);
    for (auto _ : state) {
        if (countOnly) {
            benchmark::DoNotOptimize(CountDistinctColours(map, 2, method));
        } else {
            std::vector<TColourCount> tally = TallyColours(map, 2, {}, method);
            benchmark::DoNotOptimize(tally.data());
        }
    }
}
// A tile, kOnePassPixels (296 x 222), four times and sixteen times that.
void SmallSizes(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMicrosecond)->Arg(64)->Arg(296)->Arg(592)->Arg(1184);
}
void BM_SmallOnePass(benchmark::State& state) { SmallTally(state, TTallyMethod::OnePass, false); }
void BM_SmallRedBuckets(benchmark::State& state) {
    SmallTally(state, TTallyMethod::RedBuckets, false);
}
void BM_SmallCountOnePass(benchmark::State& state) {
    SmallTally(state, TTallyMethod::OnePass, true);
}
void BM_SmallCountRedBuckets(benchmark::State& state) {
    SmallTally(state, TTallyMethod::RedBuckets, true);
}

BENCHMARK(BM_TallyPlasmaMillions)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
BENCHMARK(BM_TallyRandomMillions)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
BENCHMARK(BM_TallyPhotoThousands)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
BENCHMARK(BM_TallyRandomHandful)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
BENCHMARK(BM_TallyFlatHandful)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
BENCHMARK(BM_CountPlasmaMillions)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
BENCHMARK(BM_CountRandomHandful)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
BENCHMARK(BM_AnalysisTextMillions)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_SmallOnePass)->Apply(SmallSizes);
BENCHMARK(BM_SmallRedBuckets)->Apply(SmallSizes)->UseRealTime();
BENCHMARK(BM_SmallCountOnePass)->Apply(SmallSizes);
BENCHMARK(BM_SmallCountRedBuckets)->Apply(SmallSizes)->UseRealTime();

}  // namespace
}  // namespace tintora::bench
