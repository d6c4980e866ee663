#pragma once
// The tally of colours at 16 bits a sample: what `--depth 16` lists. Keys
// are red, green and blue (48 bits), or those and alpha (64 bits); entries
// come in order of first appearance, keep the first pixel word met of
// their key, and count in 64 bits, checked, never wrapped.
//
// An open-addressing table of entry positions (position + 1, 0 empty),
// probed linearly from a multiplicative hash of the key and grown to twice
// its size at half full (entry_slots.h, as the keyed tally's); a run of
// equal pixels costs one look-up. Sixteen-
// bit pictures are label and instance pictures far more often than photos,
// so the table stays small; it grows with the distinct colours, never with
// the pixels.
//
// 8-bit frames and tallies come in at v x 257 (wide_pixmap.h), so a set of
// 8-bit and 16-bit pictures is counted on one scale.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/colour_count.h"
#include "analysis/entry_slots.h"
#include "analysis/keyed_tally.h"
#include "common/wide_pixmap.h"

namespace tintora {

struct TWideColourTotal {
    TWideColourTotal() {}
    constexpr TWideColourTotal(TWidePixel colour, std::uint64_t count)
        : Colour(colour), Count(count) {}
    TWidePixel Colour;
    std::uint64_t Count;
    friend bool operator==(const TWideColourTotal&, const TWideColourTotal&) = default;
};

// 8-bit entries at 16 bits: the same colours and counts, in the same order.
std::vector<TWideColourTotal> WidenEntries(const TColourCount* entries, std::size_t count);
std::vector<TWideColourTotal> WidenEntries(const TColourTotal* entries, std::size_t count);

class TWideTally {
public:
    explicit TWideTally(TTallyKey key);

    // Pixels of a 16-bit frame; with take.Opaque their alpha reads as 65535,
    // with take.SkipTransparent pixels of alpha 0 are left out.
    void AddPixels(const TWidePixel* pixels, std::size_t count, TPixelTake take);
    void AddMap(const TWidePixmap& map, TPixelTake take);
    // An 8-bit frame, each value x 257.
    void AddNarrowMap(const TPixmap& map, TPixelTake take);
    // Another tally's entries (one per key), counts summed. All or nothing:
    // when a sum would not fit, raises ERangeError and changes nothing.
    void AddEntries(const TWideColourTotal* entries, std::size_t count);

    // Counts no more once it holds `most` colours and meets one more: for a
    // caller that wants to know the distinct colours only up to a point.
    void LimitDistinct(std::size_t most) { most_ = most; }
    bool PassedLimit() const { return passed_; }

    std::size_t DistinctCount() const { return entries_.size(); }
    std::uint64_t PixelsCounted() const { return pixels_; }
    const std::vector<TWideColourTotal>& Entries() const { return entries_; }
    // The entries, leaving the tally empty for the next picture.
    std::vector<TWideColourTotal> TakeEntries();

private:
    std::size_t EntryOf(TWidePixel colour);
    const TWideColourTotal* Find(TWidePixel colour) const;
    void Add(TWideColourTotal& entry, std::uint64_t count);
    // Entry i's key, for the slots.
    auto KeyOf() const {
        return [this](std::size_t i) { return entries_[i].Colour & mask_; };
    }

    TWidePixel mask_;
    TEntrySlots<TWidePixel> slots_;
    std::vector<TWideColourTotal> entries_;
    std::uint64_t pixels_ = 0;
    std::size_t most_ = SIZE_MAX;
    bool passed_ = false;
};

}  // namespace tintora
