#pragma once
// `--group RADIUS`: a tally's groups of near colours (analysis/near/
// colour_groups.h) in every format, for one file, one of several, and a
// merged set (analyze --merge and merge alike).
//
// - text: the heading, "Groups: G (METRIC within R, MODE)", an empty line,
//   then a line per group "(r, g, b): N pixels, S %, K colours, mean (r, g, b)"
//   (the leader's colour first), its members indented below with --members;
// - CSV: a row per group, group,red,green,blue,hex,count,share,colours,
//   mean_red,mean_green,mean_blue,mean_hex,spread; with --members a row per
//   member, group,leader_hex,red,green,blue,hex,count;
// - JSON: the listing's object with "grouping", "groups_count" and
//   "groups" in place of "colours";
// - SVG and GPL: each group as its mean colour.
// With --names the group is named by its mean colour, a member by its own.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "analysis/colour_count.h"
#include "cli/commands/cli_options.h"
#include "cli/output/listing_extras.h"

namespace tintora::cli {

enum class TListingPlace { Single, OneOfMany, Merged };

struct TListingWhere {
    TListingPlace Place = TListingPlace::Single;
    std::string File;                                // Single, OneOfMany
    const std::vector<std::string>* Files = nullptr;  // Merged
    bool First = true;                               // OneOfMany: the first listing written
};

// Groups the entries as options.Group asks and writes them in
// options.Format; a chain of linkage (a group with a member farther than
// twice the radius from its leader) is named on standard error as a
// warning. `threads` convert the colours; the groups are the same for any.
void WriteGroupedListing(const TCliOptions& options, const TListingWhere& where,
                         std::span<const TColourTotal> entries, const TListingExtras& extras,
                         unsigned threads);

// The CSV header of groups, with a first column "file" when asked.
void WriteGroupsCsvHeader(const TCliOptions& options, bool withFile, const TListingExtras& extras);

}  // namespace tintora::cli
