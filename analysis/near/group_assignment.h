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


// Cells in a grid of n points: enough to keep neighbourhoods small, never
// more than in proportion to the points.
inline std::size_t GridCellsFor(std::size_t n) { return 2 * n + 4096; }

}  // namespace tintora::near
