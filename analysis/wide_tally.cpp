#include "analysis/wide_tally.h"

#include "platform/exceptions.h"

namespace tintora {

namespace {

constexpr int kFirstBits = 10;
constexpr TWidePixel kWideAlpha = ~kWideRgbMask;
constexpr std::size_t kNoEntry = SIZE_MAX;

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
    : mask_(key == TTallyKey::Rgba ? ~TWidePixel{0} : kWideRgbMask), slots_(kFirstBits) {}

std::size_t TWideTally::EntryOf(TWidePixel colour) {
    const TWidePixel key = colour & mask_;
    std::uint32_t* slot = &slots_.Find(key, KeyOf());
    if (*slot != 0) return *slot - 1;
    if (slots_.Crowded(entries_.size() + 1)) {
        slots_.Grow(entries_.size(), KeyOf());
        slot = &slots_.Find(key, KeyOf());
    }
    if (entries_.size() >= most_) {
        passed_ = true;
        return kNoEntry;
    }
    entries_.emplace_back(colour, 0);
    *slot = static_cast<std::uint32_t>(entries_.size());
    return entries_.size() - 1;
}

const TWideColourTotal* TWideTally::Find(TWidePixel colour) const {
    const std::uint32_t slot = slots_.Find(colour & mask_, KeyOf());
    return slot == 0 ? nullptr : &entries_[slot - 1];
}

void TWideTally::Add(TWideColourTotal& entry, std::uint64_t count) {
    AddTallyCount(entry.Count, pixels_, count);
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
    const std::size_t fresh = FreshAfterCheckingSums(entries, count, pixels_,
                                                     [this](auto colour) { return Find(colour); });
    ReserveFreshEntries(entries_, fresh);
    while (slots_.Crowded(entries_.size() + fresh)) slots_.Grow(entries_.size(), KeyOf());
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = EntryOf(entries[i].Colour);
        if (at != kNoEntry) Add(entries_[at], entries[i].Count);
    }
}

std::vector<TWideColourTotal> TWideTally::TakeEntries() {
    passed_ = false;
    slots_.Clear();
    pixels_ = 0;
    std::vector<TWideColourTotal> taken = std::move(entries_);
    entries_.clear();
    return taken;
}

}  // namespace tintora
