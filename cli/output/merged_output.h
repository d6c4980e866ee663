#pragma once
// The one writer of a merged set, for `analyze --merge` and for `merge`
// alike: sharing it is what makes the two compose byte for byte.
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/colour_count.h"
#include "cli/commands/cli_options.h"
#include "cli/output/listing_extras.h"
#include "cli/results/merged_tally.h"

namespace tintora::cli {

// The set's listing on standard output in the format and order asked for;
// entries in first-appearance order, totalPixels their sum.
void WriteMergedListing(const TCliOptions& options, const std::vector<std::string>& files,
                        const std::vector<TColourTotal>& entries, std::uint64_t totalPixels,
                        const TListingExtras& extras);
// The same for a set told apart by alpha, whose counts are 32-bit.
void WriteMergedListing(const TCliOptions& options, const std::vector<std::string>& files,
                        const std::vector<TColourCount>& entries, std::uint64_t totalPixels,
                        const TListingExtras& extras);

// The same for 16-bit colours; extras.Depth is 16. A GIMP palette holds
// 8-bit colours only: options never ask for one here.
void WriteMergedListing(const TCliOptions& options, const std::vector<std::string>& files,
                        const std::vector<TWideColourTotal>& entries, std::uint64_t totalPixels,
                        const TListingExtras& extras);

inline void WriteMergedResult(const TCliOptions& options, const TWideMergedTally& merged) {
    TListingExtras extras;
    extras.Failed = &merged.Failed;
    extras.Depth = 16;
    WriteMergedListing(options, merged.Files, merged.Entries(), merged.TotalPixels(), extras);
}

inline void WriteMergedResult(const TCliOptions& options, const TMergedTally& merged,
                              const near::TColourNamer* names) {
    TListingExtras extras;
    extras.Failed = &merged.Failed;
    extras.Names = names;
    WriteMergedListing(options, merged.Files, merged.Entries, merged.TotalPixels, extras);
}

}  // namespace tintora::cli
