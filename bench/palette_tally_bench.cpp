// A palette mask of 512 x 512 tallied the two ways a palette PNG can be:
// its rows of indices turned into pixel words in a fresh map (what the
// decoder writes for the map path) and that map tallied, against the rows
// of indices handed to the index tally as stored, 8-bit and packed 4-bit.
// Masks of label regions with strays on their edges, and indices in random
// order, the index tally's worst case. The figure to read is ns_per_pixel.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "analysis/colour_tally.h"
#include "analysis/index_tally.h"

namespace tintora::bench {
namespace {

constexpr std::uint32_t kSide = 512;

struct TMask {
    std::vector<std::uint8_t> Indices;  // kSide x kSide, row by row
    TIndexPalette Palette;
};

// Five regions split by slanting edges, a stray on a third of the edge
// pixels; or every index at random.
TMask MakeMask(bool random) {
    TMask mask;
    mask.Indices.resize(std::size_t{kSide} * kSide);
    std::mt19937 rng(29);
    const double edges[4] = {90, 200, 310, 420};
    const double slopes[4] = {0.3, -0.2, 0.1, -0.35};
    for (std::uint32_t y = 0; y < kSide; ++y) {
        for (std::uint32_t x = 0; x < kSide; ++x) {
            int region = 0;
            for (int e = 0; e < 4; ++e) region += x > edges[e] + slopes[e] * (y - kSide / 2.0);
            mask.Indices[std::size_t{y} * kSide + x] =
                random ? static_cast<std::uint8_t>(rng() % 9) : static_cast<std::uint8_t>(region);
        }
        for (std::uint32_t x = 1; x < kSide && !random; ++x) {
            std::uint8_t* row = &mask.Indices[std::size_t{y} * kSide];
            if (row[x] != row[x - 1] && rng() % 3 == 0) row[x] = 8;
        }
    }
    for (int i = 0; i < 256; ++i) {
        mask.Palette.Words[i] = MakePixel(static_cast<std::uint8_t>(i * 37),
                                          static_cast<std::uint8_t>(i * 11), 200, 255);
    }
    return mask;
}

const TMask& Regions() {
    static const TMask mask = MakeMask(false);
    return mask;
}
const TMask& Noise() {
    static const TMask mask = MakeMask(true);
    return mask;
}

void PerPixel(benchmark::State& state, std::size_t distinct) {
    const double pixels = double{kSide} * kSide;
    state.counters["ns_per_pixel"] = benchmark::Counter(
        pixels * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["colours"] = static_cast<double>(distinct);
}

void ByMap(benchmark::State& state, const TMask& mask) {
    std::size_t distinct = 0;
    for (auto _ : state) {
        TPixmap map(kSide, TPixelRow(kSide));
        TPixel* words = map.data();
        for (std::size_t i = 0; i < mask.Indices.size(); ++i) {
            words[i] = mask.Palette.Words[mask.Indices[i]];
        }
        const std::vector<TColourCount> tally = TallyColours(map, 1);
        distinct = tally.size();
        benchmark::DoNotOptimize(tally.data());
    }
    PerPixel(state, distinct);
}

void ByIndex(benchmark::State& state, const TMask& mask, std::uint8_t bits) {
    // The rows as a PNG stores them, packed at the depth.
    const std::size_t rowBytes = (std::size_t{kSide} * bits + 7) / 8;
    std::vector<std::uint8_t> rows(rowBytes * kSide, 0);
    for (std::size_t i = 0; i < mask.Indices.size(); ++i) {
        const std::size_t y = i / kSide;
        const std::size_t bit = (i % kSide) * bits;
        rows[y * rowBytes + bit / 8] |= static_cast<std::uint8_t>(
            (mask.Indices[i] & ((1u << bits) - 1)) << (8 - bits - bit % 8));
    }
    TIndexPalette palette = mask.Palette;
    palette.Bits = bits;
    std::size_t distinct = 0;
    for (auto _ : state) {
        TIndexTally tally;
        tally.TakesIndices(kSide, kSide);
        tally.TakePalette(palette);
        for (std::uint32_t y = 0; y < kSide; ++y) {
            tally.TakeIndices(y, 0, &rows[y * rowBytes], kSide);
        }
        const std::vector<TColourCount> entries = tally.Entries();
        distinct = entries.size();
        benchmark::DoNotOptimize(entries.data());
    }
    PerPixel(state, distinct);
}

void BM_RegionsByMap(benchmark::State& state) { ByMap(state, Regions()); }
void BM_RegionsByIndex8(benchmark::State& state) { ByIndex(state, Regions(), 8); }
void BM_RegionsByIndex4(benchmark::State& state) { ByIndex(state, Regions(), 4); }
void BM_NoiseByMap(benchmark::State& state) { ByMap(state, Noise()); }
void BM_NoiseByIndex8(benchmark::State& state) { ByIndex(state, Noise(), 8); }
void BM_NoiseByIndex4(benchmark::State& state) { ByIndex(state, Noise(), 4); }

BENCHMARK(BM_RegionsByMap)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_RegionsByIndex8)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_RegionsByIndex4)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_NoiseByMap)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_NoiseByIndex8)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_NoiseByIndex4)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace tintora::bench
