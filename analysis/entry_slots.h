#pragma once
// What the keyed tallies (keyed_tally.h at 8 bits, wide_tally.h at 16)
// share: the table that finds an entry by its key, and the checked sum.
//
// The table holds an entry's position + 1 per slot, 0 for an empty one,
// probed linearly from a multiplicative hash of the key and grown to twice
// its size at half full, so that a probe rarely passes a slot or two. It
// keeps no keys of its own: the tally says which key entry i has, so the
// table costs 4 bytes a slot and grows with the distinct colours, never with
// the pixels.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/exceptions.h"

namespace tintora {

// The most a count, or a tally's pixels, may reach.
inline constexpr std::uint64_t kMostTallyCount = std::numeric_limits<std::uint64_t>::max();

[[noreturn]] inline void TallyCountTooLarge() {
    throw ERangeError("The count of a colour exceeds " + std::to_string(kMostTallyCount) +
                      " pixels");
}

// count more pixels of an entry, summed into the entry's count and the
// tally's pixels; raises ERangeError and changes neither when a sum would
// not fit.
inline void AddTallyCount(std::uint64_t& entryCount, std::uint64_t& pixels, std::uint64_t count) {
    if (count > kMostTallyCount - entryCount || count > kMostTallyCount - pixels) {
        TallyCountTooLarge();
    }
    entryCount += count;
    pixels += count;
}

// The first half of adding another tally's entries all or nothing: every
// sum they make with the tally's entries (found by find, null for a colour
// new to it) and with its pixels is checked before the first count
// changes; raises ERangeError when one would not fit. Answers how many of
// the entries are new, so that room is made for them before they come.
template <class Entry, class FindEntry>
std::size_t FreshAfterCheckingSums(const Entry* entries, std::size_t count, std::uint64_t pixels,
                                   const FindEntry& find) {
    std::size_t fresh = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const Entry* existing = find(entries[i].Colour);
        if (existing == nullptr) {
            ++fresh;
        } else if (entries[i].Count > kMostTallyCount - existing->Count) {
            TallyCountTooLarge();
        }
        if (entries[i].Count > kMostTallyCount - pixels) TallyCountTooLarge();
        pixels += entries[i].Count;
    }
    return fresh;
}

// Room for `fresh` entries beyond those held, taken before the first count
// changes. Past the room there is, it at least doubles, as a vector's own
// growth does: entries that come a few at a time (a saved result's colours
// one by one, a set's files a few new colours each) would otherwise cost a
// copy of all the entries each.
template <class Entry>
void ReserveFreshEntries(std::vector<Entry>& entries, std::size_t fresh) {
    const std::size_t needed = entries.size() + fresh;
    if (needed <= entries.capacity()) return;
    entries.reserve(std::max(needed, 2 * entries.capacity()));
}

// Key: the 32-bit or 64-bit word an entry is found by.
template <class Key>
class TEntrySlots {
public:
    // 2^firstBits slots to start with.
    explicit TEntrySlots(int firstBits) : firstBits_(firstBits) { Clear(); }

    // The slot of key: its entry's position + 1, or 0 where an entry of it
    // would go. keyOf(i) is the key of entry i.
    template <class KeyOf>
    std::uint32_t& Find(Key key, const KeyOf& keyOf) {
        return slots_[PlaceOf(key, keyOf)];
    }
    template <class KeyOf>
    std::uint32_t Find(Key key, const KeyOf& keyOf) const {
        return slots_[PlaceOf(key, keyOf)];
    }

    // Whether `entries` entries would fill more than half the slots.
    bool Crowded(std::size_t entries) const { return entries * 2 > slots_.size(); }

    // Twice as many slots, the first `entries` entries filed again. Raises
    // ERangeError past 2^32 slots, which positions of 32 bits cannot tell.
    template <class KeyOf>
    void Grow(std::size_t entries, const KeyOf& keyOf) {
        const int bits = kKeyBits - shift_ + 1;
        if (bits > 32) throw ERangeError("More distinct colours than a tally can hold");
        slots_.assign(std::size_t{1} << bits, 0);
        shift_ = kKeyBits - bits;
        const std::size_t wrap = slots_.size() - 1;
        for (std::size_t i = 0; i < entries; ++i) {
            std::size_t at = Hash(keyOf(i));
            while (slots_[at] != 0) at = (at + 1) & wrap;
            slots_[at] = static_cast<std::uint32_t>(i + 1);
        }
    }

    // Empty, at the first size.
    void Clear() {
        slots_.assign(std::size_t{1} << firstBits_, 0);
        shift_ = kKeyBits - firstBits_;
    }

private:
    static constexpr int kKeyBits = 8 * sizeof(Key);
    // The golden ratio's fraction at the key's width.
    static constexpr Key kMultiplier =
        sizeof(Key) == 4 ? Key{0x9E3779B1u} : static_cast<Key>(0x9E3779B97F4A7C15ull);

    // The key's top bits after the multiplication: as many as there are
    // slots.
    std::size_t Hash(Key key) const {
        return static_cast<std::size_t>((key * kMultiplier) >> shift_);
    }

    template <class KeyOf>
    std::size_t PlaceOf(Key key, const KeyOf& keyOf) const {
        const std::size_t wrap = slots_.size() - 1;
        std::size_t at = Hash(key);
        for (;;) {
            const std::uint32_t slot = slots_[at];
            if (slot == 0 || keyOf(slot - 1) == key) return at;
            at = (at + 1) & wrap;
        }
    }

    int firstBits_;
    std::vector<std::uint32_t> slots_;
    int shift_ = 0;
};

}  // namespace tintora
