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

std::uint32_t Hash(TPixel key, int shift) {
    return static_cast<std::uint32_t>((key * 0x9E3779B1u) >> shift);
}

}  // namespace

void TKeyedTally::FreeTable::operator()(std::uint32_t* table) const { std::free(table); }

TKeyedTally::TKeyedTally(TTallyKey key)
    : mask_(key == TTallyKey::Rgba ? 0xFFFFFFFFu : 0x00FFFFFFu),
      slots_(std::size_t{1} << kFirstBits),
      shift_(32 - kFirstBits) {
    if (key == TTallyKey::Rgb) {
        direct_.reset(
            static_cast<std::uint32_t*>(std::calloc(std::size_t{1} << 24, sizeof(std::uint32_t))));
        if (!direct_) throw std::bad_alloc();
    }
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

TColourCount& TKeyedTally::EntryOf(TPixel colour) {
    const TPixel key = colour & mask_;
    if (direct_) {
        std::uint32_t& position = direct_[key];
        if (position == 0) {
            entries_.emplace_back(colour, 0);
            position = static_cast<std::uint32_t>(entries_.size());
        }
        return entries_[position - 1];
    }
    const std::uint32_t wrap = static_cast<std::uint32_t>(slots_.size() - 1);
    std::uint32_t at = Hash(key, shift_);
    for (;;) {
        const std::uint32_t slot = slots_[at];
        if (slot == 0) break;
        if ((entries_[slot - 1].Colour & mask_) == key) return entries_[slot - 1];
        at = (at + 1) & wrap;
    }
    if ((entries_.size() + 1) * 2 > slots_.size()) {
        Grow();
        return EntryOf(colour);
    }
    entries_.emplace_back(colour, 0);
    slots_[at] = static_cast<std::uint32_t>(entries_.size());
    return entries_.back();
}

void TKeyedTally::Add(TColourCount& entry, std::uint32_t count) {
    if (count > std::numeric_limits<std::uint32_t>::max() - entry.Count) {
        throw ERangeError("The count of a colour exceeds " +
                          std::to_string(std::numeric_limits<std::uint32_t>::max()) + " pixels");
    }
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
        if (take.Opaque) {
            colour |= 0xFF000000u;
        } else if (take.SkipTransparent && PixelAlpha(colour) == 0) {
            continue;
        }
        // A run longer than a count can hold is added in parts, each checked.
        while (run != 0) {
            const auto part = static_cast<std::uint32_t>(
                std::min<std::size_t>(run, std::numeric_limits<std::uint32_t>::max()));
            Add(EntryOf(colour), part);
            run -= part;
        }
    }
}

void TKeyedTally::AddMap(const TPixmap& map, TPixelTake take) {
    AddPixels(map.data(), map.size() * map.width(), take);
}

const TColourCount* TKeyedTally::Find(TPixel colour) const {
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
void TKeyedTally::AddEntries(const TColourCount* entries, std::size_t count) {
    std::size_t fresh = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const TColourCount* existing = Find(entries[i].Colour);
        if (existing == nullptr) {
            ++fresh;
        } else if (entries[i].Count > std::numeric_limits<std::uint32_t>::max() - existing->Count) {
            throw ERangeError("The count of a colour exceeds " +
                              std::to_string(std::numeric_limits<std::uint32_t>::max()) +
                              " pixels");
        }
    }
    entries_.reserve(entries_.size() + fresh);
    if (!direct_) {
        while ((entries_.size() + fresh) * 2 > slots_.size()) Grow();
    }
    for (std::size_t i = 0; i < count; ++i) Add(EntryOf(entries[i].Colour), entries[i].Count);
}

std::vector<TColourCount> TKeyedTally::TakeEntries() {
    if (direct_) {
        for (const TColourCount& entry : entries_) direct_[entry.Colour & mask_] = 0;
    }
    slots_.assign(std::size_t{1} << kFirstBits, 0);
    shift_ = 32 - kFirstBits;
    pixels_ = 0;
    std::vector<TColourCount> taken = std::move(entries_);
    entries_.clear();
    return taken;
}

}  // namespace tintora
