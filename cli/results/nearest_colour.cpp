#include "cli/results/nearest_colour.h"

#include <algorithm>
#include <unordered_set>

namespace tintora::cli {

namespace {

std::uint32_t SquaredDistance(TPixel a, TPixel b) {
    const int red = int{PixelRed(a)} - int{PixelRed(b)};
    const int green = int{PixelGreen(a)} - int{PixelGreen(b)};
    const int blue = int{PixelBlue(a)} - int{PixelBlue(b)};
    return static_cast<std::uint32_t>(red * red + green * green + blue * blue);
}

// Cells fine enough that a cell holds a few colours on average.
unsigned AxisBitsFor(std::size_t colours) {
    unsigned bits = 3;
    while (bits < 6 && colours > (std::size_t{4} << (3 * bits))) ++bits;
    return bits;
}

}  // namespace

TNearestColours::TNearestColours(const std::vector<TPixel>& listed) {
    std::unordered_set<TPixel> seen;
    for (const TPixel colour : listed) {
        if (seen.insert(colour & 0x00FFFFFFu).second) listed_.push_back(colour & 0x00FFFFFFu);
    }
    axisBits_ = AxisBitsFor(listed_.size());
    const unsigned shift = 8 - axisBits_;
    const auto cellOf = [&](TPixel c) {
        return ((std::uint32_t{PixelRed(c)} >> shift) << (2 * axisBits_)) |
               ((std::uint32_t{PixelGreen(c)} >> shift) << axisBits_) |
               (std::uint32_t{PixelBlue(c)} >> shift);
    };
    // A counting sort by cell keeps each cell's colours in listing order.
    cellStarts_.assign((std::size_t{1} << (3 * axisBits_)) + 1, 0);
    for (const TPixel c : listed_) ++cellStarts_[cellOf(c) + 1];
    for (std::size_t i = 1; i < cellStarts_.size(); ++i) cellStarts_[i] += cellStarts_[i - 1];
    members_.resize(listed_.size());
    std::vector<std::uint32_t> next(cellStarts_.begin(), cellStarts_.end() - 1);
    for (std::uint32_t i = 0; i < listed_.size(); ++i) members_[next[cellOf(listed_[i])]++] = i;
}

std::optional<TNearestColours::TMatch> TNearestColours::Find(TPixel colour,
                                                             std::uint32_t reach) const {
    const int cells = 1 << axisBits_;
    const int width = 256 >> axisBits_;
    const unsigned shift = 8 - axisBits_;
    const int home[3] = {PixelRed(colour) >> shift, PixelGreen(colour) >> shift,
                         PixelBlue(colour) >> shift};
    std::optional<std::uint32_t> best;  // an index into listed_
    std::uint32_t bestDistance = 0;
    for (int k = 0; k < cells; ++k) {
        const std::uint64_t gap = k == 0 ? 0 : std::uint64_t(width) * (k - 1) + 1;
        const std::uint64_t bound = gap * gap;
        if (bound > reach || (best && bound > bestDistance)) break;
        const auto low = [&](int axis) { return std::max(-k, -home[axis]); };
        const auto high = [&](int axis) { return std::min(k, cells - 1 - home[axis]); };
        for (int dr = low(0); dr <= high(0); ++dr) {
            for (int dg = low(1); dg <= high(1); ++dg) {
                for (int db = low(2); db <= high(2); ++db) {
                    // Only the ring's shell; its inside was searched before.
                    if (std::max({std::abs(dr), std::abs(dg), std::abs(db)}) != k) continue;
                    const std::uint32_t cell = (std::uint32_t(home[0] + dr) << (2 * axisBits_)) |
                                               (std::uint32_t(home[1] + dg) << axisBits_) |
                                               std::uint32_t(home[2] + db);
                    for (std::uint32_t m = cellStarts_[cell]; m < cellStarts_[cell + 1]; ++m) {
                        const std::uint32_t index = members_[m];
                        const std::uint32_t distance = SquaredDistance(colour, listed_[index]);
                        if (distance > reach) continue;
                        if (!best || distance < bestDistance ||
                            (distance == bestDistance && index < *best)) {
                            best = index;
                            bestDistance = distance;
                        }
                    }
                }
            }
        }
    }
    if (!best) return std::nullopt;
    return TMatch{listed_[*best], bestDistance};
}

std::optional<std::uint32_t> SquaredReachOf(const std::string& text) {
    // D = whole + fraction / 10^places, so s <= D * D reads, in integers,
    // s * 10^(2 places) <= (whole * 10^places + fraction)^2.
    const std::size_t point = text.find('.');
    const std::string whole = text.substr(0, point);
    const std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
    const auto digits = [](const std::string& s) {
        return s.find_first_not_of("0123456789") == std::string::npos;
    };
    if (whole.empty() || !digits(whole) || !digits(fraction) || fraction.size() > 6 ||
        (point != std::string::npos && fraction.empty())) {
        return std::nullopt;
    }
    // 442 is past the diagonal of the cube (441.67...).
    const std::size_t lead = whole.find_first_not_of('0');
    std::uint64_t units = 0;
    if (lead != std::string::npos) {
        if (whole.size() - lead > 3) return kWholeCubeReach;
        units = std::stoull(whole.substr(lead));
        if (units >= 442) return kWholeCubeReach;
    }
    std::uint64_t scale = 1;
    for (std::size_t i = 0; i < fraction.size(); ++i) scale *= 10;
    const std::uint64_t scaled = units * scale + (fraction.empty() ? 0 : std::stoull(fraction));
    return static_cast<std::uint32_t>(scaled * scaled / (scale * scale));
}

}  // namespace tintora::cli
