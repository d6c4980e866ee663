#include "cli/results/stray_colours.h"

#include <algorithm>
#include <unordered_map>

namespace tintora::cli {

namespace {

// A stray pixel at x, y: its colour's first entry, or one more pixel of it.
// Rows come in order, so only the box's left, right and bottom move.
template <class Word>
void NoteStray(std::vector<TStrayColourOf<Word>>& strays,
               std::unordered_map<Word, std::size_t>& positions, Word pixel, Word rgb,
               std::uint32_t x, std::uint32_t y) {
    const auto [at, isNew] = positions.try_emplace(rgb, strays.size());
    if (isNew) {
        strays.push_back({pixel, 1, x, y, x, y, x, y});
        return;
    }
    TStrayColourOf<Word>& stray = strays[at->second];
    ++stray.Count;
    stray.X0 = std::min(stray.X0, x);
    stray.X1 = std::max(stray.X1, x);
    stray.Y1 = y;
}

}  // namespace

std::vector<TStrayColour> FindStrayColours(const TPixmap& map, const TAllowedColours& allowed) {
    std::vector<TStrayColour> strays;
    // Most pixels of a dataset that keeps to its palette pass the bit test
    // alone; only strays reach the map.
    std::unordered_map<TPixel, std::size_t> positions;
    for (std::size_t y = 0; y < map.size(); ++y) {
        const TConstPixelRowRef row = map[y];
        const auto y32 = static_cast<std::uint32_t>(y);
        for (std::size_t x = 0; x < row.size(); ++x) {
            const TPixel pixel = row[x];
            if (allowed.Allows(pixel)) continue;
            NoteStray(strays, positions, pixel, pixel & 0x00FFFFFFu, static_cast<std::uint32_t>(x),
                      y32);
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
            NoteStray(strays, positions, pixel, rgb, static_cast<std::uint32_t>(x),
                      static_cast<std::uint32_t>(y));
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
