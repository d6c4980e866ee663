// Arbitrary bytes read as a small pixel map and a row to stop at: every way
// to tally it (one pass, red buckets on 1, 2 and 3 threads, the size-picked
// one), the distinct count, and the window's row walk stopped at that row
// on one thread and two, each held to the plain first-appearance tally.
// A difference is a finding: the target stops the run.
//
// The bytes: width - 1 (low six bits; the top two pick the threads of the
// distinct count), the row to stop at, the number of palette colours - 1
// (low four bits), that many 32-bit palette words, then one byte per pixel:
// the palette colour (low four bits, modulo the count), with the alpha byte
// inverted when the top bit is set, so that one colour comes under several
// pixel words. A palette keeps colours few and runs common; the palette
// words pick where they fall among the red buckets.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "analysis/colour_tally.h"
#include "analysis/row_walk_tally.h"

namespace {

using tintora::TColourCount;
using tintora::TPixel;
using tintora::TPixmap;

std::vector<TColourCount> ReferenceTally(const TPixmap& map, std::size_t rows) {
    std::vector<TColourCount> entries;
    std::unordered_map<TPixel, std::size_t> index;
    for (std::size_t y = 0; y < rows; ++y) {
        for (const TPixel p : map[y]) {
            const auto [it, added] = index.emplace(p & 0xFFFFFFu, entries.size());
            if (added) entries.push_back({p, 0});
            ++entries[it->second].Count;
        }
    }
    return entries;
}

void Expect(bool same, const char* what, std::size_t detail) {
    if (same) return;
    std::fprintf(stderr, "tally_fuzz: %s (%zu) differs from the reference\n", what, detail);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const std::size_t width = 1 + (data[0] & 63u);
    const std::size_t stopAt = data[1];
    const std::size_t colours = 1 + (data[2] & 15u);
    std::size_t at = 3;
    std::vector<TPixel> palette(colours);
    for (TPixel& colour : palette) {
        colour = 0;
        for (int b = 0; b < 4 && at < size; ++b) colour |= TPixel{data[at++]} << (8 * b);
    }
    const std::size_t height = (size - at) / width;
    TPixmap map(height, tintora::TPixelRow(width));
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint8_t pick = data[at++];
            const TPixel colour = palette[(pick & 15u) % colours];
            map[y][x] = (pick & 0x80u) != 0 ? colour ^ 0xFF000000u : colour;
        }
    }

    using tintora::TTallyMethod;
    const std::vector<TColourCount> whole = ReferenceTally(map, height);
    for (const unsigned threads : {1u, 2u, 3u}) {
        Expect(tintora::TallyColours(map, threads, {}, TTallyMethod::RedBuckets) == whole,
               "red-bucket tally, threads", threads);
    }
    // Each band's count reads a whole 2 MiB bitset, whatever the map: one
    // thread count per input keeps the pace up.
    const unsigned countThreads = 1 + (data[0] >> 6) % 3u;
    Expect(
        tintora::CountDistinctColours(map, countThreads, TTallyMethod::RedBuckets) == whole.size(),
        "red-bucket distinct count, threads", countThreads);
    Expect(tintora::TallyColours(map, 1, {}, TTallyMethod::OnePass) == whole, "one-pass tally", 0);
    Expect(tintora::CountDistinctColours(map, 1, TTallyMethod::OnePass) == whole.size(),
           "one-pass distinct count", 0);
    Expect(tintora::TallyColours(map) == whole, "tally by size", 0);

    const std::size_t rows = std::min(stopAt, height);
    const std::vector<TColourCount> walked = ReferenceTally(map, rows);
    for (const unsigned threads : {1u, 2u}) {
        tintora::TRowWalkTally walk(map);
        for (std::size_t y = 0; y < stopAt; ++y) walk.WalkRow();
        Expect(walk.RowsWalked() == rows, "rows walked", walk.RowsWalked());
        Expect(walk.Entries(threads) == walked, "row walk, threads", threads);
    }
    return 0;
}
