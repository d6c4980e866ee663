#include "analysis/one_pass_tally.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace tintora {

namespace {

constexpr TPixel kRGBMask = 0x00FFFFFFu;

// Open addressing with linear probing over at least twice as many slots as
// there can be colours, so that a probe rarely goes past a slot or two.
// Each thread keeps its table and its entries from one picture to the next:
// a batch of small files then allocates nothing after the first one.
struct TScratch {
    std::vector<std::uint32_t> Slots;
    std::vector<TColourCount> Entries;
};

TScratch& ThreadScratch() {
    thread_local TScratch scratch;
    return scratch;
}

// Slots for up to count colours, all empty (0); returns the shift that
// takes a 32-bit hash to a slot number.
unsigned ClearedSlots(std::vector<std::uint32_t>& slots, std::size_t count) {
    const std::size_t size = std::bit_ceil(std::max<std::size_t>(2 * count, 64));
    slots.assign(size, 0);
    return 32u - static_cast<unsigned>(std::countr_zero(size));
}

// Fibonacci hashing: the high bits of the product mix every colour byte.
inline std::uint32_t Slot(TPixel rgb, unsigned shift) { return (rgb * 0x9E3779B1u) >> shift; }

}  // namespace

std::vector<TColourCount> OnePassTally(const TPixel* pixels, std::size_t count) {
    TScratch& scratch = ThreadScratch();
    // A slot holds an entry's index + 1; 0 is empty.
    const unsigned shift = ClearedSlots(scratch.Slots, count);
    std::uint32_t* slots = scratch.Slots.data();
    const std::uint32_t mask = static_cast<std::uint32_t>(scratch.Slots.size() - 1);
    scratch.Entries.resize(count);  // left unset: see TColourCount
    TColourCount* entries = scratch.Entries.data();
    std::uint32_t distinct = 0;
    // Runs of one colour are counted without a look-up.
    TPixel lastRGB = 0;
    TColourCount* last = nullptr;
    for (std::size_t i = 0; i < count; ++i) {
        const TPixel p = pixels[i];
        const TPixel rgb = p & kRGBMask;
        if (last != nullptr && rgb == lastRGB) {
            ++last->Count;
            continue;
        }
        std::uint32_t slot = Slot(rgb, shift);
        while (true) {
            const std::uint32_t held = slots[slot];
            if (held == 0) {
                slots[slot] = distinct + 1;
                last = &entries[distinct++];
                *last = {p, 1};
                break;
            }
            if ((entries[held - 1].Colour & kRGBMask) == rgb) {
                last = &entries[held - 1];
                ++last->Count;
                break;
            }
            slot = (slot + 1) & mask;
        }
        lastRGB = rgb;
    }
    return std::vector<TColourCount>(entries, entries + distinct);
}

std::size_t OnePassDistinctCount(const TPixel* pixels, std::size_t count) {
    TScratch& scratch = ThreadScratch();
    // A slot holds a colour + 1; 0 is empty.
    const unsigned shift = ClearedSlots(scratch.Slots, count);
    std::uint32_t* slots = scratch.Slots.data();
    const std::uint32_t mask = static_cast<std::uint32_t>(scratch.Slots.size() - 1);
    std::size_t distinct = 0;
    TPixel lastRGB = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const TPixel rgb = pixels[i] & kRGBMask;
        if (i != 0 && rgb == lastRGB) continue;
        lastRGB = rgb;
        const std::uint32_t key = rgb + 1;
        std::uint32_t slot = Slot(rgb, shift);
        while (slots[slot] != 0 && slots[slot] != key) slot = (slot + 1) & mask;
        if (slots[slot] == 0) {
            slots[slot] = key;
            ++distinct;
        }
    }
    return distinct;
}

}  // namespace tintora
