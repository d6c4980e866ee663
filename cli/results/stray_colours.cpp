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

}  // namespace tintora::cli
