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

}  // namespace tintora::cli
