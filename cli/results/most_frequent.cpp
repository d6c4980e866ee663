#include "cli/results/most_frequent.h"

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

namespace {

template <class Entry>
std::vector<Entry> MostFrequentTotalsFirst(const Entry* tally, std::size_t count,
                                           std::optional<std::uint64_t> top) {
    const std::size_t listed =
        top ? static_cast<std::size_t>(std::min<std::uint64_t>(*top, count)) : count;
    // A 64-bit count leaves no room for the position in one key: positions
    // are sorted by count, ties by position.
    std::vector<std::uint32_t> order(count);
    for (std::size_t i = 0; i < count; ++i) order[i] = static_cast<std::uint32_t>(i);
    const auto before = [tally](std::uint32_t a, std::uint32_t b) {
        return tally[a].Count != tally[b].Count ? tally[a].Count > tally[b].Count : a < b;
    };
    const auto middle = order.begin() + static_cast<std::ptrdiff_t>(listed);
    if (listed < order.size()) {
        std::partial_sort(order.begin(), middle, order.end(), before);
    } else {
        std::sort(order.begin(), order.end(), before);
    }
    std::vector<Entry> entries;
    entries.reserve(listed);
    for (auto i = order.begin(); i != middle; ++i) entries.push_back(tally[*i]);
    return entries;
}

}  // namespace

std::vector<TColourTotal> MostFrequentFirst(const TColourTotal* tally, std::size_t count,
                                            std::optional<std::uint64_t> top) {
    return MostFrequentTotalsFirst(tally, count, top);
}

std::vector<TWideColourTotal> MostFrequentFirst(const TWideColourTotal* tally, std::size_t count,
                                                std::optional<std::uint64_t> top) {
    return MostFrequentTotalsFirst(tally, count, top);
}

}  // namespace tintora::cli
