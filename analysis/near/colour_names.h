#pragma once
// The nearest named colour of a list, by OKLab distance (ΔE_OK × 100, as
// the oklab metric measures). The lists are compiled in from data/names/
// (CSS Color 4's keywords, X11's rgb.txt, the xkcd colour survey), each in
// its file's order; the tool reads no file for them.
//
// Lists hold several names for one colour (CSS's gray and grey, X11's
// "alice blue" and AliceBlue): all are kept, and the first in the file
// names the colour, as equal distances go to the name listed first.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "analysis/near/colour_spaces.h"

namespace tintora::near {

enum class TNameList : std::uint8_t { Css, X11, Xkcd };

struct TNamedColour {
    std::string_view Name;
    TPixel Colour;  // 0xRRGGBB
};

// A list's names in its file's order.
std::span<const TNamedColour> NamedColours(TNameList list);
// "css", "x11", "xkcd".
std::string_view NameListWord(TNameList list);

struct TNearestName {
    const TNamedColour* Named = nullptr;
    double Distance = 0;  // ΔE_OK × 100
    bool Exact = false;   // the same red, green and blue
};

// Finds the nearest name of one list; built once, asked many times.
class TColourNamer {
public:
    explicit TColourNamer(TNameList list);
    TNameList List() const { return list_; }
    TNearestName Nearest(TPixel colour) const;

private:
    struct TEntry {
        TColourPoint Point;   // OKLab × 100
        std::uint32_t Index;  // in the list's order
    };
    TNameList list_;
    std::span<const TNamedColour> names_;
    // By lightness, then by index: a search walks out from the colour's
    // lightness and stops where lightness alone is farther than the best.
    std::vector<TEntry> byLightness_;
};

}  // namespace tintora::near
