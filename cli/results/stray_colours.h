#pragma once
// The colours of a picture outside an allowed set, each with its pixel
// count, its first pixel in a row-by-row walk from the top row, and the
// smallest box that holds all its pixels.
#include <cstdint>
#include <vector>

#include "cli/results/allowed_colours.h"
#include "common/pixmap.h"
#include "common/wide_pixmap.h"

namespace tintora::cli {

// Word: an 8-bit pixel word, or a 16-bit one (--depth 16).
template <class Word>
struct TStrayColourOf {
    Word Colour;  // the first pixel word met of it
    std::uint32_t Count;
    std::uint32_t X;
    std::uint32_t Y;  // row 0 at the top
    // The bounding box, inclusive: X0 <= x <= X1 and Y0 <= y <= Y1 for
    // every pixel of the colour (Y0 is Y, as the walk goes row by row).
    std::uint32_t X0;
    std::uint32_t Y0;
    std::uint32_t X1;
    std::uint32_t Y1;
    friend bool operator==(const TStrayColourOf&, const TStrayColourOf&) = default;
};
using TStrayColour = TStrayColourOf<TPixel>;
using TWideStrayColour = TStrayColourOf<TWidePixel>;

// In order of first appearance. At depth 16, an 8-bit picture's pixels are
// checked at x 257.
std::vector<TStrayColour> FindStrayColours(const TPixmap& map, const TAllowedColours& allowed);
// A 16-bit picture's, against the colours allowed at depth 16.
std::vector<TWideStrayColour> FindStrayColours(const TWidePixmap& map,
                                               const TAllowedColours& allowed);

// 8-bit strays at x 257, in the same order.
std::vector<TWideStrayColour> WidenStrays(const std::vector<TStrayColour>& strays);

}  // namespace tintora::cli
