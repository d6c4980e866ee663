#pragma once
// A palette picture handed over as the indices it stores, in place of a map
// of pixel words: a count of a mask then needs neither the map nor a tally
// of words, only a count per index, which the palette turns into colours.
#include <cstddef>
#include <cstdint>

#include "common/pixmap.h"

namespace tintora {

// What the indices of a picture stand for, and how its rows hold them.
struct TIndexPalette {
    // The pixel word each index becomes in the reader's map, for all 256
    // (an index beyond the file's palette gets the word the reader gives
    // it, or is refused by the reader before it is handed over).
    TPixel Words[256] = {};
    // 1, 2, 4 or 8 bits an index, packed from the high bits of each byte
    // down; every row starts on a byte.
    std::uint8_t Bits = 8;
    // The word of the pixels no index covers: a GIF's screen around its
    // first frame.
    TPixel Background = 0;
};

class TIndexRowSink {
public:
    virtual ~TIndexRowSink() = default;
    // Asked once, when the picture's size is known; false, and the picture
    // is decoded into a map as usual.
    virtual bool TakesIndices(std::uint32_t width, std::uint32_t height) = 0;
    // Once the picture is taken, before any pixel.
    virtual void TakePalette(const TIndexPalette& palette) = 0;
    // The indices of count pixels of row y from column x. Every pixel of
    // the picture comes once, as indices or as background. Packed rows
    // (fewer than 8 bits) come whole, from column 0. The pieces come in
    // walk order (row by row, left to right), except for the rows of an
    // interlaced GIF, which come in the order of its passes. Pieces of a
    // picture whose decoding then fails have been handed over too.
    virtual void TakeIndices(std::uint32_t y, std::uint32_t x, const std::uint8_t* indices,
                             std::size_t count) = 0;
    // count pixels of the background, from column x of row y on in walk
    // order (a piece may run on into the rows below).
    virtual void TakeBackground(std::uint32_t y, std::uint32_t x, std::size_t count) = 0;
};

}  // namespace tintora
