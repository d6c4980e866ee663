#pragma once
// The entries a listing shows after --sort and --top: the tally itself when
// nothing is reordered, else the most frequent first.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "cli/commands/cli_options.h"
#include "cli/results/most_frequent.h"

namespace tintora::cli {

template <class Entry>
struct TListing {
    std::vector<Entry> Sorted;
    const Entry* Entries = nullptr;
    std::size_t Count = 0;
};

template <class Entry>
TListing<Entry> SelectListing(const TCliOptions& options, const std::vector<Entry>& tally) {
    TListing<Entry> listing;
    listing.Entries = tally.data();
    listing.Count = tally.size();
    if (options.Order == TAnalysisOrder::MostFrequent) {
        listing.Sorted = MostFrequentFirst(tally, options.Top);
        listing.Entries = listing.Sorted.data();
        listing.Count = listing.Sorted.size();
    } else if (options.Top) {
        listing.Count =
            static_cast<std::size_t>(std::min<std::uint64_t>(*options.Top, tally.size()));
    }
    return listing;
}

}  // namespace tintora::cli
