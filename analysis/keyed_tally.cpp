#include "analysis/keyed_tally.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>

#include "platform/exceptions.h"

namespace tintora {

namespace {

constexpr int kFirstBits = 12;
constexpr std::uint64_t kMostCount = std::numeric_limits<std::uint64_t>::max();

std::uint32_t Hash(TPixel key, int shift) {
    return static_cast<std::uint32_t>((key * 0x9E3779B1u) >> shift);
}

[[noreturn]] void CountTooLarge() {
    throw ERangeError("The count of a colour exceeds " + std::to_string(kMostCount) + " pixels");
}

// The pixel as taken: a format without transparency reads as opaque; with
// SkipTransparent, false for a pixel left out.
bool Taken(TPixel& colour, TPixelTake take) {
    if (take.Opaque) {
        colour |= 0xFF000000u;
        return true;
    }
    return !(take.SkipTransparent && PixelAlpha(colour) == 0);
}

}  // namespace

TKeyedTally::TKeyedTally(TTallyKey key, TPixelTake take)
    : mask_(key == TTallyKey::Rgba ? 0xFFFFFFFFu : 0x00FFFFFFu),
      slots_(std::size_t{1} << kFirstBits),
      shift_(32 - kFirstBits),
      take_(take) {
    if (key == TTallyKey::Rgb) direct_ = MakeColourWords();
}

void TKeyedTally::Grow() {
    const int bits = 32 - shift_ + 1;
    if (bits > 32) throw ERangeError("More distinct colours than a tally can hold");
    slots_.assign(std::size_t{1} << bits, 0);
    shift_ = 32 - bits;
    const std::uint32_t wrap = static_cast<std::uint32_t>(slots_.size() - 1);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        std::uint32_t at = Hash(entries_[i].Colour & mask_, shift_);
        while (slots_[at] != 0) at = (at + 1) & wrap;
        slots_[at] = static_cast<std::uint32_t>(i + 1);
    }
}

std::size_t TKeyedTally::EntryOf(TPixel colour) {
    const TPixel key = colour & mask_;
    if (direct_) {
        std::uint32_t& position = direct_[key];
        if (position == 0) {
            entries_.emplace_back(colour, 0);
            position = static_cast<std::uint32_t>(entries_.size());
        }
        return position - 1;
    }
    const std::uint32_t wrap = static_cast<std::uint32_t>(slots_.size() - 1);
    std::uint32_t at = Hash(key, shift_);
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
    entries_.emplace_back(colour, 0);
    slots_[at] = static_cast<std::uint32_t>(entries_.size());
    return entries_.size() - 1;
}

void TKeyedTally::Add(TColourTotal& entry, std::uint64_t count) {
    if (count > kMostCount - entry.Count || count > kMostCount - pixels_) CountTooLarge();
    entry.Count += count;
    pixels_ += count;
}

void TKeyedTally::AddPixels(const TPixel* pixels, std::size_t count, TPixelTake take) {
    std::size_t i = 0;
    while (i < count) {
        TPixel colour = pixels[i];
        std::size_t run = 1;
        while (i + run < count && pixels[i + run] == colour) ++run;
        i += run;
        if (Taken(colour, take)) Add(entries_[EntryOf(colour)], run);
    }
}

void TKeyedTally::AddMap(const TPixmap& map, TPixelTake take) {
    AddPixels(map.data(), map.size() * map.width(), take);
}

const TColourTotal* TKeyedTally::Find(TPixel colour) const {
    const TPixel key = colour & mask_;
    if (direct_) {
        const std::uint32_t position = direct_[key];
        return position == 0 ? nullptr : &entries_[position - 1];
    }
    const std::uint32_t wrap = static_cast<std::uint32_t>(slots_.size() - 1);
    for (std::uint32_t at = Hash(key, shift_);; at = (at + 1) & wrap) {
        const std::uint32_t slot = slots_[at];
        if (slot == 0) return nullptr;
        if ((entries_[slot - 1].Colour & mask_) == key) return &entries_[slot - 1];
    }
}

// All or nothing, so that a set merged from many files stays what it was
// when one of them does not fit: every sum is checked and every block this
// needs is taken before the first count changes.
void TKeyedTally::AddEntries(const TColourTotal* entries, std::size_t count) {
    std::size_t fresh = 0;
    std::uint64_t pixels = pixels_;
    for (std::size_t i = 0; i < count; ++i) {
        const TColourTotal* existing = Find(entries[i].Colour);
        if (existing == nullptr) {
            ++fresh;
        } else if (entries[i].Count > kMostCount - existing->Count) {
            CountTooLarge();
        }
        if (entries[i].Count > kMostCount - pixels) CountTooLarge();
        pixels += entries[i].Count;
    }
    entries_.reserve(entries_.size() + fresh);
    if (!direct_) {
        while ((entries_.size() + fresh) * 2 > slots_.size()) Grow();
    }
    for (std::size_t i = 0; i < count; ++i) {
        Add(entries_[EntryOf(entries[i].Colour)], entries[i].Count);
    }
}

void TKeyedTally::Fold(std::size_t i) {
    const std::uint64_t held = frames_ - since_[i];
    if (held == 0) return;
    std::uint64_t more = 0;
    if (__builtin_mul_overflow(live_[i], held, &more) || more > kMostCount - entries_[i].Count) {
        CountTooLarge();
    }
    entries_[i].Count += more;
    since_[i] = frames_;
}

void TKeyedTally::FoldAll() {
    for (std::size_t i = 0; i < live_.size(); ++i) Fold(i);
}

// Sign -1 takes the area's pixels out of the frame on show, +1 puts the
// changed ones in; a run of equal pixels costs one look-up.
template <int Sign>
void TKeyedTally::ChangeLive(const TPixmap& canvas, const TFrameArea& area) {
    const std::size_t left = std::min(area.Left, canvas.width());
    const std::size_t right = std::min(canvas.width(), left + std::min(area.Width, canvas.width()));
    const std::size_t top = std::min(area.Top, canvas.size());
    const std::size_t bottom = std::min(canvas.size(), top + std::min(area.Height, canvas.size()));
    for (std::size_t y = top; y < bottom; ++y) {
        const TPixel* row = canvas[y].data();
        std::size_t x = left;
        while (x < right) {
            TPixel colour = row[x];
            std::size_t run = 1;
            while (x + run < right && row[x + run] == colour) ++run;
            x += run;
            if (!Taken(colour, take_)) continue;
            const std::size_t i = EntryOf(colour);
            if (i >= live_.size()) {
                live_.resize(entries_.size(), 0);
                since_.resize(entries_.size(), frames_);
            }
            Fold(i);
            if constexpr (Sign > 0) {
                live_[i] += run;
                live_total_ += run;
            } else {
                live_[i] -= run;
                live_total_ -= run;
            }
        }
    }
}

void TKeyedTally::FrameWillChange(const TPixmap& canvas, const TFrameArea& area) {
    ChangeLive<-1>(canvas, area);
}

void TKeyedTally::FrameChanged(const TPixmap& canvas, const TFrameArea& area) {
    ChangeLive<+1>(canvas, area);
    if (live_total_ > kMostCount - pixels_) CountTooLarge();
    pixels_ += live_total_;
    ++frames_;
}

const std::vector<TColourTotal>& TKeyedTally::Entries() {
    FoldAll();
    return entries_;
}

std::vector<TColourTotal> TKeyedTally::TakeEntries() {
    FoldAll();
    if (direct_) {
        for (const TColourTotal& entry : entries_) direct_[entry.Colour & mask_] = 0;
    }
    slots_.assign(std::size_t{1} << kFirstBits, 0);
    shift_ = 32 - kFirstBits;
    pixels_ = 0;
    live_.clear();
    since_.clear();
    live_total_ = 0;
    frames_ = 0;
    std::vector<TColourTotal> taken = std::move(entries_);
    entries_.clear();
    return taken;
}

}  // namespace tintora
