#include "cli/results/stray_colours.h"

#include <algorithm>
#include <unordered_map>

namespace tintora::cli {

std::vector<TStrayColour> FindStrayColours(const TPixmap& map, const TAllowedColours& allowed) {
    std::vector<TStrayColour> strays;
    // Most pixels of a dataset that keeps to its palette pass the bit test
    // alone; only strays reach the map.
    std::unordered_map<std::uint32_t, std::size_t> positions;
    for (std::size_t y = 0; y < map.size(); ++y) {
        const TConstPixelRowRef row = map[y];
        const auto y32 = static_cast<std::uint32_t>(y);
        for (std::size_t x = 0; x < row.size(); ++x) {
            const TPixel pixel = row[x];
            if (allowed.Allows(pixel)) continue;
            const auto x32 = static_cast<std::uint32_t>(x);
            const auto [at, isNew] = positions.try_emplace(pixel & 0x00FFFFFFu, strays.size());
            if (isNew) {
                strays.push_back({pixel, 1, x32, y32, x32, y32, x32, y32});
                continue;
            }
            // Rows come in order, so only the box's left, right and bottom move.
            TStrayColour& stray = strays[at->second];
            ++stray.Count;
            stray.X0 = std::min(stray.X0, x32);
            stray.X1 = std::max(stray.X1, x32);
            stray.Y1 = y32;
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
            const auto x32 = static_cast<std::uint32_t>(x);
            const auto y32 = static_cast<std::uint32_t>(y);
            const auto [at, isNew] = positions.try_emplace(rgb, strays.size());
            if (isNew) {
                strays.push_back({pixel, 1, x32, y32, x32, y32, x32, y32});
                continue;
            }
            TWideStrayColour& stray = strays[at->second];
            ++stray.Count;
            stray.X0 = std::min(stray.X0, x32);
            stray.X1 = std::max(stray.X1, x32);
            stray.Y1 = y32;
        }
    }
    return strays;
}

std::vector<TWideStrayColour> WidenStrays(const std::vector<TStrayColour>& strays) {
    std::vector<TWideStrayColour> wide;
    wide.reserve(strays.size());
    for (const TStrayColour& s : strays) {
        wide.push_back({WidenPixel(s.Colour), s.Count, s.X, s.Y, s.X0, s.Y0, s.X1, s.Y1});
    }
    return wide;
}

}  // namespace tintora::cli
