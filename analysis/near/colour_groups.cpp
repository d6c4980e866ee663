#include "analysis/near/colour_groups.h"

#include <algorithm>
#include <numeric>

#include "analysis/near/colour_rank.h"
#include "analysis/near/group_assignment.h"

namespace tintora::near {

namespace {

// Each entry its own group: what a radius of 0 gives, without a grid.
std::vector<std::uint32_t> EveryColourAlone(std::size_t n) {
    std::vector<std::uint32_t> leaders(n);
    std::iota(leaders.begin(), leaders.end(), 0u);
    return leaders;
}

struct TGroupSums {
    TColourPoint Weighted;
    double Weight = 0;
};

}  // namespace

TColourGroups GroupColours(std::span<const TColourTotal> entries, const TGroupOptions& options) {
    const std::vector<std::uint32_t> rank = RankOrder(entries);
    const TMetricPoints points(options.Metric, entries, options.Threads);
    const std::vector<std::uint32_t> leaderOf =
        options.Radius <= 0 ? EveryColourAlone(entries.size())
        : options.Mode == TGroupMode::Leader ? LeadersByLeaderMode(points, rank, options.Radius)
                                             : LeadersByLinkage(points, rank, options.Radius);

    // Groups are numbered as their leaders come in rank order (a leader
    // comes before its members); every sum below runs in rank order, so it
    // is the same on every machine.
    std::vector<std::uint32_t> groupOf(entries.size());
    std::vector<std::uint32_t> groupAt(entries.size());  // by place in rank order
    std::vector<TColourGroup> groups;
    std::vector<TGroupSums> sums;
    TColourGroups result;
    // Rank order wanders over the entries: each is asked for from memory a
    // few places ahead of its turn.
    constexpr std::size_t kAhead = 16;
    for (std::size_t place = 0; place < rank.size(); ++place) {
        if (place + kAhead < rank.size()) {
            const std::uint32_t ahead = rank[place + kAhead];
            __builtin_prefetch(&entries[ahead]);
            __builtin_prefetch(&points[ahead]);
            __builtin_prefetch(&leaderOf[ahead]);
            __builtin_prefetch(&groupOf[ahead]);
        }
        const std::uint32_t entry = rank[place];
        const std::uint32_t leader = leaderOf[entry];
        if (leader == entry) {
            groupOf[entry] = static_cast<std::uint32_t>(groups.size());
            groups.emplace_back().Leader = entry;
            sums.emplace_back();
        }
        const std::uint32_t g = groupOf[leader];
        groupOf[entry] = g;
        groupAt[place] = g;
        TColourGroup& group = groups[g];
        const std::uint64_t count = entries[entry].Count;
        group.Count += count;
        ++group.MemberCount;
        result.TotalPixels += count;
        const double weight = static_cast<double>(count);
        const TColourPoint& p = points[entry];
        sums[g].Weighted = {sums[g].Weighted.X + weight * p.X, sums[g].Weighted.Y + weight * p.Y,
                            sums[g].Weighted.Z + weight * p.Z};
        sums[g].Weight += weight;
        if (entry != leader) group.Spread = std::max(group.Spread, points.Distance(leader, entry));
    }
    for (std::size_t g = 0; g < groups.size(); ++g) {
        TColourGroup& group = groups[g];
        const TGroupSums& s = sums[g];
        // A colour alone, or a group of no pixels, is its leader's colour
        // exactly, not a round trip through the metric's space.
        if (group.MemberCount == 1 || s.Weight == 0) {
            group.Mean = entries[group.Leader].Colour | 0xFF000000u;
        } else {
            group.Mean = PixelOfMetricPoint(
                options.Metric,
                {s.Weighted.X / s.Weight, s.Weighted.Y / s.Weight, s.Weighted.Z / s.Weight});
        }
    }

    // Most pixels first; the numbering breaks ties, being the leaders' rank.
    std::vector<std::uint32_t> order(groups.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return groups[a].Count > groups[b].Count;
    });
    std::vector<std::uint32_t> placeOf(groups.size());
    result.Groups.reserve(groups.size());
    std::uint32_t firstMember = 0;
    for (std::uint32_t place = 0; place < order.size(); ++place) {
        TColourGroup group = groups[order[place]];
        placeOf[order[place]] = place;
        group.FirstMember = firstMember;
        firstMember += group.MemberCount;
        result.Groups.push_back(group);
    }
    result.Members.resize(entries.size());
    std::vector<std::uint32_t> filled(groups.size(), 0);
    for (std::size_t at = 0; at < rank.size(); ++at) {
        const std::uint32_t place = placeOf[groupAt[at]];
        result.Members[result.Groups[place].FirstMember + filled[place]++] = rank[at];
    }
    return result;
}

}  // namespace tintora::near
