#include "analysis/keyed_tally.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "platform/exceptions.h"

namespace tintora {

namespace {

constexpr int kFirstBits = 12;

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
    : mask_(key == TTallyKey::Rgba ? 0xFFFFFFFFu : 0x00FFFFFFu), slots_(kFirstBits), take_(take) {
    if (key == TTallyKey::Rgb) direct_ = MakeColourWords();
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
    std::uint32_t* slot = &slots_.Find(key, KeyOf());
    if (*slot != 0) return *slot - 1;
    if (slots_.Crowded(entries_.size() + 1)) {
        slots_.Grow(entries_.size(), KeyOf());
        slot = &slots_.Find(key, KeyOf());
    }
    entries_.emplace_back(colour, 0);
    *slot = static_cast<std::uint32_t>(entries_.size());
    return entries_.size() - 1;
}

void TKeyedTally::Add(TColourTotal& entry, std::uint64_t count) {
    AddTallyCount(entry.Count, pixels_, count);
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
    const std::uint32_t slot = slots_.Find(key, KeyOf());
    return slot == 0 ? nullptr : &entries_[slot - 1];
}

// All or nothing, so that a set merged from many files stays what it was
// when one of them does not fit: every sum is checked and every block this
// needs is taken before the first count changes.
void TKeyedTally::AddEntries(const TColourTotal* entries, std::size_t count) {
    const std::size_t fresh = FreshAfterCheckingSums(entries, count, pixels_,
                                                     [this](auto colour) { return Find(colour); });
    ReserveFreshEntries(entries_, fresh);
    if (!direct_) {
        while (slots_.Crowded(entries_.size() + fresh)) slots_.Grow(entries_.size(), KeyOf());
    }
    for (std::size_t i = 0; i < count; ++i) {
        Add(entries_[EntryOf(entries[i].Colour)], entries[i].Count);
    }
}

void TKeyedTally::Fold(std::size_t i) {
    const std::uint64_t held = frames_ - since_[i];
    if (held == 0) return;
    std::uint64_t more = 0;
    if (__builtin_mul_overflow(live_[i], held, &more) ||
        more > kMostTallyCount - entries_[i].Count) {
        TallyCountTooLarge();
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
    if (live_total_ > kMostTallyCount - pixels_) TallyCountTooLarge();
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
    slots_.Clear();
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
