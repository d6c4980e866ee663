#pragma once
// The tally of a small picture in one pass on the calling thread, with a
// hash table sized by the picture: the plain first-appearance tally, made
// quick. A picture of a few thousand pixels then costs kilobytes of memory
// that the thread had already used for the picture before, where the
// red-bucket tally (colour_tally.cpp) asks the kernel for megabytes of fresh
// pages per call whatever the picture's size. See docs/tally.md.
#include <cstddef>
#include <vector>

#include "analysis/colour_count.h"

namespace tintora {

// The entries of pixels[0 .. count), in order of first appearance, each with
// the first pixel word met of its colour; count must stay below 2^31.
std::vector<TColourCount> OnePassTally(const TPixel* pixels, std::size_t count);

// The number of distinct colours alone.
std::size_t OnePassDistinctCount(const TPixel* pixels, std::size_t count);

}  // namespace tintora
