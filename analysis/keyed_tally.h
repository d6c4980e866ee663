#pragma once
// A tally for what the distinct-colour tally does not cover: colours told
// apart by alpha too (32-bit keys), pixels left out by their alpha, and
// counts that run on over many frames or files. Entries come in order of
// first appearance and keep the first pixel word met; counts are checked,
// never wrapped.
//
// Entry positions (position + 1, 0 empty) are found by red, green and blue
// in one table per 24-bit colour, whose zero pages the system maps only as
// they are touched; by alpha too in an open-addressing table probed
// linearly from a multiplicative hash of the key, grown to twice its size
// at half full. A run of equal pixels costs one look-up.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "analysis/colour_count.h"
#include "common/pixmap.h"

namespace tintora {

enum class TTallyKey : std::uint8_t { Rgb, Rgba };

// How a picture's pixels are taken: Opaque for formats whose pixels carry no
// transparency (their alpha bytes mean nothing and read as 255);
// SkipTransparent leaves pixels of alpha 0 out.
struct TPixelTake {
    bool Opaque = false;
    bool SkipTransparent = false;
};

class TKeyedTally {
public:
    explicit TKeyedTally(TTallyKey key);

    void AddPixels(const TPixel* pixels, std::size_t count, TPixelTake take);
    void AddMap(const TPixmap& map, TPixelTake take);
    // Another tally's entries (one per key, as a tally has them), counts
    // summed; when a sum would not fit, raises ERangeError and changes nothing.
    void AddEntries(const TColourCount* entries, std::size_t count);

    std::size_t DistinctCount() const { return entries_.size(); }
    std::uint64_t PixelsCounted() const { return pixels_; }
    const std::vector<TColourCount>& Entries() const { return entries_; }
    std::vector<TColourCount> TakeEntries();

private:
    // The entry of this pixel word's key, made when new.
    TColourCount& EntryOf(TPixel colour);
    const TColourCount* Find(TPixel colour) const;
    void Add(TColourCount& entry, std::uint32_t count);
    void Grow();

    struct FreeTable {
        void operator()(std::uint32_t* table) const;
    };

    TPixel mask_;
    std::unique_ptr<std::uint32_t[], FreeTable> direct_;  // by colour only
    std::vector<std::uint32_t> slots_;
    int shift_;
    std::vector<TColourCount> entries_;
    std::uint64_t pixels_ = 0;
};

}  // namespace tintora
