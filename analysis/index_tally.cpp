#include "analysis/index_tally.h"

#include <algorithm>
#include <cstring>

namespace tintora {

namespace {

// Bytes of a 16-byte chunk all equal to the first: masks are mostly runs of
// one label, which are then counted at one add, with plain 64-bit compares.
inline bool OneSymbol(const std::uint8_t* s) {
    std::uint64_t low;
    std::uint64_t high;
    std::memcpy(&low, s, 8);
    std::memcpy(&high, s + 8, 8);
    return low == high && low == s[0] * 0x0101010101010101ull;
}

}  // namespace

TIndexTally::TIndexTally(TTallyKey key, bool skipTransparent)
    : mask_(key == TTallyKey::Rgba ? 0xFFFFFFFFu : 0x00FFFFFFu), skipTransparent_(skipTransparent) {
    std::fill(std::begin(first_), std::end(first_), kUnseen);
}

bool TIndexTally::TakesIndices(std::uint32_t width, std::uint32_t) {
    width_ = width;
    return true;
}

void TIndexTally::TakePalette(const TIndexPalette& palette) {
    palette_ = palette;
    const unsigned bits = palette.Bits;
    perSymbol_ = bits == 1 || bits == 2 || bits == 4 ? 8 / bits : 1;
}

// Index k (from the high bits) of a symbol.
std::uint32_t TIndexTally::IndexAt(std::uint8_t symbol, unsigned k) const {
    if (perSymbol_ == 1) return symbol;
    const unsigned bits = 8 / perSymbol_;
    return (symbol >> (8 - bits * (k + 1))) & ((1u << bits) - 1);
}

// In walk order, an index met before was first met earlier than this: only
// a symbol never met can hold a first sighting.
void TIndexTally::See(std::uint8_t symbol, std::uint64_t at) {
    symbolSeen_[symbol] = true;
    for (unsigned k = 0; k < perSymbol_; ++k) {
        std::uint64_t& first = first_[IndexAt(symbol, k)];
        if (first == kUnseen) first = at + k;
    }
}

void TIndexTally::CountInOrder(const std::uint8_t* s, std::size_t count, std::uint64_t at) {
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        if (OneSymbol(s + i)) {
            lanes_[0][s[i]] += 16;
            if (!symbolSeen_[s[i]]) See(s[i], at + i * perSymbol_);
            continue;
        }
        for (std::size_t k = i; k < i + 16; ++k) {
            ++lanes_[k & 3][s[k]];
            if (!symbolSeen_[s[k]]) See(s[k], at + k * perSymbol_);
        }
    }
    for (; i < count; ++i) {
        ++lanes_[i & 3][s[i]];
        if (!symbolSeen_[s[i]]) See(s[i], at + i * perSymbol_);
    }
}

// Out of walk order (an interlaced GIF's rows): a first sighting may come
// before one already kept, so every pixel is weighed.
void TIndexTally::CountAnyOrder(const std::uint8_t* s, std::size_t count, std::uint64_t at) {
    for (std::size_t i = 0; i < count; ++i) {
        ++lanes_[0][s[i]];
        symbolSeen_[s[i]] = true;
        for (unsigned k = 0; k < perSymbol_; ++k) {
            std::uint64_t& first = first_[IndexAt(s[i], k)];
            first = std::min(first, at + i * perSymbol_ + k);
        }
    }
}

// The pixels of a packed row's last byte that belong to the row.
void TIndexTally::CountTail(const std::uint8_t* packed, std::size_t pixels, std::uint64_t at) {
    for (unsigned k = 0; k < pixels; ++k) {
        const std::uint32_t index = IndexAt(*packed, k);
        ++tail_[index];
        first_[index] = std::min(first_[index], at + k);
    }
}

void TIndexTally::TakeIndices(std::uint32_t y, std::uint32_t x, const std::uint8_t* indices,
                              std::size_t count) {
    const std::uint64_t at = std::uint64_t{y} * width_ + x;
    const std::size_t symbols = count / perSymbol_;
    if (at >= walked_) {
        CountInOrder(indices, symbols, at);
    } else {
        CountAnyOrder(indices, symbols, at);
    }
    if (const std::size_t left = count % perSymbol_; left != 0) {
        CountTail(indices + symbols, left, at + symbols * perSymbol_);
    }
    walked_ = std::max(walked_, at + count);
}

void TIndexTally::TakeBackground(std::uint32_t y, std::uint32_t x, std::size_t count) {
    if (count == 0) return;
    const std::uint64_t at = std::uint64_t{y} * width_ + x;
    background_ += count;
    first_[kSymbols] = std::min(first_[kSymbols], at);
    walked_ = std::max(walked_, at + count);
}

void TIndexTally::IndexCounts(std::uint64_t (&counts)[kSymbols + 1]) const {
    std::copy(std::begin(tail_), std::end(tail_), counts);
    counts[kSymbols] = background_;
    for (std::size_t symbol = 0; symbol < kSymbols; ++symbol) {
        const std::uint64_t n =
            lanes_[0][symbol] + lanes_[1][symbol] + lanes_[2][symbol] + lanes_[3][symbol];
        if (n == 0) continue;
        for (unsigned k = 0; k < perSymbol_; ++k) {
            counts[IndexAt(static_cast<std::uint8_t>(symbol), k)] += n;
        }
    }
}

// The indices met, in order of their first pixel; indices of one colour
// are then summed into the entry of the earliest, whose word is the first
// met of that colour. Both sorts are of at most 257 items.
std::vector<TIndexedColour> TIndexTally::Colours() const {
    std::uint64_t counts[kSymbols + 1];
    IndexCounts(counts);
    std::vector<TIndexedColour> met;
    for (std::size_t index = 0; index <= kSymbols; ++index) {
        if (counts[index] == 0) continue;
        const TPixel word = index == kSymbols ? palette_.Background : palette_.Words[index];
        if (skipTransparent_ && PixelAlpha(word) == 0) continue;
        met.push_back({word, counts[index], first_[index]});
    }
    const TPixel mask = mask_;
    std::sort(met.begin(), met.end(), [mask](const TIndexedColour& a, const TIndexedColour& b) {
        const TPixel ka = a.Colour & mask;
        const TPixel kb = b.Colour & mask;
        return ka != kb ? ka < kb : a.First < b.First;
    });
    std::vector<TIndexedColour> colours;
    for (const TIndexedColour& index : met) {
        if (!colours.empty() && (colours.back().Colour & mask) == (index.Colour & mask)) {
            colours.back().Count += index.Count;
        } else {
            colours.push_back(index);
        }
    }
    std::sort(colours.begin(), colours.end(),
              [](const TIndexedColour& a, const TIndexedColour& b) { return a.First < b.First; });
    return colours;
}

std::vector<TColourCount> TIndexTally::Entries() const {
    const std::vector<TIndexedColour> colours = Colours();
    std::vector<TColourCount> entries;
    entries.reserve(colours.size());
    for (const TIndexedColour& c : colours) {
        entries.emplace_back(c.Colour, static_cast<std::uint32_t>(c.Count));
    }
    return entries;
}

std::vector<TColourTotal> TIndexTally::Totals() const {
    const std::vector<TIndexedColour> colours = Colours();
    std::vector<TColourTotal> totals;
    totals.reserve(colours.size());
    for (const TIndexedColour& c : colours) totals.emplace_back(c.Colour, c.Count);
    return totals;
}

std::uint64_t TIndexTally::PixelsCounted() const {
    std::uint64_t pixels = 0;
    for (const TIndexedColour& c : Colours()) pixels += c.Count;
    return pixels;
}

}  // namespace tintora
