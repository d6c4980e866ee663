#pragma once
// What snap does to a picture: each stray colour becomes the allowed colour
// nearest to it (see TNearestColours) when that lies within reach, and is
// left as it is otherwise. Worked out once per stray colour, not per pixel.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "cli/results/allowed_colours.h"
#include "cli/results/nearest_colour.h"
#include "cli/results/stray_colours.h"

namespace tintora::cli {

struct TSnapPlan {
    // A stray's red, green and blue (0x00RRGGBB) to the allowed colour's.
    std::unordered_map<std::uint32_t, std::uint32_t> Into;
    std::uint64_t ChangedPixels = 0;
    // The strays out of reach, untouched: count, first pixel and box are
    // what check finds in the written picture, since no other pixel of
    // theirs is changed and every changed pixel is allowed.
    std::vector<TStrayColour> Left;
    std::uint64_t LeftPixels = 0;
};

// strays: a picture's, as FindStrayColours gives them.
TSnapPlan PlanSnap(const std::vector<TStrayColour>& strays, const TNearestColours& nearest,
                   std::uint32_t squaredReach);

// A pixel as snap writes it: an allowed pixel as it is, a stray in reach
// with the allowed colour's red, green and blue and its own alpha.
inline TPixel SnappedPixel(TPixel pixel, const TAllowedColours& allowed, const TSnapPlan& plan) {
    if (allowed.Allows(pixel)) return pixel;
    const auto at = plan.Into.find(pixel & 0x00FFFFFFu);
    return at == plan.Into.end() ? pixel : (pixel & 0xFF000000u) | at->second;
}

}  // namespace tintora::cli
