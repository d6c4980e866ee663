#pragma once
// The tally of a palette picture from its indices (common/index_row_sink.h):
// a count and a first position in the walk per index, then the indices
// turned into their words and summed by colour. Its entries are the ones the
// tally of the picture's map gives, entry for entry: TallyColours' (by red,
// green and blue), or a TKeyedTally's of one frame (alpha told apart,
// pixels of alpha 0 left out). docs/tally.md says why they agree.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/colour_count.h"
#include "analysis/keyed_tally.h"
#include "common/index_row_sink.h"

namespace tintora {

// One colour of the picture and where the walk first met it.
struct TIndexedColour {
    TPixel Colour;  // the first pixel word met of the colour
    std::uint64_t Count;
    std::uint64_t First;  // y * width + x of that pixel
};

class TIndexTally final : public TIndexRowSink {
public:
    // Colours told apart as key says; with skipTransparent, pixels of
    // alpha 0 are not counted.
    explicit TIndexTally(TTallyKey key = TTallyKey::Rgb, bool skipTransparent = false);

    bool TakesIndices(std::uint32_t width, std::uint32_t height) override;
    void TakePalette(const TIndexPalette& palette) override;
    void TakeIndices(std::uint32_t y, std::uint32_t x, const std::uint8_t* indices,
                     std::size_t count) override;
    void TakeBackground(std::uint32_t y, std::uint32_t x, std::size_t count) override;

    // The colours in order of first appearance.
    std::vector<TIndexedColour> Colours() const;
    // The same as TallyColours gives the map (with the RGB key, nothing
    // left out: one picture's counts fit 32 bits) ...
    std::vector<TColourCount> Entries() const;
    // ... and as TKeyedTally gives it, with this tally's key and take.
    std::vector<TColourTotal> Totals() const;
    std::size_t DistinctCount() const { return Colours().size(); }
    std::uint64_t PixelsCounted() const;

private:
    // A symbol is what the hot loop counts: an index, or a byte of packed
    // indices, whose pixels are counted once the walk is over.
    static constexpr std::size_t kSymbols = 256;
    static constexpr std::uint64_t kUnseen = ~std::uint64_t{0};

    void CountInOrder(const std::uint8_t* symbols, std::size_t count, std::uint64_t at);
    void CountAnyOrder(const std::uint8_t* symbols, std::size_t count, std::uint64_t at);
    void CountTail(const std::uint8_t* packed, std::size_t pixels, std::uint64_t at);
    // The first sighting of a symbol at position at, in walk order.
    void See(std::uint8_t symbol, std::uint64_t at);
    std::uint32_t IndexAt(std::uint8_t symbol, unsigned k) const;
    // Every index's count, background last.
    void IndexCounts(std::uint64_t (&counts)[kSymbols + 1]) const;

    TPixel mask_;
    bool skipTransparent_;
    std::uint64_t width_ = 0;
    TIndexPalette palette_;
    unsigned perSymbol_ = 1;  // pixels in a symbol
    // Four tables of counts, so that a row of mixed symbols does not wait on
    // one counter; a run of one symbol goes to the first alone.
    std::uint64_t lanes_[4][kSymbols] = {};
    // The pixels of packed rows' last bytes, by index, and the background.
    std::uint64_t tail_[kSymbols] = {};
    std::uint64_t background_ = 0;
    bool symbolSeen_[kSymbols] = {};
    std::uint64_t first_[kSymbols + 1];  // by index, background last
    // One past the farthest pixel handed over: a piece that starts there or
    // later comes after everything met so far.
    std::uint64_t walked_ = 0;
};

}  // namespace tintora
