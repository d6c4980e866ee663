#include "cli/results/stray_colours.h"

#include <unordered_map>

namespace tintora::cli {

std::vector<TStrayColour> FindStrayColours(const TPixmap& map, const TAllowedColours& allowed) {
    std::vector<TStrayColour> strays;
    // Most pixels of a dataset that keeps to its palette pass the bit test
    // alone; only strays reach the map.
    std::unordered_map<std::uint32_t, std::size_t> positions;
    for (std::size_t y = 0; y < map.size(); ++y) {
        const TConstPixelRowRef row = map[y];
        for (std::size_t x = 0; x < row.size(); ++x) {
            const TPixel pixel = row[x];
            if (allowed.Allows(pixel)) continue;
            const auto [at, isNew] = positions.try_emplace(pixel & 0x00FFFFFFu, strays.size());
            if (isNew) {
                strays.push_back(
                    {pixel, 1, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)});
            } else {
                ++strays[at->second].Count;
            }
        }
    }
    return strays;
}

std::vector<TWideStrayColour> FindStrayColours(const TWidePixmap& map,
                                               const TAllowedColours& allowed) {
    std::vector<TWideStrayColour> strays;
    std::unordered_map<TWidePixel, std::size_t> positions;
    for (std::size_t y = 0; y < map.size(); ++y) {
        const TWidePixel* row = map.Row(y);
        // A mask's pixels come in runs: the colour just passed needs no
        // second look-up.
        TWidePixel passed = 0;
        bool passing = false;
        for (std::size_t x = 0; x < map.width(); ++x) {
            const TWidePixel pixel = row[x];
            const TWidePixel rgb = pixel & kWideRgbMask;
            if (passing && rgb == passed) continue;
            if (allowed.AllowsWide(pixel)) {
                passed = rgb;
                passing = true;
                continue;
            }
            const auto [at, isNew] = positions.try_emplace(rgb, strays.size());
            if (isNew) {
                strays.push_back(
                    {pixel, 1, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)});
            } else {
                ++strays[at->second].Count;
            }
        }
    }
    return strays;
}

std::vector<TWideStrayColour> WidenStrays(const std::vector<TStrayColour>& strays) {
    std::vector<TWideStrayColour> wide;
    wide.reserve(strays.size());
    for (const TStrayColour& s : strays) wide.push_back({WidenPixel(s.Colour), s.Count, s.X, s.Y});
    return wide;
}

}  // namespace tintora::cli
