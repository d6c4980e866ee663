#pragma once
// A palette of K colours that stands for a tally, chosen the same way on
// every run and machine (docs/near.md):
// 1. Wu's greedy variance splits, on the tally's own colours in OKLab: the
//    box of colours with the largest count-weighted squared error is cut
//    across one axis, at the place that leaves the least error in the two
//    halves (among 256 even places per axis), until there are K boxes;
// 2. count-weighted k-means (Lloyd's rounds) in OKLab from the boxes'
//    means, at most kPaletteRounds rounds, ending early at a round that
//    moves no colour to another centre (whose result is then what more
//    rounds would give);
// 3. the centres as 8-bit sRGB colours; each colour of the tally counts
//    towards its nearest palette colour (ΔE_OK), ties to the earlier.
// A tally of at most K colours is its own palette.
#include <cstdint>
#include <span>
#include <vector>

#include "analysis/colour_count.h"

namespace tintora::near {

inline constexpr unsigned kPaletteRounds = 8;
inline constexpr unsigned kMostPaletteColours = 256;

struct TPaletteOptions {
    unsigned Colours = 16;  // K, 1 to kMostPaletteColours
    // Threads of the k-means rounds; the palette is the same for any.
    unsigned Threads = 1;
};

struct TPaletteColour {
    TPixel Colour = 0;       // 0xFFRRGGBB
    std::uint64_t Count = 0;  // pixels nearest to it
};

struct TPalette {
    // Most pixels first, ties by value; fewer than K when the tally has
    // fewer colours, or when two centres come to the same 8-bit colour.
    std::vector<TPaletteColour> Colours;
    std::uint64_t TotalPixels = 0;
    // The count-weighted mean distance (ΔE_OK × 100) of the pixels' colours
    // to their palette colour.
    double MeanError = 0;
    unsigned Rounds = 0;  // k-means rounds run
};

TPalette ChoosePalette(std::span<const TColourTotal> entries, const TPaletteOptions& options);

}  // namespace tintora::near
