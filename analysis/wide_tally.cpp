#include "analysis/wide_tally.h"

#include <limits>
#include <string>

#include "platform/exceptions.h"

namespace tintora {

namespace {

constexpr int kFirstBits = 10;
constexpr int kMostBits = 32;
constexpr std::uint64_t kMostCount = std::numeric_limits<std::uint64_t>::max();
constexpr TWidePixel kWideAlpha = ~kWideRgbMask;
constexpr std::size_t kNoEntry = SIZE_MAX;

std::uint32_t Hash(TWidePixel key, int shift) {
    return static_cast<std::uint32_t>((key * 0x9E3779B97F4A7C15ull) >> shift);
}

[[noreturn]] void CountTooLarge() {
    throw ERangeError("The count of a colour exceeds " + std::to_string(kMostCount) + " pixels");
}

// The pixel as taken: opaque where the format has no transparency; false
// for a pixel left out.
bool Taken(TWidePixel& colour, TPixelTake take) {
    if (take.Opaque) {
        colour |= kWideAlpha;
        return true;
    }
    return !(take.SkipTransparent && WideAlpha(colour) == 0);
}

template <class Entry>
std::vector<TWideColourTotal> Widened(const Entry* entries, std::size_t count) {
    std::vector<TWideColourTotal> wide;
    wide.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        wide.emplace_back(WidenPixel(entries[i].Colour), entries[i].Count);
    }
    return wide;
}

}  // namespace

std::vector<TWideColourTotal> WidenEntries(const TColourCount* entries, std::size_t count) {
    return Widened(entries, count);
}

std::vector<TWideColourTotal> WidenEntries(const TColourTotal* entries, std::size_t count) {
    return Widened(entries, count);
}

TWideTally::TWideTally(TTallyKey key)
    : mask_(key == TTallyKey::Rgba ? ~TWidePixel{0} : kWideRgbMask),
      slots_(std::size_t{1} << kFirstBits),
      shift_(64 - kFirstBits) {}

void TWideTally::Grow() {
    const int bits = 64 - shift_ + 1;
    if (bits > kMostBits) throw ERangeError("More distinct colours than a tally can hold");
    slots_.assign(std::size_t{1} << bits, 0);
    shift_ = 64 - bits;
    const std::size_t wrap = slots_.size() - 1;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        std::size_t at = Hash(entries_[i].Colour & mask_, shift_);
        while (slots_[at] != 0) at = (at + 1) & wrap;
        slots_[at] = static_cast<std::uint32_t>(i + 1);
    }
}

std::size_t TWideTally::EntryOf(TWidePixel colour) {
    const TWidePixel key = colour & mask_;
    const std::size_t wrap = slots_.size() - 1;
    std::size_t at = Hash(key, shift_);
    for (;;) {
        const std::uint32_t slot = slots_[at];
        if (slot == 0) break;
        if ((entries_[slot - 1].Colour & mask_) == key) return slot - 1;
        at = (at + 1) & wrap;
    }
    if ((entries_.size() + 1) * 2 > slots_.size()) {
        Grow();
        return EntryOf(colour);
    }
    if (entries_.size() >= most_) {
        passed_ = true;
        return kNoEntry;
    }
    entries_.emplace_back(colour, 0);
    slots_[at] = static_cast<std::uint32_t>(entries_.size());
    return entries_.size() - 1;
}

const TWideColourTotal* TWideTally::Find(TWidePixel colour) const {
    const TWidePixel key = colour & mask_;
    const std::size_t wrap = slots_.size() - 1;
    for (std::size_t at = Hash(key, shift_);; at = (at + 1) & wrap) {
        const std::uint32_t slot = slots_[at];
        if (slot == 0) return nullptr;
        if ((entries_[slot - 1].Colour & mask_) == key) return &entries_[slot - 1];
    }
}

void TWideTally::Add(TWideColourTotal& entry, std::uint64_t count) {
    if (count > kMostCount - entry.Count || count > kMostCount - pixels_) CountTooLarge();
    entry.Count += count;
    pixels_ += count;
}

void TWideTally::AddPixels(const TWidePixel* pixels, std::size_t count, TPixelTake take) {
    std::size_t i = 0;
    while (i < count && !passed_) {
        TWidePixel colour = pixels[i];
        std::size_t run = 1;
        while (i + run < count && pixels[i + run] == colour) ++run;
        i += run;
        if (!Taken(colour, take)) continue;
        const std::size_t at = EntryOf(colour);
        if (at != kNoEntry) Add(entries_[at], run);
    }
}

void TWideTally::AddMap(const TWidePixmap& map, TPixelTake take) {
    AddPixels(map.data(), map.size() * map.width(), take);
}

void TWideTally::AddNarrowMap(const TPixmap& map, TPixelTake take) {
    const TPixel* pixels = map.data();
    const std::size_t count = map.size() * map.width();
    std::size_t i = 0;
    while (i < count && !passed_) {
        const TPixel narrow = pixels[i];
        std::size_t run = 1;
        while (i + run < count && pixels[i + run] == narrow) ++run;
        i += run;
        TWidePixel colour = WidenPixel(narrow);
        if (!Taken(colour, take)) continue;
        const std::size_t at = EntryOf(colour);
        if (at != kNoEntry) Add(entries_[at], run);
    }
}

// Every sum is checked and the table grown before the first count changes,
// so that a set merged from many files stays what it was when one of them
// does not fit.
void TWideTally::AddEntries(const TWideColourTotal* entries, std::size_t count) {
    std::size_t fresh = 0;
    std::uint64_t pixels = pixels_;
    for (std::size_t i = 0; i < count; ++i) {
        const TWideColourTotal* existing = Find(entries[i].Colour);
        if (existing == nullptr) {
            ++fresh;
        } else if (entries[i].Count > kMostCount - existing->Count) {
            CountTooLarge();
        }
        if (entries[i].Count > kMostCount - pixels) CountTooLarge();
        pixels += entries[i].Count;
    }
    entries_.reserve(entries_.size() + fresh);
    while ((entries_.size() + fresh) * 2 > slots_.size()) Grow();
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = EntryOf(entries[i].Colour);
        if (at != kNoEntry) Add(entries_[at], entries[i].Count);
    }
}

std::vector<TWideColourTotal> TWideTally::TakeEntries() {
    passed_ = false;
    slots_.assign(std::size_t{1} << kFirstBits, 0);
    shift_ = 64 - kFirstBits;
    pixels_ = 0;
    std::vector<TWideColourTotal> taken = std::move(entries_);
    entries_.clear();
    return taken;
}

}  // namespace tintora
