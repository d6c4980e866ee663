#pragma once
// The colours of a picture outside an allowed set, each with its pixel
// count and its first pixel in a row-by-row walk from the top row.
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
    friend bool operator==(const TStrayColour&, const TStrayColour&) = default;
};

// In order of first appearance.
std::vector<TStrayColour> FindStrayColours(const TPixmap& map, const TAllowedColours& allowed);

}  // namespace tintora::cli
