#pragma once
// The steps of a palette (palette.h), over the colours' OKLab points and
// their pixel counts as weights, in the order the colours were given.
#include <cstdint>
#include <vector>

#include "analysis/near/colour_spaces.h"

namespace tintora::near {

struct TWeightedPoints {
    std::vector<TColourPoint> Points;
    std::vector<double> Weights;
};

// Wu's greedy variance splits: the means of up to `colours` boxes.
std::vector<TColourPoint> VarianceSplitCentres(const TWeightedPoints& points, unsigned colours);

// Lloyd's rounds from the centres given, at most `rounds`, ending early at
// a round that moves no point to another centre; the rounds run.
unsigned LloydRounds(const TWeightedPoints& points, std::vector<TColourPoint>& centres,
                     unsigned rounds, unsigned threads);

// For each point its nearest centre (squared distance; the first of equal
// ones), in slices on up to `threads` threads.
std::vector<std::uint32_t> NearestCentres(const std::vector<TColourPoint>& points,
                                          const std::vector<TColourPoint>& centres,
                                          unsigned threads);

}  // namespace tintora::near
