#pragma once
// The two ways of grouping, each giving for every entry the index of its
// group's leader; colour_groups.cpp turns that into groups.
#include <cstdint>
#include <vector>

#include "analysis/near/colour_metric.h"

namespace tintora::near {

// rank: the entries' indices in rank order. A leader is its own leader.
std::vector<std::uint32_t> LeadersByLeaderMode(const TMetricPoints& points,
                                               const std::vector<std::uint32_t>& rank,
                                               double radius);
std::vector<std::uint32_t> LeadersByLinkage(const TMetricPoints& points,
                                            const std::vector<std::uint32_t>& rank, double radius);

// Whether two entries are within the radius: the distance is always
// computed from the entry of the lower index, so that the answer for a
// pair does not depend on which of the two asks.
inline bool WithinRadius(const TMetricPoints& points, std::uint32_t a, std::uint32_t b,
                         double radius) {
    return (a < b ? points.Distance(a, b) : points.Distance(b, a)) <= radius;
}

// Cells in a grid of n points: enough to keep neighbourhoods small, never
// more than in proportion to the points.
inline std::size_t GridCellsFor(std::size_t n) { return 2 * n + 4096; }

}  // namespace tintora::near
