// Leader mode: colours in rank order, each to the first leader within the
// radius. The leaders so far sit in a grid whose cells are at least the
// reach wide, each cell's list in the order the leaders came, so a colour
// looks only at the cells around it and stops in each cell at the first
// leader later than the best found.
#include <limits>

#include "analysis/near/cell_grid.h"
#include "analysis/near/group_assignment.h"

namespace tintora::near {

namespace {

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

}  // namespace

std::vector<std::uint32_t> LeadersByLeaderMode(const TMetricPoints& points,
                                               const std::vector<std::uint32_t>& rank,
                                               double radius) {
    const std::size_t n = points.Size();
    const TCellGrid grid(points.Points(), points.LeastReach(radius), GridCellsFor(n));
    // Leaders by their place in rank order; per cell the first and last,
    // and per leader the next one in its cell.
    std::vector<std::uint32_t> first(grid.CellCount(), kNone);
    std::vector<std::uint32_t> last(grid.CellCount(), kNone);
    std::vector<std::uint32_t> next(n, kNone);
    std::vector<std::uint32_t> leaderOf(n, kNone);
    for (std::uint32_t place = 0; place < n; ++place) {
        const std::uint32_t entry = rank[place];
        const TColourPoint& p = points[entry];
        std::uint32_t best = kNone;  // the place of the first leader within reach
        const auto scan = [&](std::size_t cell) {
            for (std::uint32_t l = first[cell]; l != kNone && l < best; l = next[l]) {
                if (WithinRadius(points, rank[l], entry, radius)) best = l;
            }
        };
        const std::size_t own = grid.IndexOf(p);
        scan(own);
        grid.ForEachCell(grid.Around(p, points.Reach(entry, radius)), [&](std::size_t cell) {
            if (cell != own) scan(cell);
        });
        if (best != kNone) {
            leaderOf[entry] = rank[best];
            continue;
        }
        leaderOf[entry] = entry;
        if (first[own] == kNone) {
            first[own] = place;
        } else {
            next[last[own]] = place;
        }
        last[own] = place;
    }
    return leaderOf;
}

}  // namespace tintora::near
