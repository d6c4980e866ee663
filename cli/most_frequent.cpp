#include "cli/most_frequent.h"

#include <algorithm>

namespace tintora::cli {

std::vector<TColourCount> MostFrequentFirst(const TColourCount* tally, std::size_t count,
                                            std::optional<std::uint64_t> top) {
    const std::size_t listed =
        top ? static_cast<std::size_t>(std::min<std::uint64_t>(*top, count)) : count;
    // One integer key per entry, the inverted count above the position:
    // sorting plain integers is faster than a stable sort of the entries,
    // and the position breaks ties in first-appearance order. Positions fit
    // in 32 bits: a tally holds at most 2^24 colours.
    std::vector<std::uint64_t> keys(count);
    for (std::size_t i = 0; i < count; ++i) {
        keys[i] = (std::uint64_t{~tally[i].Count} << 32) | static_cast<std::uint32_t>(i);
    }
    const auto middle = keys.begin() + static_cast<std::ptrdiff_t>(listed);
    if (listed < keys.size()) {
        std::partial_sort(keys.begin(), middle, keys.end());
    } else {
        std::sort(keys.begin(), keys.end());
    }
    std::vector<TColourCount> entries;
    entries.reserve(listed);
    for (auto key = keys.begin(); key != middle; ++key) {
        entries.push_back(tally[static_cast<std::uint32_t>(*key)]);
    }
    return entries;
}

}  // namespace tintora::cli
