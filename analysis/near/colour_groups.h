#pragma once
// Near colours of a tally grouped: every distinct colour joins one group,
// decided by the distances between colours alone, so the groups are the
// same whatever order the pixels or files came in, on every run and
// machine. docs/near.md describes both modes, the grids that keep them
// exact and quick, and the tie rules.
//
// - Leader: colours are taken in rank order (colour_rank.h: most pixels
//   first, ties by value); each joins the first leader, in that order,
//   within the radius of it, or else leads a group of its own.
// - Linkage: colours within the radius of each other are in one group,
//   and so on through any chain of such pairs (single linkage).
//
// "Within" is a distance of at most the radius, as the metric computes it;
// a radius of 0 leaves every colour a group of its own.
#include <cstdint>
#include <span>
#include <vector>

#include "analysis/colour_count.h"
#include "analysis/near/colour_metric.h"

namespace tintora::near {

enum class TGroupMode : std::uint8_t { Leader, Linkage };

struct TGroupOptions {
    TColourMetric Metric = TColourMetric::OkLab;
    double Radius = 0;  // finite, 0 or more
    TGroupMode Mode = TGroupMode::Leader;
    // Threads that convert the colours to the metric's space; the groups
    // are the same for any number.
    unsigned Threads = 1;
};

struct TColourGroup {
    std::uint32_t Leader = 0;  // the entry that leads it: its first member in rank order
    TPixel Mean = 0;           // count-weighted mean of the members in the metric's space
    std::uint64_t Count = 0;   // pixels of all members
    std::uint32_t FirstMember = 0;  // its members are Members[FirstMember ..
    std::uint32_t MemberCount = 0;  //                         FirstMember + MemberCount)
    double Spread = 0;  // the largest distance of a member from the leader
};

struct TColourGroups {
    // Most pixels first; equal counts in the rank order of their leaders.
    std::vector<TColourGroup> Groups;
    // Indices into the entries, each group's in rank order.
    std::vector<std::uint32_t> Members;
    std::uint64_t TotalPixels = 0;
};

// The entries' colours are told apart by red, green and blue; the sum of
// their counts must fit 64 bits (a tally's always does).
TColourGroups GroupColours(std::span<const TColourTotal> entries, const TGroupOptions& options);

}  // namespace tintora::near
