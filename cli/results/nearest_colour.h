#pragma once
// The allowed colour nearest to a colour: by squared Euclidean distance in
// red, green and blue, in exact integers; of colours equally near, the one
// listed first in the palette. Only colours within a reach count.
//
// The colours are filed in a grid of cubic cells (8 to 64 a side, finer for
// larger palettes). A search looks at the cells around the colour's own in
// rings of growing Chebyshev distance k; a cell of ring k >= 1 lies at
// least w (k - 1) + 1 away along some axis (w: a cell's width), so the
// search ends at the first ring whose bound passes the reach or the best
// distance found. Rings at exactly the best distance are still searched,
// for a tie listed earlier.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/pixmap.h"

namespace tintora::cli {

class TNearestColours {
public:
    // Red, green and blue of each (alpha is not looked at), in the order
    // listed; a colour listed twice counts where it was listed first.
    explicit TNearestColours(const std::vector<TPixel>& listed);

    struct TMatch {
        TPixel Colour;  // 0x00RRGGBB
        std::uint32_t SquaredDistance;
    };
    // The nearest colour at a squared distance of at most reach, if any.
    std::optional<TMatch> Find(TPixel colour, std::uint32_t reach) const;

private:
    unsigned axisBits_ = 3;
    std::vector<TPixel> listed_;             // distinct, in listing order
    std::vector<std::uint32_t> cellStarts_;  // into members_, one past the last cell too
    std::vector<std::uint32_t> members_;     // indexes into listed_, by cell, then listing order
};

// The squared distance of every colour of the cube from every other, at most.
inline constexpr std::uint32_t kWholeCubeReach = 3 * 255 * 255;

// --max-distance D: a decimal number of at least 0 with at most 6 decimals
// ("40", "12.5"), as the squared reach it allows: the largest whole s with
// s <= D * D, worked out exactly; any D past the cube's diagonal reaches it
// all. Nothing for text that is no such number.
std::optional<std::uint32_t> SquaredReachOf(const std::string& text);

}  // namespace tintora::cli
