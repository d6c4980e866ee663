#pragma once
// The order every grouping and listing of near colours takes a tally in:
// most pixels first, equal counts by the colour's value (0xRRGGBB) from the
// lowest, and entries equal in both by their place in the tally. It depends
// on the colours and counts alone, never on the order they were met in.
#include <cstdint>
#include <span>
#include <vector>

#include "analysis/colour_count.h"

namespace tintora::near {

// The indices of the entries in that order.
std::vector<std::uint32_t> RankOrder(std::span<const TColourTotal> entries);

// Whether entry a comes before entry b in that order.
inline bool RanksBefore(const TColourTotal& a, std::uint32_t ia, const TColourTotal& b,
                        std::uint32_t ib) {
    if (a.Count != b.Count) return a.Count > b.Count;
    const TPixel va = a.Colour & 0x00FFFFFFu;
    const TPixel vb = b.Colour & 0x00FFFFFFu;
    if (va != vb) return va < vb;
    return ia < ib;
}

}  // namespace tintora::near
