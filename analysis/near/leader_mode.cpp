// Leader mode: colours in rank order, each to the first leader within the
// radius. The leaders so far sit in a grid whose cells are at least the
// reach wide, each cell's list in the order the leaders came, so a colour
// looks only at the cells around it (its own first) and stops in each cell
// at the first leader no earlier than the best found so far.
#include <limits>

#include "analysis/near/cell_grid.h"
#include "analysis/near/group_assignment.h"

namespace tintora::near {

namespace {

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

// The leaders so far, numbered as they came, packed together for the scans.
struct TLeaders {
    std::vector<TColourPoint> Points;
    std::vector<std::uint32_t> Entries;
    std::vector<std::uint32_t> Next;  // the next leader of the same cell
};

}  // namespace

std::vector<std::uint32_t> LeadersByLeaderMode(const TMetricPoints& points,
                                               const std::vector<std::uint32_t>& rank,
                                               double radius) {
    const std::size_t n = points.Size();
    const TCellGrid grid(points.Points(), points.LeastReach(radius), GridCellsFor(n));
    const TWithinRadius within(points.Metric(), radius);
    std::vector<std::uint32_t> first(grid.CellCount(), kNone);
    std::vector<std::uint32_t> last(grid.CellCount(), kNone);
    TLeaders leaders;
    std::vector<std::uint32_t> leaderOf(n, kNone);
    // Colours come in rank order, scattered over the points: each is asked
    // for from memory a few colours ahead, so that its load is not waited on.
    constexpr std::size_t kAhead = 16;
    for (std::size_t place = 0; place < n; ++place) {
        if (place + kAhead < n) __builtin_prefetch(&points[rank[place + kAhead]]);
        const std::uint32_t entry = rank[place];
        const TColourPoint& p = points[entry];
        std::uint32_t best = kNone;  // the first leader within the radius
        const auto scan = [&](std::size_t cell) {
            for (std::uint32_t l = first[cell]; l != kNone && l < best; l = leaders.Next[l]) {
                if (within(leaders.Points[l], p)) best = l;
            }
        };
        const std::size_t own = grid.IndexOf(p);
        scan(own);
        grid.ForEachCell(grid.Around(p, points.Reach(entry, radius)),
                         [&](std::size_t cell, const TCellGrid::TCell&) {
                             if (cell != own) scan(cell);
                         });
        if (best != kNone) {
            leaderOf[entry] = leaders.Entries[best];
            continue;
        }
        leaderOf[entry] = entry;
        const auto number = static_cast<std::uint32_t>(leaders.Points.size());
        leaders.Points.push_back(p);
        leaders.Entries.push_back(entry);
        leaders.Next.push_back(kNone);
        if (first[own] == kNone) {
            first[own] = number;
        } else {
            leaders.Next[last[own]] = number;
        }
        last[own] = number;
    }
    return leaderOf;
}

}  // namespace tintora::near
