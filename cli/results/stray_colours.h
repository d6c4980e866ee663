#pragma once
// The colours of a picture outside an allowed set, each with its pixel
// count, its first pixel in a row-by-row walk from the top row, and the
// smallest box that holds all its pixels.
#include <cstdint>
#include <vector>

#include "cli/results/allowed_colours.h"
#include "common/pixmap.h"

namespace tintora::cli {

struct TStrayColour {
    TPixel Colour;  // the first pixel word met of it
    std::uint32_t Count;
    std::uint32_t X;
    std::uint32_t Y;  // row 0 at the top
    // The bounding box, inclusive: X0 <= x <= X1 and Y0 <= y <= Y1 for
    // every pixel of the colour (Y0 is Y, as the walk goes row by row).
    std::uint32_t X0;
    std::uint32_t Y0;
    std::uint32_t X1;
    std::uint32_t Y1;
    friend bool operator==(const TStrayColour&, const TStrayColour&) = default;
};

// In order of first appearance.
std::vector<TStrayColour> FindStrayColours(const TPixmap& map, const TAllowedColours& allowed);

}  // namespace tintora::cli
