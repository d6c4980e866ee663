#include "analysis/near/colour_rank.h"

#include <algorithm>

namespace tintora::near {

namespace {

// Counts below 2^40 (every single picture, nearly every set) and the 24-bit
// value make one 64-bit key, the count inverted so that more sorts first;
// the index rides beside it for equal keys.
constexpr std::uint64_t kPackedCountLimit = std::uint64_t{1} << 40;

struct TRankKey {
    std::uint64_t Key;
    std::uint32_t Index;
    bool operator<(const TRankKey& other) const {
        return Key != other.Key ? Key < other.Key : Index < other.Index;
    }
};

}  // namespace

std::vector<std::uint32_t> RankOrder(std::span<const TColourTotal> entries) {
    std::vector<std::uint32_t> order(entries.size());
    const bool packable = std::all_of(entries.begin(), entries.end(), [](const TColourTotal& e) {
        return e.Count < kPackedCountLimit;
    });
    if (!packable) {
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
        std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            return RanksBefore(entries[a], a, entries[b], b);
        });
        return order;
    }
    std::vector<TRankKey> keys(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::uint64_t inverted = kPackedCountLimit - 1 - entries[i].Count;
        keys[i] = {(inverted << 24) | (entries[i].Colour & 0x00FFFFFFu),
                   static_cast<std::uint32_t>(i)};
    }
    std::sort(keys.begin(), keys.end());
    for (std::size_t i = 0; i < keys.size(); ++i) order[i] = keys[i].Index;
    return order;
}

}  // namespace tintora::near
