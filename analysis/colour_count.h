#pragma once
// One entry of a tally: a colour, as the first pixel word met of it, and
// the number of its pixels.
#include <cstdint>

#include "common/pixmap.h"

namespace tintora {

struct TColourCount {
    // Left unset: a list of millions of entries is sized before each entry
    // is written once, and clearing it first would cost a pass of its own.
    TColourCount() {}
    constexpr TColourCount(TPixel colour, std::uint32_t count) : Colour(colour), Count(count) {}
    TPixel Colour;
    std::uint32_t Count;
    friend bool operator==(const TColourCount&, const TColourCount&) = default;
};

// An entry of a tally summed over many files: a set of frames easily holds
// more than 2^32 pixels of one colour, which one picture never does.
struct TColourTotal {
    TColourTotal() {}
    constexpr TColourTotal(TPixel colour, std::uint64_t count) : Colour(colour), Count(count) {}
    TPixel Colour;
    std::uint64_t Count;
    friend bool operator==(const TColourTotal&, const TColourTotal&) = default;
};

}  // namespace tintora
