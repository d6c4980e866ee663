// Grouping near colours: small tallies whose groups are known by hand
// (ties, chains, the boundary, a radius of 0), and random tallies against
// plain all-pairs groupings in every metric and mode, whatever the order
// of the entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "analysis/near/colour_groups.h"
#include "analysis/near/colour_rank.h"

namespace tintora::near {
namespace {

TPixel Red(int r) { return MakePixel(static_cast<std::uint8_t>(r), 0, 0, 255); }

struct TExpectedGroup {
    TPixel Leader;
    std::uint64_t Count;
    std::vector<TPixel> Members;  // in rank order
    double Spread;
};

std::vector<TExpectedGroup> GroupsOf(const std::vector<TColourTotal>& entries,
                                     const TColourGroups& groups) {
    std::vector<TExpectedGroup> out;
    for (const TColourGroup& g : groups.Groups) {
        TExpectedGroup e{entries[g.Leader].Colour, g.Count, {}, g.Spread};
        for (std::uint32_t m = 0; m < g.MemberCount; ++m) {
            e.Members.push_back(entries[groups.Members[g.FirstMember + m]].Colour);
        }
        out.push_back(e);
    }
    return out;
}

// Distances in the rgb metric are whole numbers here: red values apart.
TEST(NearGroupsTest, KnownGroups) {
    const std::vector<TColourTotal> chain = {
        {Red(8), 3}, {Red(0), 5}, {Red(16), 1}, {Red(4), 4}, {Red(12), 2}};
    const std::vector<TColourTotal> tie = {{Red(10), 5}, {Red(0), 5}, {Red(5), 1}};
    const struct {
        const char* Name;
        std::vector<TColourTotal> Entries;
        TGroupMode Mode;
        double Radius;
        std::vector<TExpectedGroup> Groups;
    } cases[] = {
        {"leader: each joins the first leader within reach",
         chain,
         TGroupMode::Leader,
         4,
         {{Red(0), 9, {Red(0), Red(4)}, 4}, {Red(8), 5, {Red(8), Red(12)}, 4},
          {Red(16), 1, {Red(16)}, 0}}},
        {"linkage: a chain is one group, led by its most frequent colour",
         chain,
         TGroupMode::Linkage,
         4,
         {{Red(0), 15, {Red(0), Red(4), Red(8), Red(12), Red(16)}, 16}}},
        {"just below the step, nothing joins",
         chain,
         TGroupMode::Linkage,
         3.999,
         {{Red(0), 5, {Red(0)}, 0}, {Red(4), 4, {Red(4)}, 0}, {Red(8), 3, {Red(8)}, 0},
          {Red(12), 2, {Red(12)}, 0}, {Red(16), 1, {Red(16)}, 0}}},
        {"radius 0: the tally unchanged, most pixels first",
         chain,
         TGroupMode::Leader,
         0,
         {{Red(0), 5, {Red(0)}, 0}, {Red(4), 4, {Red(4)}, 0}, {Red(8), 3, {Red(8)}, 0},
          {Red(12), 2, {Red(12)}, 0}, {Red(16), 1, {Red(16)}, 0}}},
        {"equal counts: the lower value leads first, the middle joins it",
         tie,
         TGroupMode::Leader,
         5,
         {{Red(0), 6, {Red(0), Red(5)}, 5}, {Red(10), 5, {Red(10)}, 0}}},
        {"equal pixels: groups in their leaders' rank order",
         {{Red(101), 1}, {Red(100), 1}, {Red(200), 2}},
         TGroupMode::Leader,
         1,
         {{Red(200), 2, {Red(200)}, 0}, {Red(100), 2, {Red(100), Red(101)}, 1}}},
    };
    for (const auto& c : cases) {
        const TColourGroups groups =
            GroupColours(c.Entries, TGroupOptions{TColourMetric::Rgb, c.Radius, c.Mode, 1});
        const std::vector<TExpectedGroup> got = GroupsOf(c.Entries, groups);
        ASSERT_EQ(got.size(), c.Groups.size()) << c.Name;
        for (std::size_t g = 0; g < got.size(); ++g) {
            EXPECT_EQ(got[g].Leader, c.Groups[g].Leader) << c.Name << ", group " << g;
            EXPECT_EQ(got[g].Count, c.Groups[g].Count) << c.Name << ", group " << g;
            EXPECT_EQ(got[g].Members, c.Groups[g].Members) << c.Name << ", group " << g;
            EXPECT_DOUBLE_EQ(got[g].Spread, c.Groups[g].Spread) << c.Name << ", group " << g;
        }
        std::uint64_t pixels = 0;
        for (const TColourTotal& e : c.Entries) pixels += e.Count;
        EXPECT_EQ(groups.TotalPixels, pixels) << c.Name;
    }
}

// The mean is weighted by the pixels and taken in the metric's space; a
// colour alone keeps its value exactly.
TEST(NearGroupsTest, MeansAreCountWeighted) {
    const std::vector<TColourTotal> entries = {{Red(0), 3}, {Red(4), 1}, {0x80102030, 7}};
    const TColourGroups rgb = GroupColours(entries, {TColourMetric::Rgb, 5, TGroupMode::Leader, 1});
    ASSERT_EQ(rgb.Groups.size(), 2u);
    EXPECT_EQ(rgb.Groups[0].Mean, 0xFF102030u);  // alone: its colour, opaque
    EXPECT_EQ(rgb.Groups[1].Mean, Red(1));
    const std::vector<TColourTotal> greys = {{0xFF808080, 1}, {0xFF828282, 1}};
    const TColourGroups ok = GroupColours(greys, {TColourMetric::OkLab, 2, TGroupMode::Leader, 1});
    ASSERT_EQ(ok.Groups.size(), 1u);
    EXPECT_EQ(ok.Groups[0].Mean, 0xFF818181u);
}

// --- Random tallies against all-pairs groupings ---

std::vector<std::uint32_t> PlainLeaders(const TMetricPoints& points,
                                        const std::vector<std::uint32_t>& rank, double radius) {
    std::vector<std::uint32_t> leaders;
    std::vector<std::uint32_t> leaderOf(points.Size());
    for (const std::uint32_t entry : rank) {
        leaderOf[entry] = entry;
        for (const std::uint32_t l : leaders) {
            const double d = l < entry ? points.Distance(l, entry) : points.Distance(entry, l);
            if (d <= radius) {
                leaderOf[entry] = l;
                break;
            }
        }
        if (leaderOf[entry] == entry) leaders.push_back(entry);
    }
    return leaderOf;
}

std::vector<std::uint32_t> PlainLinkage(const TMetricPoints& points,
                                        const std::vector<std::uint32_t>& rank, double radius) {
    std::vector<std::uint32_t> root(points.Size());
    std::iota(root.begin(), root.end(), 0u);
    const auto find = [&](std::uint32_t x) {
        while (root[x] != x) x = root[x] = root[root[x]];
        return x;
    };
    for (std::uint32_t a = 0; a < points.Size(); ++a) {
        for (std::uint32_t b = a + 1; b < points.Size(); ++b) {
            if (points.Distance(a, b) <= radius) root[find(b)] = find(a);
        }
    }
    std::vector<std::uint32_t> leaderOfRoot(points.Size(), ~0u);
    std::vector<std::uint32_t> leaderOf(points.Size());
    for (const std::uint32_t entry : rank) {
        std::uint32_t& leader = leaderOfRoot[find(entry)];
        if (leader == ~0u) leader = entry;
        leaderOf[entry] = leader;
    }
    return leaderOf;
}

// Colours in a few tight clusters and some strays, counts from a small
// range so that ties are common, some counts past 2^40.
std::vector<TColourTotal> RandomTally(std::mt19937& draw, std::size_t n) {
    std::uniform_int_distribution<int> channel(0, 255);
    std::uniform_int_distribution<int> nudge(-6, 6);
    std::vector<TPixel> centres;
    for (int c = 0; c < 6; ++c) centres.push_back(MakePixel(channel(draw), channel(draw), channel(draw), 255));
    std::vector<TColourTotal> entries;
    std::vector<bool> taken(1 << 24, false);
    while (entries.size() < n) {
        TPixel colour;
        if (draw() % 5 == 0) {
            colour = MakePixel(channel(draw), channel(draw), channel(draw), 255);
        } else {
            const TPixel c = centres[draw() % centres.size()];
            const auto near = [&](std::uint8_t v) {
                return static_cast<std::uint8_t>(std::clamp(v + nudge(draw), 0, 255));
            };
            colour = MakePixel(near(PixelRed(c)), near(PixelGreen(c)), near(PixelBlue(c)), 255);
        }
        if (taken[colour & 0xFFFFFF]) continue;
        taken[colour & 0xFFFFFF] = true;
        const std::uint64_t count =
            draw() % 50 == 0 ? (std::uint64_t{1} << 41) + draw() % 3 : 1 + draw() % 4;
        entries.emplace_back(colour, count);
    }
    return entries;
}

// The groups as colours: each entry's leader's colour, by colour.
std::vector<std::pair<TPixel, TPixel>> LeaderColours(const std::vector<TColourTotal>& entries,
                                                     const TColourGroups& groups) {
    std::vector<std::pair<TPixel, TPixel>> pairs;
    for (const TColourGroup& g : groups.Groups) {
        for (std::uint32_t m = 0; m < g.MemberCount; ++m) {
            pairs.emplace_back(entries[groups.Members[g.FirstMember + m]].Colour,
                               entries[g.Leader].Colour);
        }
    }
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

TEST(NearGroupsTest, GridsFindWhatAllPairsFind) {
    std::mt19937 draw(7331);
    const struct {
        TColourMetric Metric;
        std::size_t Colours;
        std::vector<double> Radii;
    } metrics[] = {
        {TColourMetric::OkLab, 1500, {0.5, 2, 5, 40}},
        {TColourMetric::Rgb, 1500, {1, 3.5, 10, 200}},
        {TColourMetric::Ciede2000, 500, {0.7, 2, 6, 25, 300}},
    };
    for (const auto& m : metrics) {
        for (int round = 0; round < 2; ++round) {
            std::vector<TColourTotal> entries = RandomTally(draw, m.Colours);
            const TMetricPoints points(m.Metric, entries);
            const std::vector<std::uint32_t> rank = RankOrder(entries);
            for (const double radius : m.Radii) {
                for (const TGroupMode mode : {TGroupMode::Leader, TGroupMode::Linkage}) {
                    const TColourGroups groups =
                        GroupColours(entries, TGroupOptions{m.Metric, radius, mode, 2});
                    const std::vector<std::uint32_t> plain =
                        mode == TGroupMode::Leader ? PlainLeaders(points, rank, radius)
                                                   : PlainLinkage(points, rank, radius);
                    std::vector<std::uint32_t> leaderOf(entries.size());
                    for (const TColourGroup& g : groups.Groups) {
                        for (std::uint32_t i = 0; i < g.MemberCount; ++i) {
                            leaderOf[groups.Members[g.FirstMember + i]] = g.Leader;
                        }
                    }
                    ASSERT_EQ(leaderOf, plain) << int(m.Metric) << " r " << radius << " mode "
                                               << int(mode);
                    // The order of the entries changes nothing.
                    std::vector<TColourTotal> shuffled = entries;
                    std::shuffle(shuffled.begin(), shuffled.end(), draw);
                    EXPECT_EQ(LeaderColours(shuffled, GroupColours(shuffled, {m.Metric, radius, mode, 1})),
                              LeaderColours(entries, groups));
                }
            }
        }
    }
}

// A radius that takes in the whole tally puts every CIEDE2000 point in one
// cell, which is joined by a path of its own (its pairs were once each
// looked up, 44 s for these colours; bench/near_groups_bench times it).
TEST(NearGroupsTest, LinkageOfOneWideCellIsOneGroup) {
    std::vector<TColourTotal> entries;
    for (int r = 0; r < 256; r += 4) {
        for (int g = 0; g < 256; g += 4) {
            for (int b = 0; b < 256; b += 4) {
                entries.emplace_back(MakePixel(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                               static_cast<std::uint8_t>(b), 255),
                                     1 + (r + g + b) % 3);
            }
        }
    }
    const TColourGroups groups =
        GroupColours(entries, TGroupOptions{TColourMetric::Ciede2000, 1000, TGroupMode::Linkage, 2});
    ASSERT_EQ(groups.Groups.size(), 1u);
    EXPECT_EQ(groups.Groups[0].MemberCount, entries.size());
}

}  // namespace
}  // namespace tintora::near
