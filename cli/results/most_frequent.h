#pragma once
// Entries of a tally most frequent first, for `--sort count` and for the
// swatches of the SVG picture.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "analysis/colour_tally.h"
#include "analysis/wide_tally.h"

namespace tintora::cli {

// The first `top` entries (all without a limit) most frequent first; equal
// counts keep their order of first appearance.
std::vector<TColourCount> MostFrequentFirst(const TColourCount* entries, std::size_t count,
                                            std::optional<std::uint64_t> top);

// The same for a set's 64-bit totals.
std::vector<TColourTotal> MostFrequentFirst(const TColourTotal* entries, std::size_t count,
                                            std::optional<std::uint64_t> top);

// The same for 16-bit colours.
std::vector<TWideColourTotal> MostFrequentFirst(const TWideColourTotal* entries, std::size_t count,
                                                std::optional<std::uint64_t> top);

inline std::vector<TWideColourTotal> MostFrequentFirst(const std::vector<TWideColourTotal>& tally,
                                                       std::optional<std::uint64_t> top) {
    return MostFrequentFirst(tally.data(), tally.size(), top);
}

inline std::vector<TColourTotal> MostFrequentFirst(const std::vector<TColourTotal>& tally,
                                                   std::optional<std::uint64_t> top) {
    return MostFrequentFirst(tally.data(), tally.size(), top);
}

inline std::vector<TColourCount> MostFrequentFirst(const std::vector<TColourCount>& tally,
                                                   std::optional<std::uint64_t> top) {
    return MostFrequentFirst(tally.data(), tally.size(), top);
}

}  // namespace tintora::cli
