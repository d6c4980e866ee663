#pragma once
// A tally for what the distinct-colour tally does not cover: colours told
// apart by alpha too (32-bit keys), pixels left out by their alpha, and
// counts that run on over many frames or files, in 64 bits. Entries come in
// order of first appearance and keep the first pixel word met; counts are
// checked, never wrapped.
//
// The frames of an animation are counted at the cost of what each changes,
// not of its whole canvas: the tally keeps each colour's count in the frame
// on show (its live count) and the frame from which that count has held;
// a frame adds nothing for the colours it leaves alone, and a live count is
// folded into the colour's total (live x frames it held) only when it
// changes, and once more at the end. A colour new in a frame can only lie
// where the frame changed, so reading the changed rectangle row by row
// meets new colours in the order a walk of the whole canvas would.
//
// Entry positions (position + 1, 0 empty) are found by red, green and blue
// in one table per 24-bit colour, whose zero pages the system maps only as
// they are touched; by alpha too in an open-addressing table probed
// linearly from a multiplicative hash of the key, grown to twice its size
// at half full (entry_slots.h). A run of equal pixels costs one look-up.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "analysis/colour_count.h"
#include "analysis/entry_slots.h"
#include "common/colour_words.h"
#include "common/frame_area.h"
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
    TKeyedTally(TTallyKey key, TPixelTake take = {});

    void AddPixels(const TPixel* pixels, std::size_t count, TPixelTake take);
    void AddMap(const TPixmap& map, TPixelTake take);
    // Another tally's entries (one per key, as a tally has them), counts
    // summed; when a sum would not fit, raises ERangeError and changes nothing.
    void AddEntries(const TColourTotal* entries, std::size_t count);

    // Frames, taken as the constructor's take says. Before a frame changes
    // the canvas, FrameWillChange gets the canvas and the area about to
    // change (none for the first frame); once it has changed, FrameChanged
    // gets the same area (the whole frame for the first): the frame is then
    // counted whole. An area is clipped to the canvas.
    void FrameWillChange(const TPixmap& canvas, const TFrameArea& area);
    void FrameChanged(const TPixmap& canvas, const TFrameArea& area);
    std::uint64_t FramesCounted() const { return frames_; }
    // The take of the frames to come, for a caller that learns it late.
    void SetTake(TPixelTake take) { take_ = take; }

    std::size_t DistinctCount() const { return entries_.size(); }
    // With frames, every colour met (even one no longer on show) is listed.
    std::uint64_t PixelsCounted() const { return pixels_; }
    const std::vector<TColourTotal>& Entries();
    std::vector<TColourTotal> TakeEntries();

private:
    // The position of this pixel word's key in entries_, made when new.
    std::size_t EntryOf(TPixel colour);
    const TColourTotal* Find(TPixel colour) const;
    void Add(TColourTotal& entry, std::uint64_t count);
    // Entry i's key, for the slots.
    auto KeyOf() const {
        return [this](std::size_t i) { return entries_[i].Colour & mask_; };
    }
    // Adds live x (frames since it last changed) to entry i's total.
    void Fold(std::size_t i);
    void FoldAll();
    template <int Sign>
    void ChangeLive(const TPixmap& canvas, const TFrameArea& area);

    TPixel mask_;
    TColourWords direct_;  // by colour only
    TEntrySlots<TPixel> slots_;
    std::vector<TColourTotal> entries_;
    std::uint64_t pixels_ = 0;
    // Frames: the take, each entry's live count and the frame it holds
    // from, the pixels counted in the frame on show, and frames counted.
    TPixelTake take_;
    std::vector<std::uint64_t> live_;
    std::vector<std::uint64_t> since_;
    std::uint64_t live_total_ = 0;
    std::uint64_t frames_ = 0;
};

}  // namespace tintora
