#include "analysis/near/colour_rank.h"

#include <algorithm>

namespace tintora::near {

namespace {

// Counts below 2^40 (every single picture, nearly every set) and the 24-bit
// value make one 64-bit key, the count inverted so that more sorts first;
// the index rides beside it, and a stable sort keeps equal keys (which
// only entries of one colour share) in index order.
constexpr std::uint64_t kPackedCountLimit = std::uint64_t{1} << 40;

struct TRankKey {
    std::uint64_t Key;
    std::uint32_t Index;
};

// LSD radix sort, 11 bits a pass; a pass whose digit is the same for every
// key changes nothing and is skipped (most counts of a picture are small).
void SortByKey(std::vector<TRankKey>& keys) {
    constexpr int kDigitBits = 11;
    constexpr std::size_t kDigits = std::size_t{1} << kDigitBits;
    std::vector<TRankKey> other(keys.size());
    std::vector<std::size_t> start(kDigits + 1);
    for (int shift = 0; shift < 64; shift += kDigitBits) {
        std::fill(start.begin(), start.end(), 0);
        for (const TRankKey& k : keys) ++start[((k.Key >> shift) & (kDigits - 1)) + 1];
        if (std::any_of(start.begin() + 1, start.end(),
                        [&](std::size_t n) { return n == keys.size(); })) {
            continue;
        }
        for (std::size_t d = 0; d < kDigits; ++d) start[d + 1] += start[d];
        for (const TRankKey& k : keys) other[start[(k.Key >> shift) & (kDigits - 1)]++] = k;
        keys.swap(other);
    }
}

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
    SortByKey(keys);
    for (std::size_t i = 0; i < keys.size(); ++i) order[i] = keys[i].Index;
    return order;
}

}  // namespace tintora::near
